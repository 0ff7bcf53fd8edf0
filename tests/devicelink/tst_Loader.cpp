// The loader's forwarding and its progress broadcast, against a programmer that only records.

#include "devicelink/ApplicationImage.h"
#include "devicelink/Loader.h"
#include "devicelink/Observer.h"
#include "devicelink/Programmator.h"
#include "platform/files/IoError.h"
#include "tests/support/RecordingProgrammator.h"

#include <QTest>

namespace {

// The handler captures this, so a Counter is used where it was built: a copy's handler would still
// count into the first one.
struct Counter {
    TSubjectObserver subscriber;
    int calls = 0;
    // A null list leaves the subscriber unattached, for tests that attach it by hand or not at
    // all.
    explicit Counter(TObserver *list = nullptr)
    {
        subscriber.OnNotify = [this](TObserver *) { ++calls; };
        if (list)
            list->Attach(&subscriber);
    }
};

} // namespace

class LoaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void forwardsEveryOperationUnchanged_data();
    void forwardsEveryOperationUnchanged();
    void fileErrorsPassThrough();
    void unboundLoaderAnswersFalseAndZero();
    void rebindingSilencesTheOldProgrammator();
    void unbindingLeavesAnotherLoadersHandler();
    void progressReachesEverySubscriberOncePerBlock();
    void observerListRules();
    void notifySkipsUnassignedAndSurvivesSelfDetach();
    void destroyedSubscriberLeavesTheList();
    void destroyedObserverIsForgottenBySubscribers();
    void eitherSideMayGoFirst_data();
    void eitherSideMayGoFirst();
    void observerFollowsTheListsThatHoldIt();
};

// Both answers are run, because a loader that returned a constant would pass one of the rows.
void LoaderTest::forwardsEveryOperationUnchanged_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("programmer says true") << true;
    QTest::newRow("programmer says false") << false;
}

void LoaderTest::forwardsEveryOperationUnchanged()
{
    QFETCH(bool, answer);
    TRecordingProgrammator programmator;
    programmator.answer = answer;
    // The two flags are set opposite to each other, so a loader that mixes up IsConnected and
    // IsPortOpened fails in both rows.
    programmator.Connected = answer;
    programmator.PortOpened = !answer;
    TLoader loader;
    loader.SetProgrammator(&programmator);
    // The calls go through the interface, as a caller that knows only ILoaderInterface would make
    // them.
    ILoaderInterface &api = loader;

    QCOMPARE(api.OpenPort(12), answer);
    QCOMPARE(api.Connect(7), answer);
    QCOMPARE(api.SelectMcuIndex(255, 4), answer);
    QCOMPARE(api.WriteApplication("/tmp/app.xml"), answer);
    QCOMPARE(api.ReadData("/tmp/out.bin"), answer);
    QCOMPARE(api.WriteData("/tmp/in.bin"), answer);
    QCOMPARE(api.WriteApplicationImage({}, "fw.hex"), answer);
    // One row compares a filled descriptor and the other an empty optional, so "nothing read" has
    // to come through as well as the words.
    programmator.held = answer ? std::optional(TSegmentDescriptor{{7, 0xBABC, 0x200, 0x1D42}}) : std::nullopt;
    QCOMPARE(api.ReadSegmentDescriptor(), programmator.held);
    QCOMPARE(api.Disconnect(), answer);
    QCOMPARE(api.ClosePort(), answer);
    QCOMPARE(api.IsConnected(), answer);
    QCOMPARE(api.IsPortOpened(), !answer);
    // Order and arguments are both compared. The descriptor read does not appear in this list and
    // is counted on its own below.
    QCOMPARE(programmator.calls,
             QStringList({"OpenPort 12", "Connect 7", "SelectMcuIndex 255 4",
                          "WriteApplication /tmp/app.xml", "ReadData /tmp/out.bin",
                          "WriteData /tmp/in.bin", "WriteApplicationImage fw.hex", "Disconnect", "ClosePort"}));
    QCOMPARE(programmator.descriptorReads, 1);
}

void LoaderTest::fileErrorsPassThrough()
{
    // Only ReadData is overridden. It throws with the path it was given, so the test also shows
    // that the loader hands the path on unchanged.
    struct Failing : TProgrammator {
        bool ReadData(const QString &f) override { throw EInOutError(f, "No space left on device", 28); }
    } programmator;
    TLoader loader;
    loader.SetProgrammator(&programmator);
    try {
        loader.ReadData("/full/data.bin");
        // Reached only when ReadData returns normally, which means the exception was lost on the
        // way.
        QFAIL("the file error was swallowed");
    } catch (const EInOutError &e) {
        QCOMPARE(e.ErrorCode, 28);
        QCOMPARE(e.FileName, QStringLiteral("/full/data.bin"));
    }
}

// SetProgrammator is never called here, so each operation has to answer without a programmer
// behind it: 0 for the progress, false for the rest and an empty optional for the descriptor.
void LoaderTest::unboundLoaderAnswersFalseAndZero()
{
    TLoader loader;
    QCOMPARE(loader.GetProgress(), 0);
    QVERIFY(!loader.OpenPort(1));
    QVERIFY(!loader.Connect(1));
    QVERIFY(!loader.IsConnected());
    QVERIFY(!loader.ReadSegmentDescriptor());
    QVERIFY(!loader.WriteApplicationImage({}, "fw.hex"));
}

void LoaderTest::rebindingSilencesTheOldProgrammator()
{
    // Different progress values show which programmer GetProgress reads: 70 after the move to b,
    // and 0 once nothing is bound.
    TRecordingProgrammator a, b;
    a.Progress = 40;
    b.Progress = 70;
    {
        TLoader loader;
        Counter counter(&loader.Observer());

        loader.SetProgrammator(&a);
        // OnProgress converts to false while no handler is installed, so these checks show where
        // the loader's handler sits after each step.
        QVERIFY(a.OnProgress);
        loader.SetProgrammator(&b);
        QVERIFY(!a.OnProgress);
        QVERIFY(b.OnProgress);
        QCOMPARE(loader.GetProgress(), 70);
        // One accepted block on b must reach the counter once; the counter subscribed before any
        // programmer was bound and stays subscribed across the rebinding.
        b.acceptBlocks({100});
        QCOMPARE(counter.calls, 1);

        loader.SetProgrammator(nullptr);
        QVERIFY(!b.OnProgress);
        QCOMPARE(loader.GetProgress(), 0);

        // Bound again so that the loader is destroyed while a still carries its handler. The
        // programmers are declared outside the block because they have to outlive the loader for
        // the check after it.
        loader.SetProgrammator(&a);
    }
    // A loader that is gone must not stay installed in the programmer it was bound to.
    QVERIFY(!a.OnProgress);
}

// The programmer was bound to a second loader later; the first one's rebind or end must not
// silence it.
void LoaderTest::unbindingLeavesAnotherLoadersHandler()
{
    TRecordingProgrammator programmator, other;
    TLoader second;
    Counter counter(&second.Observer());
    {
        TLoader first;
        first.SetProgrammator(&programmator);
        // A programmer has one OnProgress handler, so this binding replaces the one that first
        // installed.
        second.SetProgrammator(&programmator);
        // First moves away while the handler in programmator belongs to second, and must leave it
        // in place.
        first.SetProgrammator(&other);
        QVERIFY(programmator.OnProgress);
        // The same situation again, but now first is ended by its destructor at the closing brace
        // instead of by a rebind.
        first.SetProgrammator(&programmator);
        second.SetProgrammator(&programmator);
    }
    QVERIFY(programmator.OnProgress);
    programmator.acceptBlocks({50, 100});
    QCOMPARE(counter.calls, 2);

    int direct = 0;
    // A handler assigned directly belongs to no loader. Unbinding second must leave it too, so the
    // block accepted afterwards still counts once.
    programmator.OnProgress = [&](TProgrammator *) { ++direct; };
    second.SetProgrammator(nullptr);
    programmator.acceptBlocks({100});
    QCOMPARE(direct, 1);
}

void LoaderTest::progressReachesEverySubscriberOncePerBlock()
{
    TRecordingProgrammator programmator;
    TLoader loader;
    loader.SetProgrammator(&programmator);
    QList<int> seen;
    TSubjectObserver presenter;
    // The progress is read inside the handler, so the programmer's new value has to be in place
    // before subscribers are told. A QCOMPARE that fails in here leaves only the lambda, but the
    // test is still marked as failed.
    presenter.OnNotify = [&](TObserver *sender) {
        QCOMPARE(sender, &loader.Observer());
        seen << loader.GetProgress();
    };
    loader.Observer().Attach(&presenter);
    Counter other(&loader.Observer());

    programmator.acceptBlocks({42, 83, 100});
    QCOMPARE(seen, QList<int>({42, 83, 100}));
    QCOMPARE(other.calls, 3);
}

void LoaderTest::observerListRules()
{
    TObserver list;
    Counter a, b, stranger;

    // A null subscriber is ignored and takes no place in the list.
    list.Attach(nullptr);
    QCOMPARE(list.Count(), 0);
    list.Notify();   // empty list: nothing happens

    list.Attach(&a.subscriber);
    list.Attach(&b.subscriber);
    // Duplicates are kept: the list is now a, b, a, so one Notify calls a twice and b once.
    list.Attach(&a.subscriber);
    QCOMPARE(a.subscriber.Observer, &list);
    list.Notify();
    QCOMPARE(a.calls, 2);
    QCOMPARE(b.calls, 1);

    // Detaching a subscriber that is not listed changes nothing, so the count stays at 3.
    list.Detach(&stranger.subscriber);
    QCOMPARE(list.Count(), 3);
    list.Detach(&a.subscriber);   // first occurrence only
    QCOMPARE(list.Count(), 2);
    list.Notify();
    // One entry of a is left, so the second Notify takes a from 2 to 3 and b from 1 to 2.
    QCOMPARE(a.calls, 3);
    QCOMPARE(b.calls, 2);
    list.Detach(&a.subscriber);
}

void LoaderTest::notifySkipsUnassignedAndSurvivesSelfDetach()
{
    TObserver list;
    TSubjectObserver silent;
    Counter after;
    TSubjectObserver leaver;
    // The subscriber removes itself while Notify is still going through the list that holds it.
    leaver.OnNotify = [&](TObserver *) { leaver.Detach(); };

    list.Attach(&silent);
    list.Attach(&leaver);
    list.Attach(&after.subscriber);
    list.Notify();   // must neither crash on the silent one nor run off the end
    // The silent subscriber and the counter remain; only the leaver is gone.
    QCOMPARE(list.Count(), 2);
    list.Notify();
    QVERIFY(after.calls >= 1);   // a list changed mid-notification may shift one subscriber out
}

void LoaderTest::destroyedSubscriberLeavesTheList()
{
    TObserver list;
    Counter kept(&list);
    {
        // Leaves the list through its destructor at the closing brace, without a call to Detach.
        Counter gone(&list);
        QCOMPARE(list.Count(), 2);
    }
    QCOMPARE(list.Count(), 1);
    list.Notify();
    QCOMPARE(kept.calls, 1);

    TObserver other;
    Counter a(&other);
    {
        // The end of a subscriber that was never attached must not disturb any list, so both
        // counts below stay at 1.
        Counter neverAttached;
    }
    QCOMPARE(other.Count(), 1);
    QCOMPARE(list.Count(), 1);
}

void LoaderTest::destroyedObserverIsForgottenBySubscribers()
{
    // Declared outside the block so that it outlives the list, whose destructor has to clear the
    // subscriber's Observer.
    Counter survivor;
    {
        TObserver list;
        list.Attach(&survivor.subscriber);
    }
    QVERIFY(!survivor.subscriber.Observer);   // its destructor must not reach the dead list
}

// Every way of attaching, detaching and destroying ends with no side pointing at the other once
// it is gone: lists that outlive a subscriber no longer hold it, and a subscriber that outlives
// a list no longer names it. (Under AddressSanitizer a stale pointer shows as use after free.)
void LoaderTest::eitherSideMayGoFirst_data()
{
    QTest::addColumn<bool>("twiceInFirst");
    QTest::addColumn<bool>("alsoInSecond");
    QTest::addColumn<bool>("detachedByHand");
    QTest::newRow("listed twice") << true << false << false;
    QTest::newRow("in two lists") << false << true << false;
    QTest::newRow("twice, and in another list") << true << true << false;
    QTest::newRow("detached by hand, then the list goes") << false << false << true;
    QTest::newRow("in two lists, detached by hand") << false << true << true;
}

void LoaderTest::eitherSideMayGoFirst()
{
    QFETCH(bool, twiceInFirst);
    QFETCH(bool, alsoInSecond);
    QFETCH(bool, detachedByHand);
    // Both halves of the test build the same links through this lambda, and differ only in which
    // side is destroyed first.
    const auto attach = [&](TObserver &first, TObserver &second, TSubjectObserver &subscriber) {
        first.Attach(&subscriber);
        if (twiceInFirst)
            first.Attach(&subscriber);
        if (alsoInSecond)
            second.Attach(&subscriber);
        if (detachedByHand)
            subscriber.Detach();
    };

    // The subscriber goes first: the lists no longer hold it.
    {
        TObserver first, second;
        Counter kept(&first);
        {
            Counter gone;
            attach(first, second, gone.subscriber);
        }
        // Only kept is left in first, whichever way the row attached the other subscriber, so the
        // Notify below calls it exactly once.
        QCOMPARE(first.Count(), 1);
        QCOMPARE(second.Count(), 0);
        first.Notify();
        second.Notify();
        QCOMPARE(kept.calls, 1);
    }

    // The lists go first: the subscriber names none of them, and its own end touches neither.
    Counter survivor;
    {
        TObserver first, second;
        attach(first, second, survivor.subscriber);
    }
    QVERIFY(!survivor.subscriber.Observer);
    // With every list gone this has nothing to leave, and must not follow an old pointer.
    survivor.subscriber.Detach();
}

// Observer names the list attached to last. When that list is destroyed it falls back to one that
// still holds the subscriber, and becomes null only when none does.
void LoaderTest::observerFollowsTheListsThatHoldIt()
{
    TObserver first;
    Counter counter(&first);
    {
        TObserver second;
        second.Attach(&counter.subscriber);
        QCOMPARE(counter.subscriber.Observer, &second);
    }
    QCOMPARE(counter.subscriber.Observer, &first);
    counter.subscriber.Detach();
    QCOMPARE(first.Count(), 0);
    QVERIFY(!counter.subscriber.Observer);
}

// The loader tests need no window system, so they run on a QCoreApplication.
QTEST_GUILESS_MAIN(LoaderTest)
#include "tst_Loader.moc"
