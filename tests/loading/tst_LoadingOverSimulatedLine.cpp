// The Load panel's presenter with the model's real loader and programmer, against the simulated
// module behind a real pseudo-terminal reached as COM42: what a user does, end to end.

#include "devicelink/Loader.h"
#include "loading/CountDown.h"
#include "loading/LoadingViewPresenter.h"
#include "loading/ProgressU.h"
#include "platform/ComPortClaim.h"
#include "platform/FileIo.h"
#include "platform/UserDialogs.h"
#include "shell/ModelU.h"
#include "storage/ConfigurationU.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/LoadingPanelFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tools/korvex-mkimage/ApplicationImageWriter.h"
#include "tools/simulator/PtyModuleServer.h"
#include "tools/simulator/SimulatedTraffic.h"

#include <QDir>
#include <QFile>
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

        TProgressDlg progress;
        TCountDownDlg countDown;
        ProgressDlg = &progress;
        CountDownDlg = &countDown;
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
        ProgressDlg = nullptr;
        CountDownDlg = nullptr;
    }
};

QTEST_MAIN(LoadingOverSimulatedLineTest)
#include "tst_LoadingOverSimulatedLine.moc"
