// The Load panel's presenter with the model's real loader and programmer, against the simulated
// module behind a real pseudo-terminal reached as COM42: what a user does, end to end; and
// in-process, against a module that takes frames and stores nothing.

#include "devicelink/ComPortProgrammator.h"
#include "devicelink/Loader.h"
#include "devicelink/Observer.h"
#include "loading/CountDown.h"
#include "loading/Loading.h"
#include "loading/LoadingViewPresenter.h"
#include "loading/ProgressU.h"
#include "platform/serial/ComPortClaim.h"
#include "platform/files/FileIo.h"
#include "platform/widgets/Gauge.h"
#include "platform/files/NumberText.h"
#include "platform/widgets/UserDialogs.h"
#include "shell/ModelU.h"
#include "storage/ConfigurationU.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/InstalledOverlays.h"
#include "tests/support/LoadingPanelFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SimulatedBench.h"
#include "tests/support/ToldToScreenReaders.h"
#include "devicelink/ApplicationImage.h"
#include "simulator/PtyModuleServer.h"
#include "simulator/SimulatedTraffic.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

class LoadingOverSimulatedLineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writeAnImageAndReadTheDataSegment()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QDir::setCurrent(home.path());
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());

        TSimulatedModule module;
        TPtyModuleServer server(module);
        QVERIFY2(server.Start(), qPrintable(server.ErrorString()));
        TComPortClaim claim;
        QVERIFY2(claim.Claim(42, server.DevicePath()), qPrintable(claim.ErrorString()));

        const TApplicationImage image = WriteSampleImageFile(home.filePath("app.xml"), 300, 0x0200);

        TInstalledOverlays overlays;
        TInstalledDialogs dialogs;
        dialogs->ConfirmAnswer = true;
        {
            TModelDM model(QStringLiteral("Config.xml"));
            model.Configuration->SetPort(41);   // COM42
            TSilentLoadingView view;
            TLoadingViewPresenter presenter(&view, model.TakeLoader());

            QVERIFY(presenter.OpenPort());
            presenter.Connect();
            QVERIFY(view.Last.Connected);

            dialogs->FileNames = {home.filePath("app.xml")};
            presenter.OpenApplicationFile();
            presenter.WriteApplication();
            QCOMPARE(module.Memory(0).Application, image.StoredBody);

            dialogs->FileNames = {home.filePath("segment.bin")};
            presenter.OpenDataFile();
            presenter.ReadData();
            QCOMPARE(ReadWholeFile(home.filePath("segment.bin")), module.Memory(0).DataSegment);
            QCOMPARE(module.Memory(0).DataSegment.size(), 0x0200);

            presenter.Disconnect();
            QVERIFY(!view.Last.Connected);
            QVERIFY(presenter.ClosePort());
        }
        QVERIFY2(dialogs->Messages.isEmpty(), qPrintable(dialogs->Messages.join('\n')));
    }

    // The module acknowledges every frame of a write and keeps none from a given frame on (counted
    // from the Connect frame, 0; the descriptor read that follows it is 1). Application: F, W
    // (descriptor) at 2 and 3, so from 3 the descriptor is lost and the module still reads as
    // fresh; data: P, F, then the file from 4. The read-back catches it: "Write error" at the
    // step verify, with where the module differs.
    void forgettingModuleIsCaught_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("status");
        QTest::newRow("application")
            << "write-app"
            << "Write error | Verify: the descriptor reads 0000 FFFF 0200 ECB2, written %written. The application of MAIN "
               "does not hold what was written and must be written again."
            << "Write error: The application of MAIN does not hold what was written and must be written again. "
               "Verify: the descriptor reads 0000 FFFF 0200 ECB2, written %written";
        // The file is 60 bytes of SampleBody: byte 0 is 05; module 0's segment holds byte i = i.
        QTest::newRow("data")
            << "write-data"
            << "Write error | Verify: data byte 0 reads 00, written 05. The data segment of MAIN does not hold what "
               "was written and must be written again."
            << "Write error: The data segment of MAIN does not hold what was written and must be written again. "
               "Verify: data byte 0 reads 00, written 05";
    }
    void forgettingModuleIsCaught()
    {
        QFETCH(QString, action);
        QFETCH(QString, message);
        QFETCH(QString, status);
        QTemporaryDir home;
        QDir::setCurrent(home.path());
        qputenv("XDG_STATE_HOME", home.filePath("state").toLocal8Bit());   // a write journal for this module alone
        TSimulatedModule module;
        TSimulatedPortDriver *port = nullptr;
        TModelDM model(QStringLiteral("Config.xml"), [&] { return ProgrammerOver<TComPortProgrammator>(module, port); });
        const TApplicationImage image = WriteSampleImageFile(home.filePath("app.xml"), 100, 0x0200);
        ReplaceFileContent(home.filePath("in.bin"), SampleBody(60));
        TInstalledOverlays overlays;
        TInstalledDialogs dialogs;
        TSilentLoadingView view;
        TLoadingViewPresenter presenter(&view, model.TakeLoader());
        QVERIFY(presenter.OpenPort());
        presenter.Connect();
        QCOMPARE(view.StatusText, QStringLiteral("Connected to MAIN on COM1: it holds an empty application"));
        dialogs->FileNames = {home.filePath("app.xml"), home.filePath("in.bin")};
        presenter.OpenApplicationFile();
        presenter.OpenDataFile();
        module.SetFaults({.ForgetWritesFrom = action == "write-app" ? 3 : 4});

        action == "write-app" ? presenter.WriteApplication() : presenter.WriteData();
        QStringList written;
        for (int k = 0; k < 4; ++k)
            written << HexDigits(ImageHeaderWord(ImageBytes(image.Header), k), 4);
        QCOMPARE(dialogs->Messages, QStringList{message.replace("%written", written.join(' '))});
        QCOMPARE(view.StatusText, status.replace("%written", written.join(' ')));
        QVERIFY(view.Last.Connected);   // ready to write again
        QCOMPARE(FrameCodes(module.Frames()).right(1), QByteArray(action == "write-app" ? "P" : "D"));
    }

    // A write of 20,000 bytes at the line's pace (120 ms a frame, so the box draws every
    // percent) tells assistive technology its progress once per tenth at most, and the outcome
    // comes after the last of it: the status line's notification shown anew. Asked at any
    // frame ("where am I" on the box, whose bar has the focus), the bar answers with the
    // percentage the box shows.
    void aLongWriteTellsItsProgressAtAPace()
    {
        QTemporaryDir home;
        QDir::setCurrent(home.path());
        TSimulatedModule module;
        TSimulatedPortDriver *port = nullptr;
        TModelDM model(QStringLiteral("Config.xml"), [&] { return ProgrammerOver<TComPortProgrammator>(module, port); });
        WriteSampleImageFile(home.filePath("app.xml"), 20000, 0x0200);
        std::chrono::steady_clock::time_point now{};
        TSubjectObserver line;   // attached after the presenter: a frame's time passes once it is drawn
        // "shown 42% read 42% focused", one for each percentage drawn, from the first drawn (the
        // box shows its design's 0% and 50% until then)
        QStringList shownAndRead;
        line.OnNotify = [&](TObserver *) {
            now += std::chrono::milliseconds(120);
            const QString shown = ProgressDlg->lbProcess->text();
            const QString last = shownAndRead.isEmpty() ? QStringLiteral("shown 0% ") : shownAndRead.last();
            if (last.startsWith("shown " + shown + " "))
                return;
            const QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(ProgressDlg->Progress);
            shownAndRead << QStringLiteral("shown %1 read %2%3")
                                .arg(shown, bar->text(QAccessible::Value),
                                     ProgressDlg->focusWidget() == ProgressDlg->Progress ? " focused" : "");
        };
        TProgressDlg progress(nullptr, [&] { return now; });
        ProgressDlg = &progress;
        const auto uninstall = qScopeGuard([] { ProgressDlg = nullptr; });
        TInstalledDialogs dialogs;
        TdlgLoading panel;
        auto presenter = std::make_shared<TLoadingViewPresenter>(&panel, model.TakeLoader());
        panel.SetPresenter(presenter);
        model.Loader->Observer().Attach(&line);
        panel.show();
        QVERIFY(presenter->OpenPort());
        presenter->Connect();
        dialogs->FileNames = {home.filePath("app.xml")};
        presenter->OpenApplicationFile();

        TToldToScreenReaders told;
        told.ListenTo(progress.Progress);
        presenter->WriteApplication();
        QVERIFY2(panel.lbStatus->text().startsWith("app.xml written to MAIN on COM1: every frame acknowledged and the descriptor read back"),
                 qPrintable(panel.lbStatus->text()));

        // the outcome comes last
        QVERIFY2(told.Told.last().startsWith("notification app.xml written"), qPrintable(told.Told.join('\n')));
        const QStringList values = told.Told.filter(QRegularExpression("^value ")).replaceInStrings("value ", "");
        QVERIFY2(values.size() >= 5 && values.size() <= 11, qPrintable(told.Told.join('\n')));
        for (qsizetype i = 1; i < values.size(); ++i)
            QVERIFY2(values.at(i).toInt() >= values.at(i - 1).toInt() + 10, qPrintable(told.Told.join('\n')));
        QVERIFY2(shownAndRead.size() > 50, qPrintable(shownAndRead.join('\n')));   // near every percent
        for (const QString &frame : shownAndRead) {
            const QStringList parts = frame.split(' ');
            QVERIFY2(parts.size() == 5 && parts.at(1) == parts.at(3) && parts.at(4) == "focused", qPrintable(frame));
        }
        QVERIFY2(dialogs->Messages.isEmpty(), qPrintable(dialogs->Messages.join('\n')));
    }
};

QTEST_MAIN(LoadingOverSimulatedLineTest)
#include "tst_LoadingOverSimulatedLine.moc"
