// The busy overlays under the offscreen platform: the colour rotation, the progress box's
// redraw rule and input shield, the count-down's ten ticks, and the dimming layer.

#include "loading/CountDown.h"
#include "loading/Eclipse.h"
#include "loading/ProgressU.h"
#include "loading/RoundRobin.h"
#include "platform/widgets/Gauge.h"
#include "platform/widgets/GradientShape.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Levels = QList<int>;

// The red (= green) level of each dot's gradient colour, or -1 where it is not pure blue-based.
Levels GradientLevels(const std::vector<TjvShape *> &dots)
{
    Levels levels;
    for (const TjvShape *dot : dots) {
        const QColor c = dot->GradientColor();
        levels << (c.red() == c.green() && c.blue() == 255 ? c.red() : -1);
    }
    return levels;
}

std::vector<TjvShape *> DotsOf(TCountDownDlg &form)
{
    return {form.Shape1, form.Shape2, form.Shape3, form.Shape4,
            form.Shape5, form.Shape6, form.Shape7, form.Shape8};
}

// A clock the test moves by hand.
struct ManualClock {
    std::chrono::steady_clock::time_point now{};
    TProgressDlg::Clock clock() { return [this] { return now; }; }
};

QWidget *VisibleTopLevel(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    return nullptr;
}

// A real click as the window system delivers it, which modal windows can block.
void ClickAsTheUser(QPushButton *button)
{
    QWindow *window = button->window()->windowHandle();
    QTest::mouseClick(window, Qt::LeftButton, {}, button->mapTo(button->window(), button->rect().center()));
}

} // namespace

class OverlaysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stepColoursTheRingFromPosition_data();
    void stepColoursTheRingFromPosition();
    void rotationListRules();
    void progressRedrawsAtMostEvery100ms();
    void progressForm();
    void progressKeepsClicksFromOtherWindows();
    void countDownRunsTenTicksAndCarriesOn();
    void countDownKeyedOutBackground_data();
    void countDownKeyedOutBackground();
    void eclipseDimsEveryDesktop_data();
    void eclipseDimsEveryDesktop();
};

void OverlaysTest::stepColoursTheRingFromPosition_data()
{
    QTest::addColumn<int>("dots");
    QTest::addColumn<int>("steps");
    QTest::addColumn<Levels>("levels");   // after the steps, in list order
    QTest::addColumn<int>("position");
    QTest::newRow("eight, first step") << 8 << 1 << Levels{0, 25, 50, 75, 100, 125, 150, 175} << 1;
    QTest::newRow("eight, second step") << 8 << 2 << Levels{175, 0, 25, 50, 75, 100, 125, 150} << 2;
    QTest::newRow("eight, full turn") << 8 << 9 << Levels{0, 25, 50, 75, 100, 125, 150, 175} << 1;
    QTest::newRow("three") << 3 << 2 << Levels{136, 0, 68} << 2;
    QTest::newRow("one") << 1 << 3 << Levels{0} << 0;
}

void OverlaysTest::stepColoursTheRingFromPosition()
{
    QFETCH(int, dots);
    QFETCH(int, steps);
    QFETCH(Levels, levels);
    QFETCH(int, position);
    QWidget parent;
    std::vector<TjvShape *> shapes;
    TRoundRobin rotation;
    for (int i = 0; i < dots; ++i) {
        shapes.push_back(new TjvShape(&parent));
        shapes.back()->SetBrushColor(Qt::cyan);
        rotation.Add(shapes.back());
    }
    QCOMPARE(rotation.Position(), 0);
    for (int i = 0; i < steps; ++i)
        rotation.Step();
    QCOMPARE(GradientLevels(shapes), levels);
    QCOMPARE(rotation.Position(), position);
    for (const TjvShape *shape : shapes)
        QCOMPARE(shape->BrushColor(), QColor(Qt::cyan));
}

void OverlaysTest::rotationListRules()
{
    QWidget parent;
    TRoundRobin rotation;
    rotation.Step();   // nothing to colour: no effect
    QCOMPARE(rotation.Position(), 0);

    auto *first = new TjvShape(&parent);
    auto *second = new TjvShape(&parent);
    auto *late = new TjvShape(&parent);
    rotation.Add(first);
    rotation.Add(nullptr);
    rotation.Timer().SetInterval(3600000);
    rotation.Timer().Start();
    QVERIFY(rotation.IsRunning());
    rotation.Add(late);   // ignored while the own timer runs
    rotation.Timer().Stop();
    rotation.Add(second);

    first->hide();
    second->hide();
    late->hide();
    rotation.ShowAll();
    QVERIFY(!first->isHidden());
    QVERIFY(!second->isHidden());
    QVERIFY(late->isHidden());

    rotation.Step();
    QCOMPARE(GradientLevels({first, second}), (Levels{0, 102}));

    delete first;   // a freed dot is skipped, the others still turn
    rotation.Step();
    rotation.ShowAll();
    QCOMPARE(GradientLevels({second}), Levels{0});
    QCOMPARE(rotation.Position(), 0);
}

void OverlaysTest::progressRedrawsAtMostEvery100ms()
{
    ManualClock time;
    TProgressDlg form(nullptr, time.clock());
    QCOMPARE(form.lbProcess->text(), QStringLiteral("0%"));
    QCOMPARE(form.Progress->Progress(), 50);

    struct Call {
        std::chrono::microseconds after;   // since the previous call
        int percent;
        QString label;                     // what shows afterwards
        int bar;
    };
    const Call calls[] = {
        {50ms, 5, "0%", 50},          // right after start-up: dropped
        {51ms, 37, "37%", 37},        // 101 ms after creation
        {50ms, 40, "37%", 37},        // 50 ms later: dropped, not kept for later
        {50ms, 41, "37%", 37},        // exactly 100 ms after the last drawing
        {900us, 42, "37%", 37},       // 100.9 ms: still 100 whole milliseconds
        {100us, 43, "43%", 43},       // 101 ms
        {10ms, 99, "43%", 43},        // 10 ms later: dropped
        {10ms, 100, "100%", 100},     // the end is drawn at once
        {200ms, 100, "100%", 100},
    };
    for (const Call &call : calls) {
        time.now += call.after;
        bool answered = false;   // a screen reader's question, say: it runs at every step
        QTimer::singleShot(0, &form, [&answered] { answered = true; });
        form.SetProgress(call.percent);
        QVERIFY(answered);
        QCOMPARE(form.lbProcess->text(), call.label);
        QCOMPARE(form.Progress->Progress(), call.bar);
    }
}

void OverlaysTest::progressForm()
{
    TProgressDlg form;
    QCOMPARE(form.size(), QSize(448, 110));
    QCOMPARE(form.windowModality(), Qt::NonModal);   // the main window can still be closed
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(form.Label1->text(), QStringLiteral("Processing:"));
    QCOMPARE(form.Label1->pos(), QPoint(32, 4));
    QCOMPARE(form.lbProcess->pos(), QPoint(152, 4));
    QCOMPARE(form.Label1->font().pixelSize(), 19);
    QVERIFY(form.Label1->font().bold());
    QCOMPARE(form.jvShape1->size(), QSize(446, 30));
    QCOMPARE(form.Progress->geometry(), QRect(24, 24, 401, 28));
    QCOMPARE(form.Progress->ForeColor(), QColor(0, 128, 192));
    QVERIFY(!form.Progress->ShowText());
    QVERIFY(!form.Progress->accessibleName().isEmpty());
    QCOMPARE(ProgressDlg, nullptr);   // the program makes the one instance, not the class

    // Only the program takes it down; a close request leaves it up.
    form.show();
    form.close();
    QVERIFY(form.isVisible());
    form.hide();
}

void OverlaysTest::progressKeepsClicksFromOtherWindows()
{
    QWidget mainWindow;
    auto *button = new QPushButton(QStringLiteral("Write"), &mainWindow);
    button->setGeometry(10, 10, 80, 30);
    mainWindow.resize(200, 100);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    QSignalSpy clicked(button, &QPushButton::clicked);
    ClickAsTheUser(button);
    QCOMPARE(clicked.count(), 1);   // the click itself works

    ManualClock time;
    TProgressDlg form(&mainWindow, time.clock());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    bool clickedDuringDrawing = false;
    QTimer::singleShot(0, this, [&] {
        ClickAsTheUser(button);
        clickedDuringDrawing = true;
    });
    time.now += 101ms;
    form.SetProgress(10);
    QVERIFY(clickedDuringDrawing);   // the events did run inside SetProgress
    QCOMPARE(clicked.count(), 1);    // but the click never reached the main window

    form.hide();
    ClickAsTheUser(button);
    QCOMPARE(clicked.count(), 2);
}

void OverlaysTest::countDownRunsTenTicksAndCarriesOn()
{
    TCountDownDlg form;
    QCOMPARE(CountDownDlg, nullptr);
    for (TjvShape *dot : DotsOf(form))
        dot->hide();

    // Watch every tick: the state after the rotation's step, and whether the form was modal.
    const TProcessTimerEvent step = form.ProcessTimer->OnTimer;
    QList<Levels> frames;
    bool modalThroughout = true;
    int ticks = 0;
    form.ProcessTimer->OnTimer = [&](TProcessTimer *sender) {
        ++ticks;
        modalThroughout = modalThroughout && QApplication::activeModalWidget() == &form;
        if (ticks == 3)
            form.reject();   // Escape or a close request: the count-down goes on
        step(sender);
        frames << GradientLevels(DotsOf(form));
    };

    form.Run();
    QCOMPARE(ticks, 10);
    QVERIFY(modalThroughout);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(!form.ProcessTimer->Active());
    for (const TjvShape *dot : DotsOf(form))
        QVERIFY(!dot->isHidden());
    QCOMPARE(frames.first(), (Levels{0, 25, 50, 75, 100, 125, 150, 175}));   // Shape1 pure blue
    QCOMPARE(frames.last(), (Levels{175, 0, 25, 50, 75, 100, 125, 150}));    // Shape2 pure blue
    QCOMPARE(form.RoundRobin().Position(), 2);

    form.Finish();   // nothing left to stop or hide
    QVERIFY(!form.isVisible());

    frames.clear();
    ticks = 0;
    form.Run();
    QCOMPARE(ticks, 10);
    QCOMPARE(frames.first(), (Levels{150, 175, 0, 25, 50, 75, 100, 125}));   // carries on at Shape3
    QCOMPARE(form.RoundRobin().Position(), 4);
    form.Finish();
}

void OverlaysTest::countDownKeyedOutBackground_data()
{
    QTest::addColumn<bool>("translucent");
    QTest::newRow("translucent windows") << true;
    QTest::newRow("window mask") << false;
}

void OverlaysTest::countDownKeyedOutBackground()
{
    QFETCH(bool, translucent);
    TCountDownDlg form(nullptr, translucent);
    QCOMPARE(form.size(), QSize(213, 188));
    QCOMPARE(form.Shape1->geometry(), QRect(90, 16, 35, 35));
    QCOMPARE(form.Shape5->geometry(), QRect(90, 135, 35, 35));
    QCOMPARE(form.Shape1->Shape(), jstCircle);
    QCOMPARE(form.Shape1->FillDirection(), jgdSWNE);
    QCOMPARE(form.ProcessTimer->ExecutingMode, temByTicks);
    QCOMPARE(form.ProcessTimer->Interval(), 100);
    QCOMPARE(form.ProcessTimer->MaxTickCount(), 10u);

    QCOMPARE(form.testAttribute(Qt::WA_TranslucentBackground), translucent);
    const QRegion mask = form.mask();
    QCOMPARE(mask.isEmpty(), translucent);
    if (!translucent) {
        for (const TjvShape *dot : DotsOf(form))
            QVERIFY(mask.contains(dot->geometry().center()));
        QVERIFY(!mask.contains(form.rect().center()));                  // the middle of the ring
        QVERIFY(!mask.contains(form.Shape1->geometry().topLeft()));     // outside a dot's circle
    }
}

void OverlaysTest::eclipseDimsEveryDesktop_data()
{
    QTest::addColumn<bool>("translucent");
    QTest::newRow("translucent windows") << true;
    QTest::newRow("no translucency") << false;
}

// With translucent windows a layer over the whole desktop dims it; without them that layer would
// black the screen out, so the program's window is shaded instead, its boxes left bright.
void OverlaysTest::eclipseDimsEveryDesktop()
{
    QFETCH(bool, translucent);
    QWidget window;
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(Qt::white));
    window.resize(200, 100);
    window.show();
    QWidget box(&window, Qt::Dialog);
    box.show();
    auto layer = std::make_unique<TEclipse>(nullptr, translucent);
    QCOMPARE(layer->AlphaBlend(), quint8(150));
    QCOMPARE(layer->BGColor(), QColor(Qt::black));
    layer->SetAlphaBlend(100);
    QCOMPARE(layer->AlphaBlend(), quint8(100));
    QVERIFY(!VisibleTopLevel("EclipseLayer"));

    layer->SetVisible(true);
    QVERIFY(layer->Visible());
    QWidget *desktopLayer = VisibleTopLevel("EclipseLayer");
    QCOMPARE(desktopLayer != nullptr, translucent);
    if (desktopLayer) {
        QCOMPARE(desktopLayer->geometry(), QGuiApplication::primaryScreen()->virtualGeometry());
        QCOMPARE(desktopLayer->windowOpacity(), 100 / 255.0);
    }
    const QList<QWidget *> shades = layer->Shades();
    QCOMPARE(shades.size(), translucent ? 0 : 1);
    const int white = qGray(window.grab().toImage().pixel(100, 50));
    if (translucent) {
        QCOMPARE(white, 255);
    } else {
        QCOMPARE(shades.first()->parentWidget(), &window);
        QCOMPARE(shades.first()->geometry(), window.rect());
        QVERIFY2(qAbs(white - (255 - 100)) <= 2, qPrintable(QString::number(white)));   // black at 100/255 over white
    }

    layer->SetVisible(false);
    QVERIFY(!layer->Visible());
    QVERIFY(!VisibleTopLevel("EclipseLayer"));
    QVERIFY(window.findChildren<QWidget *>("EclipseShade").isEmpty());

    layer->SetVisible(true);
    layer.reset();   // freeing removes it in any case
    QVERIFY(!VisibleTopLevel("EclipseLayer"));
    QVERIFY(window.findChildren<QWidget *>("EclipseShade").isEmpty());
}

QTEST_MAIN(OverlaysTest)
#include "tst_Overlays.moc"
