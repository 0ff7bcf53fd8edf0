// korvex-bench-presenter-write: an application write of the largest image (a 65,535-byte body)
// as a user starts it on the Load panel: through the panel's presenter, with the model's loader
// and programmer, the dimming layer and the progress overlay, against the simulated module
// behind a real pseudo-terminal. It measures two things:
//
// - the host's share of the wire time: writes whose replies come at once, timed as a whole
//   (the median of ROUNDS) and set against the wire time of the same frames at 19200 baud; the
//   process's CPU time beside it is less sensitive to a busy machine (and an upper bound, as it
//   counts the simulated module's thread too);
// - how often the progress overlay redraws (paint events of its progress bar): during those
//   writes, where progress is reported far faster than with hardware, and during one write
//   whose replies are trickled so that it lasts about as long as on the line.
//
// Usage: korvex-bench-presenter-write [ROUNDS]   (default 3)

#include "devicelink/Loader.h"
#include "loading/CountDown.h"
#include "loading/LoadingViewPresenter.h"
#include "loading/ProgressU.h"
#include "platform/serial/ComPortClaim.h"
#include "platform/files/FileIo.h"
#include "platform/widgets/Gauge.h"
#include "platform/widgets/UserDialogs.h"
#include "shell/ModelU.h"
#include "storage/ConfigurationU.h"
#include "tests/support/LoadingPanelFixture.h"
#include "tools/bench-common/ApplicationWireTime.h"
#include "devicelink/ApplicationImage.h"
#include "storage/ApplicationImageWriter.h"
#include "storage/ImageBodyLimit.h"
#include "simulator/PtyModuleServer.h"
#include "simulator/SimulatedModule.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

using namespace ApplicationWireTime;

namespace {

constexpr int BodySize = int(MaxImageBodySize);
// The window reads every write back: one descriptor read follows the body.
constexpr int WriteExchanges = Exchanges(BodySize) + 1;
const double WriteWire = WireSeconds(BodySize) + ReadBackSeconds(8);
constexpr int ComPort = 90;
// A 50-byte exchange is 58 bytes, 30.2 ms, on the line; its 4 reply bytes 7 ms apart make it
// last a little less, so the overlay is asked to redraw slightly more often than with hardware.
constexpr std::chrono::milliseconds ReplyByteGap{7};

// Picks the image when asked for a file and keeps every message, which means a failed write.
struct ScriptedDialogs : IUserDialogs {
    explicit ScriptedDialogs(QString fileName) : FileName(std::move(fileName)) {}
    std::optional<QString> OpenFileName(const QString &, const QString &) override { return FileName; }
    void ShowMessage(const QString &text, const QString &informativeText) override
    {
        Messages << text + ": " + informativeText;
    }
    bool Confirm(const QString &) override { return true; }

    QString FileName;
    QStringList Messages;
};

// Notes the time of every paint event of the widget it watches.
class PaintClock : public QObject {
public:
    std::vector<qint64> Milliseconds;

    void Restart()
    {
        Milliseconds.clear();
        FClock.start();
    }

    // The most paints that fell within any one second.
    int MostInOneSecond() const
    {
        int most = 0;
        std::size_t first = 0;
        for (std::size_t last = 0; last < Milliseconds.size(); ++last) {
            while (Milliseconds[last] - Milliseconds[first] >= 1000)
                ++first;
            most = std::max(most, int(last - first + 1));
        }
        return most;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            Milliseconds.push_back(FClock.elapsed());
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer FClock;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QByteArray SampleBody()
{
    QByteArray body(BodySize, Qt::Uninitialized);
    for (int i = 0; i < BodySize; ++i)
        body[i] = char(i * 31 + 7);
    return body;
}

class Bench {
public:
    Bench(TSimulatedModule &module, TLoadingViewPresenter &presenter, const ScriptedDialogs &dialogs,
          QByteArray expectedBody)
        : Module(module), Presenter(presenter), Dialogs(dialogs), ExpectedBody(std::move(expectedBody))
    {
    }

    // One write through the presenter; false (with the reason on stderr) unless the module
    // received the whole body.
    bool Write()
    {
        Presenter.WriteApplication();
        if (!Dialogs.Messages.isEmpty()) {
            std::fprintf(stderr, "the write failed: %s\n", qPrintable(Dialogs.Messages.join("; ")));
            return false;
        }
        if (Module.Memory(0).Application != ExpectedBody) {
            std::fprintf(stderr, "the module did not receive the body intact\n");
            return false;
        }
        return true;
    }

    bool HostShareAtOnce(int rounds, PaintClock &paints)
    {
        paints.Restart();
        std::vector<double> seconds;
        std::vector<double> cpuSeconds;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer clock;
            clock.start();
            const std::clock_t cpuAtStart = std::clock();
            if (!Write())
                return false;
            cpuSeconds.push_back(double(std::clock() - cpuAtStart) / CLOCKS_PER_SEC);
            seconds.push_back(double(clock.nsecsElapsed()) / 1e9);
        }
        const double host = Median(seconds);
        const double cpu = Median(cpuSeconds);
        const double wire = WriteWire;
        std::printf("replies at once, median of %d writes:\n", rounds);
        std::printf("  host time (overlays, load, decode, check, all exchanges): %.3f s, %.1f us per exchange\n",
                    host, host * 1e6 / WriteExchanges);
        std::printf("  wire time at 19200 baud: %.1f s; host adds %.2f%% to it\n", wire, 100.0 * host / wire);
        std::printf("  process CPU time %.3f s: %.2f%% of the wire time\n", cpu, 100.0 * cpu / wire);
        std::printf("  progress overlay redrew %zu times in all, at most %d in any one second\n",
                    paints.Milliseconds.size(), paints.MostInOneSecond());
        return true;
    }

    bool RedrawsAtLinePace(PaintClock &paints)
    {
        TFaultPlan faults;
        faults.TrickleGap = ReplyByteGap;
        Module.SetFaults(faults);
        paints.Restart();
        QElapsedTimer clock;
        clock.start();
        const bool written = Write();
        const double elapsed = double(clock.nsecsElapsed()) / 1e9;
        Module.SetFaults({});
        if (!written)
            return false;
        const double wire = WriteWire;
        const auto redraws = paints.Milliseconds.size();
        std::printf("replies at about the line's pace (%lld ms between reply bytes), one write:\n",
                    static_cast<long long>(ReplyByteGap.count()));
        std::printf("  write took %.1f s (%.1f s on the wire at 19200 baud)\n", elapsed, wire);
        std::printf("  progress overlay redrew %zu times: %.1f per second, at most %d in any one second\n",
                    redraws, redraws / elapsed, paints.MostInOneSecond());
        return true;
    }

private:
    TSimulatedModule &Module;
    TLoadingViewPresenter &Presenter;
    const ScriptedDialogs &Dialogs;
    QByteArray ExpectedBody;
};

} // namespace

int main(int argc, char *argv[])
{
    // The overlays need no display; a platform chosen by the caller is still respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 3;

    TSimulatedModule module;
    TPtyModuleServer server(module);
    if (!server.Start()) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", qPrintable(server.ErrorString()));
        return 1;
    }
    // A private home: the model's settings file and the port link stay in a temporary folder.
    QTemporaryDir home;
    QDir::setCurrent(home.path());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    TComPortClaim claim;
    if (!claim.Claim(ComPort, server.DevicePath())) {
        std::fprintf(stderr, "cannot link COM%d: %s\n", ComPort, qPrintable(claim.ErrorString()));
        return 1;
    }

    const TApplicationImage image = BuildApplicationImage(SampleBody(), 0x0200);
    const QString imageFile = home.filePath("big.xml");
    ReplaceFileContent(imageFile, ApplicationImageXml(image.Header, image.StoredBody));

    TProgressDlg progress;
    TCountDownDlg countDown;
    ProgressDlg = &progress;
    CountDownDlg = &countDown;
    PaintClock paints;
    progress.Progress->installEventFilter(&paints);
    auto dialogs = std::make_shared<ScriptedDialogs>(imageFile);
    SetUserDialogs(dialogs);

    bool measured = false;
    {
        TModelDM model(QStringLiteral("Config.xml"));
        model.Configuration->SetPort(ComPort - 1);
        TSilentLoadingView view;
        TLoadingViewPresenter presenter(&view, model.TakeLoader());
        if (!presenter.OpenPort() || (presenter.Connect(), !view.Last.Connected)) {
            std::fprintf(stderr, "cannot reach the simulated module on COM%d\n", ComPort);
            return 1;
        }
        presenter.OpenApplicationFile();
        std::printf("application write through the Load panel's presenter, %d-byte body, %d exchanges, "
                    "pseudo-terminal\n", BodySize, WriteExchanges);
        Bench bench(module, presenter, *dialogs, image.StoredBody);
        measured = bench.HostShareAtOnce(rounds, paints) && bench.RedrawsAtLinePace(paints);
        presenter.Disconnect();
        presenter.ClosePort();
    }
    SetUserDialogs(nullptr);
    ProgressDlg = nullptr;
    CountDownDlg = nullptr;
    return measured ? 0 : 1;
}
