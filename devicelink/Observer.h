#pragma once
// Progress broadcast: a TObserver keeps an ordered, non-owning list of subscribers and tells
// each of them that something changed. A notification carries no value; subscribers pull what
// they need (the loader's GetProgress) when called.

#include <functional>
#include <vector>

class TObserver;

// Called by TObserver::Notify with the observer as sender.
using TNotifyEvent = std::function<void(TObserver *sender)>;

class TSubjectObserver {
public:
    TSubjectObserver() = default;
    ~TSubjectObserver();   // leaves the list it was last attached to
    TSubjectObserver(const TSubjectObserver &) = delete;
    TSubjectObserver &operator=(const TSubjectObserver &) = delete;

    void Detach();

    TObserver *Observer = nullptr;   // the list last attached to; not owned
    TNotifyEvent OnNotify;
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
    std::vector<TSubjectObserver *> Subscribers;
};
