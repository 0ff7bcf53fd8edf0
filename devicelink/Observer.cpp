// Subscriber list and broadcast behind the loader's progress notification.

#include "devicelink/Observer.h"

#include <algorithm>

TSubjectObserver::~TSubjectObserver()
{
    while (!Lists.empty())
        Lists.back()->DetachEntirely(this);
}

void TSubjectObserver::Detach()
{
    if (Observer)
        Observer->Detach(this);
}

void TSubjectObserver::Joined(TObserver *list)
{
    Lists.push_back(list);
    Observer = list;
}

void TSubjectObserver::LeftOnce(TObserver *list)
{
    Lists.erase(std::find(Lists.rbegin(), Lists.rend(), list).base() - 1);
    FollowLatestList();
}

void TSubjectObserver::LeftEntirely(TObserver *list)
{
    std::erase(Lists, list);
    FollowLatestList();
}

// Observer never names a list that no longer holds the subscriber: that list may be gone.
void TSubjectObserver::FollowLatestList()
{
    Observer = Lists.empty() ? nullptr : Lists.back();
}

TObserver::~TObserver()
{
    for (TSubjectObserver *subscriber : Subscribers)
        subscriber->LeftEntirely(this);
}

void TObserver::Attach(TSubjectObserver *subscriber)
{
    if (!subscriber)
        return;
    Subscribers.push_back(subscriber);
    subscriber->Joined(this);
}

void TObserver::Detach(TSubjectObserver *subscriber)
{
    const auto found = std::find(Subscribers.begin(), Subscribers.end(), subscriber);
    if (found == Subscribers.end())
        return;
    Subscribers.erase(found);
    subscriber->LeftOnce(this);
}

void TObserver::DetachEntirely(TSubjectObserver *subscriber)
{
    std::erase(Subscribers, subscriber);
    subscriber->LeftEntirely(this);
}

void TObserver::Notify()
{
    // The count is taken once: subscribers attached during a notification wait for the next
    // one. The bound check keeps a handler that detaches itself from running off the end.
    const size_t count = Subscribers.size();
    for (size_t i = 0; i < count && i < Subscribers.size(); ++i) {
        TSubjectObserver *subscriber = Subscribers[i];
        if (subscriber->OnNotify)
            subscriber->OnNotify(this);
    }
}
