// korvex-bare-window: the floor korvex-bench-startup sets Korvex's start-up against. A window
// of Qt Widgets and nothing else, holding the same kinds of controls as Korvex's Load panel
// (labels, buttons, a combo box, a line edit, a check box), on a window of the size given.
//
// Usage: korvex-bare-window WIDTH HEIGHT
// It reports its first paint as tools/bench-common/FirstPaint.h says.

#include "tools/bench-common/FirstPaint.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: korvex-bare-window WIDTH HEIGHT\n");
        return 2;
    }
    QWidget window;
    window.setFixedSize(arguments[1].toInt(), arguments[2].toInt());
    new QLabel(QStringLiteral("Load"), &window);
    auto *modules = new QComboBox(&window);
    modules->addItems({QStringLiteral("MAIN"), QStringLiteral("ID #1"), QStringLiteral("ID #2")});
    modules->move(96, 56);
    (new QCheckBox(QStringLiteral("Holded Port"), &window))->move(232, 24);
    (new QPushButton(QStringLiteral("Connect"), &window))->move(232, 56);
    (new QPushButton(QStringLiteral("Write"), &window))->move(462, 180);
    (new QLineEdit(&window))->setGeometry(96, 152, 433, 22);
    TFirstPaint firstPaint(&window);
    window.show();
    return application.exec();
}
