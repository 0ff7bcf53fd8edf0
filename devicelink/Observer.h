#pragma once
// Progress broadcast: a TObserver keeps an ordered, non-owning list of subscribers and tells
// each of them that something changed. A notification carries no value; subscribers pull what
// they need (the loader's GetProgress) when called.
//
// Both sides know about each other, so either may be destroyed first, in any order, whatever
// the attachments: a subscriber leaves every list that holds it, a list makes every subscriber
// forget it. Neither is ever left holding a pointer to the other once it is gone.

#include <functional>
#include <vector>

class TObserver;

// Called by TObserver::Notify with the observer as sender.
using TNotifyEvent = std::function<void(TObserver *sender)>;

class TSubjectObserver {
public:
    TSubjectObserver() = default;
    ~TSubjectObserver();   // leaves every list that holds it, every time it stands there
    TSubjectObserver(const TSubjectObserver &) = delete;
    TSubjectObserver &operator=(const TSubjectObserver &) = delete;

    void Detach();   // leaves Observer once

    // The list it was last attached to among those that still hold it; not owned.
    TObserver *Observer = nullptr;
    TNotifyEvent OnNotify;

private:
    friend class TObserver;
    void Joined(TObserver *list);
    void LeftOnce(TObserver *list);
    void LeftEntirely(TObserver *list);
    void FollowLatestList();

    std::vector<TObserver *> Lists;   // one entry per entry in a list, in order of attachment
};

class TObserver {
public:
    TObserver() = default;
    ~TObserver();   // subscribers still listed forget this list, so they never reach a dead one
    TObserver(const TObserver &) = delete;
    TObserver &operator=(const TObserver &) = delete;

    void Attach(TSubjectObserver *subscriber);   // duplicates allowed; null ignored
    void Detach(TSubjectObserver *subscriber);   // removes the first occurrence only
    void Notify();

    int Count() const { return static_cast<int>(Subscribers.size()); }

private:
    friend class TSubjectObserver;
    void DetachEntirely(TSubjectObserver *subscriber);

    std::vector<TSubjectObserver *> Subscribers;
};
