#pragma once
// How the start-up benchmark sees a window's first paint, the same in Korvex and in the bare
// window: once the first paint has been handled, the process writes "shown" and the processor
// time it has used (in microseconds) on a line of its own, then waits for a line on its
// standard input, so that whoever started it can look at its memory as it stood, and closes the
// window. Qt Widgets and the standard library only: the bare window links nothing else.

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

class TFirstPaint : public QObject {
public:
    explicit TFirstPaint(QWidget *window) : Window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == Window && event->type() == QEvent::Paint && !Reported) {
            Reported = true;
            QTimer::singleShot(0, Window, [this] {
                std::printf("shown %lld\n", static_cast<long long>(std::clock()) * 1000000 / CLOCKS_PER_SEC);
                std::fflush(stdout);
                std::getchar();
                Window->close();
            });
        }
        return false;
    }

private:
    QWidget *Window;
    bool Reported = false;
};
