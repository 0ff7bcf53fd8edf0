// The panel slider on a real event loop: where the panels are after each step, how many steps
// a slide takes, and when OnChange comes. Nothing here depends on how long a tick takes.

#include "shell/Slider.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

namespace {

constexpr int Patience = 10000;   // ms an event loop may need on a busy machine

// Records the left edge of a widget after every move.
class MoveLog : public QObject {
public:
    explicit MoveLog(QWidget *widget) : Widget(widget) { widget->installEventFilter(this); }
    QList<int> lefts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == Widget && event->type() == QEvent::Move)
            lefts << Widget->x();
        return false;
    }

private:
    QWidget *Widget;
};

// A host the size of the main window's and three panels in the main window's order.
struct Carousel {
    QWidget host;
    QWidget *panels[3];
    TSlider slider;
    QList<int> changes;   // ItemIndex at every OnChange

    Carousel()
    {
        host.resize(600, 323);
        for (QWidget *&panel : panels) {
            panel = new QWidget(&host);
            panel->setGeometry(7, 9, 100, 100);   // the slider must place them
            panel->hide();
        }
        host.show();
        slider.Width = host.width();
        slider.Height = host.height();
        for (QWidget *panel : panels)
            slider.AddForm(panel);
        slider.OnChange = [this](TSlider *sender) { changes << sender->ItemIndex(); };
    }

    bool waitForChanges(int count)
    {
        return QTest::qWaitFor([&] { return changes.size() >= count; }, Patience);
    }
};

} // namespace

class SliderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void panelsArePlacedOnceAndStartHidden();
    void firstIndexShowsAtOnceWithoutSliding();
    void indexOutOfRangeChangesNothing_data();
    void indexOutOfRangeChangesNothing();
    void slideTakesThirtyStepsOfTwentyPixels_data();
    void slideTakesThirtyStepsOfTwentyPixels();
    void movesBeyondTheEndsDoNothing();
    void moveDuringASlideIsIgnored_data();
    void moveDuringASlideIsIgnored();
    void theShownPanelIsNotSlidAgainstItself();
};

void SliderTest::panelsArePlacedOnceAndStartHidden()
{
    Carousel c;
    for (QWidget *panel : c.panels) {
        QCOMPARE(panel->geometry(), QRect(0, 0, 600, 323));
        QVERIFY(!panel->isVisible());
    }
    c.panels[1]->move(40, 0);
    c.slider.AddForm(c.panels[1]);   // listed already: not even its position changes
    QCOMPARE(c.panels[1]->pos(), QPoint(40, 0));
    QCOMPARE(c.slider.Count(), 3);
    QCOMPARE(c.slider.ItemIndex(), -1);
}

void SliderTest::firstIndexShowsAtOnceWithoutSliding()
{
    Carousel c;
    c.panels[1]->move(123, 0);
    c.slider.SetItemIndex(1);
    QCOMPARE(c.changes, QList<int>{1});   // at once, before any event is processed
    QVERIFY(!c.slider.Sliding());
    QCOMPARE(c.slider.Current(), c.panels[1]);
    QCOMPARE(c.slider.Previous(), c.panels[1]);
    QCOMPARE(c.panels[1]->x(), 0);
    QVERIFY(c.panels[1]->isVisible());
    QVERIFY(!c.panels[0]->isVisible());
    QVERIFY(!c.panels[2]->isVisible());
}

void SliderTest::indexOutOfRangeChangesNothing_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("negative") << -1;
    QTest::newRow("one past the last") << 3;
}

void SliderTest::indexOutOfRangeChangesNothing()
{
    QFETCH(int, index);
    Carousel c;
    c.slider.SetItemIndex(index);
    QCOMPARE(c.slider.ItemIndex(), -1);
    QVERIFY(!c.slider.Current());
    QVERIFY(c.changes.isEmpty());
    c.slider.SetItemIndex(1);
    c.slider.SetItemIndex(index);
    QCOMPARE(c.slider.ItemIndex(), 1);
    QVERIFY(!c.slider.Sliding());
}

void SliderTest::slideTakesThirtyStepsOfTwentyPixels_data()
{
    QTest::addColumn<bool>("toTheNext");
    QTest::addColumn<int>("incoming");
    QTest::addColumn<int>("entersAt");
    QTest::newRow("next panel comes in from the right") << true << 2 << 600;
    QTest::newRow("previous panel comes in from the left") << false << 0 << -600;
}

void SliderTest::slideTakesThirtyStepsOfTwentyPixels()
{
    QFETCH(bool, toTheNext);
    QFETCH(int, incoming);
    QFETCH(int, entersAt);
    Carousel c;
    c.slider.SetItemIndex(1);
    MoveLog incomingLog(c.panels[incoming]);
    MoveLog outgoingLog(c.panels[1]);

    if (toTheNext)
        c.slider.MoveToLeft(2);
    else
        c.slider.MoveToRight(0);
    QCOMPARE(c.slider.ItemIndex(), incoming);
    QVERIFY(c.slider.Sliding());
    QVERIFY(c.panels[incoming]->isVisible());
    QCOMPARE(c.changes, QList<int>{1});   // not before the slide has ended
    QVERIFY(c.waitForChanges(2));

    QList<int> expectedIncoming{entersAt}, expectedOutgoing;
    const int step = entersAt > 0 ? -20 : 20;
    for (int tick = 1; tick <= 30; ++tick) {
        expectedIncoming << entersAt + tick * step;
        expectedOutgoing << tick * step;
    }
    QCOMPARE(incomingLog.lefts, expectedIncoming);
    QCOMPARE(outgoingLog.lefts, expectedOutgoing);
    QCOMPARE(c.panels[incoming]->pos(), QPoint(0, 0));
    QCOMPARE(c.panels[1]->pos(), QPoint(-entersAt, 0));
    QVERIFY(!c.panels[1]->isVisible());   // slid out: hidden, so its controls take no focus
    QCOMPARE(c.changes, (QList<int>{1, incoming}));
    QCOMPARE(c.slider.Previous(), c.panels[1]);
    QCOMPARE(c.slider.Current(), c.panels[incoming]);
}

void SliderTest::movesBeyondTheEndsDoNothing()
{
    Carousel c;
    c.slider.SetItemIndex(0);
    c.slider.MoveToRight(-1);
    QCOMPARE(c.slider.ItemIndex(), 0);
    QVERIFY(!c.slider.Sliding());

    c.slider.MoveToLeft(1);
    QVERIFY(c.waitForChanges(2));
    c.slider.MoveToLeft(2);
    QVERIFY(c.waitForChanges(3));
    c.slider.MoveToLeft(3);
    QCOMPARE(c.slider.ItemIndex(), 2);
    QVERIFY(!c.slider.Sliding());
    QCOMPARE(c.panels[2]->pos(), QPoint(0, 0));
    QCOMPARE(c.changes, (QList<int>{0, 1, 2}));
}

void SliderTest::moveDuringASlideIsIgnored_data()
{
    QTest::addColumn<int>("steps");   // the slide's steps before the other requests come
    QTest::newRow("before its first step") << 0;
    QTest::newRow("after some steps") << 3;
}

void SliderTest::moveDuringASlideIsIgnored()
{
    QFETCH(int, steps);
    Carousel c;
    c.slider.SetItemIndex(1);
    MoveLog incoming(c.panels[2]);
    c.slider.MoveToLeft(2);
    QVERIFY(QTest::qWaitFor([&] { return incoming.lefts.size() >= 1 + steps; }, Patience));   // placed, then steps
    QVERIFY(c.slider.Sliding());
    c.slider.MoveToRight(0);
    c.slider.MoveToLeft(2);
    c.slider.SetItemIndex(0);
    QCOMPARE(c.slider.ItemIndex(), 2);
    QCOMPARE(c.slider.DeltaX(), -20);
    QVERIFY(c.waitForChanges(2));
    QCoreApplication::processEvents();   // a second slide, had one been kept for later, would start here
    QVERIFY(!c.slider.Sliding());
    QCOMPARE(c.changes, (QList<int>{1, 2}));
    QCOMPARE(c.panels[2]->pos(), QPoint(0, 0));
    QCOMPARE(c.panels[1]->pos(), QPoint(-600, 0));
    QVERIFY(!c.panels[0]->isVisible());
}

void SliderTest::theShownPanelIsNotSlidAgainstItself()
{
    Carousel c;
    c.slider.SetItemIndex(1);
    c.slider.MoveToLeft(1);
    QVERIFY(!c.slider.Sliding());
    QCOMPARE(c.panels[1]->pos(), QPoint(0, 0));
    QCOMPARE(c.changes, QList<int>{1});
}

QTEST_MAIN(SliderTest)
#include "tst_Slider.moc"
