// The platform controls the overlays and panels are drawn with, the dialog seam, and the
// translucency question, under the offscreen platform.

#include "platform/widgets/Gauge.h"
#include "platform/widgets/GradientShape.h"
#include "platform/widgets/ScreenReaderQuestions.h"
#include "platform/widgets/Translucency.h"
#include "platform/widgets/UserDialogs.h"
#include "platform/widgets/WindowSlot.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ToldToScreenReaders.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <thread>

namespace {

// Answers the next modal dialog as soon as it is up.
void AnswerNextDialog(const std::function<void(QWidget *dialog)> &answer)
{
    QTimer::singleShot(0, qApp, [answer] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            answer(dialog);
        else
            AnswerNextDialog(answer);
    });
}

// 'R' red, 'B' blue, 'G' the green behind the control, '?' anything else (a blend).
char Classify(QRgb pixel)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (g > 200 && r < 50 && b < 50)
        return 'G';
    if (r > b + 60)
        return 'R';
    if (b > r + 60)
        return 'B';
    return '?';
}

} // namespace

class PlatformWidgetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shapeFill_data();
    void shapeFill();
    void gaugeBarAndValue();
    void gaugeTellsAtItsPaceAndTheEndAtOnce();
    void dialogSeamCanBeReplacedAndRestored();
    void openFileNameAcceptsANewName_data();
    void openFileNameAcceptsANewName();
    void openFileNameCancelled();
    void showMessageHasTextAndCause();
    void confirmIsTrueOnlyForYes_data();
    void confirmIsTrueOnlyForYes();
    void noTranslucencyOffscreen();
    void windowSlotsCountTheOpenWindows();
    void windowSlotsArePerUser();
    void openDialogsCanBeCancelled();
    void gaugeIsReadWithTheValueDrawn();
    void focusComesBackAfterADialog_data();
    void focusComesBackAfterADialog();
    void questionsAreAnsweredWhileTheyKeepComing();
};

void PlatformWidgetsTest::shapeFill_data()
{
    QTest::addColumn<TjvShapeType>("shape");
    QTest::addColumn<bool>("gradient");
    QTest::addColumn<TjvGradientDirection>("direction");
    QTest::addColumn<QByteArray>("expected");   // top-left, top-right, bottom-left, bottom-right, centre

    QTest::newRow("plain rectangle") << jstRectangle << false << jgdUp << QByteArray("RRRRR");
    QTest::newRow("rectangle up") << jstRectangle << true << jgdUp << QByteArray("BBRR?");
    QTest::newRow("rectangle left") << jstRectangle << true << jgdLeft << QByteArray("BRBR?");
    QTest::newRow("rectangle SW to NE") << jstRectangle << true << jgdSWNE << QByteArray("?BR??");
    QTest::newRow("plain circle") << jstCircle << false << jgdUp << QByteArray("GGGGR");
    QTest::newRow("circle SW to NE") << jstCircle << true << jgdSWNE << QByteArray("GGGG?");
}

void PlatformWidgetsTest::shapeFill()
{
    QFETCH(TjvShapeType, shape);
    QFETCH(bool, gradient);
    QFETCH(TjvGradientDirection, direction);
    QFETCH(QByteArray, expected);

    QWidget background;
    background.setAutoFillBackground(true);
    QPalette palette = background.palette();
    palette.setColor(QPalette::Window, Qt::green);
    background.setPalette(palette);
    background.resize(60, 60);
    TjvShape control(&background);
    control.setGeometry(10, 10, 40, 40);
    control.SetShape(shape);
    control.SetBrushColor(Qt::red);
    control.SetGradientColor(Qt::blue);
    control.SetGradient(gradient);
    control.SetFillDirection(direction);

    const QImage image = background.grab().toImage();
    const QPoint points[] = {{12, 12}, {47, 12}, {12, 47}, {47, 47}, {30, 30}};
    QByteArray seen;
    for (const QPoint &p : points)
        seen += Classify(image.pixel(p));
    for (int i = 0; i < expected.size(); ++i)
        if (expected[i] == '?')
            seen[i] = '?';
    QCOMPARE(seen, expected);
}

void PlatformWidgetsTest::gaugeBarAndValue()
{
    TGauge gauge;
    gauge.resize(200, 20);
    gauge.SetForeColor(QColor(0, 128, 192));
    gauge.SetShowText(false);

    gauge.SetProgress(-5);
    QCOMPARE(gauge.Progress(), 0);
    gauge.SetProgress(150);
    QCOMPARE(gauge.Progress(), 100);
    gauge.SetProgress(37);
    QCOMPARE(gauge.Progress(), 37);

    const QImage image = gauge.grab().toImage();
    QCOMPARE(image.pixelColor(60, 10), QColor(0, 128, 192));   // 30 % along
    QCOMPARE(image.pixelColor(90, 10), QColor(Qt::white));      // 45 % along

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&gauge);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::ProgressBar);
    QVERIFY(accessible->valueInterface());
    QCOMPARE(accessible->valueInterface()->currentValue().toInt(), 37);
}

// What assistive technology reads while a write runs under the progress box's pace (10 %, 500 ms),
// and that the end is told as soon as it is drawn.
void PlatformWidgetsTest::gaugeTellsAtItsPaceAndTheEndAtOnce()
{
    using namespace std::chrono_literals;
    std::chrono::steady_clock::time_point now{};
    TGauge gauge;
    gauge.SetSpokenPace({10, 500ms, [&now] { return now; }});
    // The value last told is the progress bar's own; what a question reads is the one drawn.
    const auto told = [&gauge] { return gauge.value(); };

    struct Step {
        std::chrono::milliseconds after;
        int drawn;
        int told;
    };
    const Step steps[] = {
        {0ms, 30, 30},      // the first is told
        {600ms, 35, 30},    // less than a step on
        {600ms, 45, 45},
        {100ms, 60, 45},    // a step on, but too soon
        {500ms, 92, 92},
        {100ms, 100, 100},  // the end: at once, though too soon and less than a step on
    };
    for (const Step &step : steps) {
        now += step.after;
        gauge.SetProgress(step.drawn);
        QCOMPARE(gauge.Progress(), step.drawn);
        QCOMPARE(told(), step.told);
    }
}

void PlatformWidgetsTest::dialogSeamCanBeReplacedAndRestored()
{
    const std::shared_ptr<IUserDialogs> qtDialogs = UserDialogs();
    QVERIFY(qtDialogs);
    auto scripted = std::make_shared<TScriptedDialogs>();
    SetUserDialogs(scripted);
    QCOMPARE(UserDialogs(), std::shared_ptr<IUserDialogs>(scripted));
    SetUserDialogs(nullptr);
    QVERIFY(UserDialogs());
    QVERIFY(UserDialogs() != std::shared_ptr<IUserDialogs>(scripted));
}

void PlatformWidgetsTest::openFileNameAcceptsANewName_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("shownFilter");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("application") << "Tarsel MCU Application|*.xml" << "xml"
                                 << "Tarsel MCU Application (*.xml)" << "firmware.xml";
    QTest::newRow("data, suffix added") << "Binary (*.bin)|*.bin" << "bin" << "Binary (*.bin)"
                                        << "segment.bin";
}

void PlatformWidgetsTest::openFileNameAcceptsANewName()
{
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    QFETCH(QString, shownFilter);
    QFETCH(QString, fileName);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString typed = QDir(folder.path()).absoluteFilePath(QFileInfo(fileName).completeBaseName());

    QStringList filters;
    bool opensAnyName = false;   // the plain open mode would stop at a missing file
    AnswerNextDialog([&](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        if (!dialog)
        {
            widget->close();   // not the expected dialog: let the call return, the checks fail
            return;
        }
        filters = dialog->nameFilters();
        opensAnyName = dialog->fileMode() == QFileDialog::AnyFile
                       && dialog->acceptMode() == QFileDialog::AcceptOpen;
        dialog->selectFile(typed);   // without its suffix
        static_cast<QDialog *>(dialog)->accept();   // as the Open button does
    });
    const std::optional<QString> chosen = UserDialogs()->OpenFileName(filter, suffix);

    QCOMPARE(filters, QStringList{shownFilter});
    QVERIFY(opensAnyName);
    QVERIFY(chosen.has_value());
    QCOMPARE(QFileInfo(*chosen).absoluteFilePath(), QDir(folder.path()).absoluteFilePath(fileName));
    QVERIFY(!QFileInfo::exists(*chosen));
}

void PlatformWidgetsTest::openFileNameCancelled()
{
    AnswerNextDialog([](QWidget *dialog) { qobject_cast<QDialog *>(dialog)->reject(); });
    QVERIFY(!UserDialogs()->OpenFileName(QStringLiteral("Binary (*.bin)|*.bin"), QStringLiteral("bin")));
}

void PlatformWidgetsTest::showMessageHasTextAndCause()
{
    QString text, informative;
    QList<QAbstractButton *> buttons;
    AnswerNextDialog([&](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box)
        {
            widget->close();   // not the expected dialog: let the call return, the checks fail
            return;
        }
        text = box->text();
        informative = box->informativeText();
        buttons = box->buttons();
        box->button(QMessageBox::Ok)->click();
    });
    UserDialogs()->ShowMessage(QStringLiteral("Write error"),
                               QStringLiteral("The module did not answer frame 28."));
    QCOMPARE(text, QStringLiteral("Write error"));
    QCOMPARE(informative, QStringLiteral("The module did not answer frame 28."));
    QCOMPARE(buttons.size(), 1);
}

void PlatformWidgetsTest::confirmIsTrueOnlyForYes_data()
{
    QTest::addColumn<int>("answer");   // a button, or 0 for Escape
    QTest::addColumn<bool>("expected");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
    QTest::newRow("escape") << 0 << false;
}

void PlatformWidgetsTest::confirmIsTrueOnlyForYes()
{
    QFETCH(int, answer);
    QFETCH(bool, expected);
    QString text;
    bool noIsDefault = false;
    AnswerNextDialog([&](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box)
        {
            widget->close();   // not the expected dialog: let the call return, the checks fail
            return;
        }
        text = box->text();
        noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
        if (answer)
            box->button(QMessageBox::StandardButton(answer))->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    QCOMPARE(UserDialogs()->Confirm(QStringLiteral("File exists.  Overwrite?")), expected);
    QCOMPARE(text, QStringLiteral("File exists.  Overwrite?"));
    QVERIFY(noIsDefault);
}

void PlatformWidgetsTest::noTranslucencyOffscreen()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QVERIFY(!TranslucentWindowsWork());
}

// The first window takes slot 0, a second one open beside it slot 1; a slot given back is
// taken again.
void PlatformWidgetsTest::windowSlotsCountTheOpenWindows()
{
    const QString program = QStringLiteral("korvex-test-%1").arg(QCoreApplication::applicationPid());
    auto first = std::make_unique<TWindowSlot>(program);
    QCOMPARE(first->Number(), 0);
    {
        const TWindowSlot second(program);
        QCOMPARE(second.Number(), 1);
    }
    const TWindowSlot third(program);
    QCOMPARE(third.Number(), 1);
    first.reset();
    const TWindowSlot fourth(program);
    QCOMPARE(fourth.Number(), 0);
}

// Each user's windows count alone: the locks live in the user's runtime folder.
void PlatformWidgetsTest::windowSlotsArePerUser()
{
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", previous); });
    QTemporaryDir rootsRuntime, annsRuntime;
    qputenv("XDG_RUNTIME_DIR", rootsRuntime.path().toLocal8Bit());
    const TWindowSlot rootsWindow(QStringLiteral("Korvex"));
    QCOMPARE(rootsWindow.Number(), 0);
    QVERIFY(QFile::exists(rootsRuntime.filePath("Korvex-window-0.lock")));

    qputenv("XDG_RUNTIME_DIR", annsRuntime.path().toLocal8Bit());
    const TWindowSlot annsWindow(QStringLiteral("Korvex"));
    QCOMPARE(annsWindow.Number(), 0);
}

// A program told to end cancels whatever waits for an answer: each call returns as cancelled.
void PlatformWidgetsTest::openDialogsCanBeCancelled()
{
    int cancelled = 0;
    const auto cancelNext = [&] {
        AnswerNextDialog([&](QWidget *) {
            ++cancelled;
            CancelOpenDialogs();
        });
    };
    cancelNext();
    QVERIFY(!UserDialogs()->Confirm(QStringLiteral("segment.bin: File exists.  Overwrite?")));
    cancelNext();
    UserDialogs()->ShowMessage(QStringLiteral("Write error"));
    cancelNext();
    QVERIFY(!UserDialogs()->OpenFileName(QStringLiteral("Binary (*.bin)|*.bin"), QStringLiteral("bin")));
    QCOMPARE(cancelled, 3);
    QVERIFY(!QApplication::activeModalWidget());
    CancelOpenDialogs();   // none open: nothing to do
}

// At its pace the gauge tells only every tenth, but asked ("where am I") it answers with the
// value drawn.
void PlatformWidgetsTest::gaugeIsReadWithTheValueDrawn()
{
    TGauge gauge;
    std::chrono::steady_clock::time_point now{};
    gauge.SetSpokenPace({10, std::chrono::milliseconds(500), [&] { return now; }});
    gauge.SetProgress(10);
    now += std::chrono::seconds(1);
    gauge.SetProgress(14);
    QCOMPARE(gauge.value(), 10);   // the last told
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&gauge);
    QCOMPARE(accessible->valueInterface()->currentValue().toInt(), 14);
    QCOMPARE(accessible->valueInterface()->maximumValue().toInt(), 100);
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("14%"));
}

// A box or the file dialog closes, and the desktop then gives the activation to no window of
// the program (as X11 desktops do after file dialogs, where a screen reader then hears
// nothing; here a bare window that stands for nobody takes it): the window takes it back,
// with the focus on the control that opened the box, and a screen reader is told of that focus
// after the desktop's silence.
void PlatformWidgetsTest::focusComesBackAfterADialog_data()
{
    QTest::addColumn<bool>("fileDialog");
    QTest::newRow("file dialog") << true;
    QTest::newRow("message box") << false;
}

void PlatformWidgetsTest::focusComesBackAfterADialog()
{
    QFETCH(bool, fileDialog);
    QWidget window;
    new QPushButton(QStringLiteral("Before"), &window);   // first in the chain: where Qt would go
    auto *opener = new QPushButton(QStringLiteral("Choose file"), &window);
    opener->move(0, 40);
    SetDialogOwner(&window);
    const auto noOwner = qScopeGuard([] { SetDialogOwner(nullptr); });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    opener->setFocus();
    QVERIFY(opener->hasFocus());

    QWindow nobody;
    nobody.show();
    TToldToScreenReaders told;
    AnswerNextDialog([&](QWidget *dialog) {
        qobject_cast<QDialog *>(dialog)->reject();
        QTimer::singleShot(0, qApp, [&] {
            nobody.requestActivate();
            told.Told << QStringLiteral("the desktop activates nobody");
        });
    });
    if (fileDialog)
        QVERIFY(!UserDialogs()->OpenFileName(QStringLiteral("Binary (*.bin)|*.bin"), QStringLiteral("bin")));
    else
        UserDialogs()->ShowMessage(QStringLiteral("Write error"), QStringLiteral("The module did not answer."));
    QTRY_VERIFY(told.Told.contains("the desktop activates nobody"));
    QTRY_VERIFY(window.isActiveWindow() && opener->hasFocus());
    const QStringList afterSilence = told.Told.mid(told.Told.indexOf("the desktop activates nobody") + 1);
    QVERIFY2(!afterSilence.isEmpty(), qPrintable(told.Told.join('\n')));
    for (const QString &heard : afterSilence)   // the opener alone, once per activation
        QCOMPARE(heard, QStringLiteral("focus Choose file"));
    QVERIFY(QAccessible::queryAccessibleInterface(opener)->state().focused);
}

// A screen reader asks one question at a time, each once the last is answered: while it is
// asking, every question is answered in the same pause between two frames.
void PlatformWidgetsTest::questionsAreAnsweredWhileTheyKeepComing()
{
    // Each question is a queued call to an object of this thread, as a D-Bus call is.
    constexpr int Questions = 200;
    QObject answerer;
    int answered = 0;
    QSemaphore answer;
    QSemaphore firstAsked;
    std::thread reader([&] {
        for (int i = 0; i < Questions; ++i) {
            QMetaObject::invokeMethod(&answerer, [&] { ++answered; answer.release(); }, Qt::QueuedConnection);
            if (i == 0)
                firstAsked.release();
            answer.acquire();
        }
    });
    firstAsked.acquire();
    // A lull far beyond any thread's wake-up, so that only the end of the questions ends it.
    LetQuestionsThrough({std::chrono::milliseconds(1000), std::chrono::seconds(60), [] { return true; }});
    reader.join();
    QCOMPARE(answered, Questions);
}

QTEST_MAIN(PlatformWidgetsTest)
#include "tst_PlatformWidgets.moc"
