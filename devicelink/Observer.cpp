// Subscriber list and broadcast behind the loader's progress notification.

#include "Observer.h"

#include <algorithm>

TSubjectObserver::~TSubjectObserver()
{
    if (Observer)
        Detach();
}

void TSubjectObserver::Detach()
{
    if (Observer)
        Observer->Detach(this);
}

TObserver::~TObserver()
{
    for (TSubjectObserver *subscriber : Subscribers)
        if (subscriber->Observer == this)
            subscriber->Observer = nullptr;
}

void TObserver::Attach(TSubjectObserver *subscriber)
{
    if (!subscriber)
        return;
    Subscribers.push_back(subscriber);
    subscriber->Observer = this;
}

void TObserver::Detach(TSubjectObserver *subscriber)
{
    const auto found = std::find(Subscribers.begin(), Subscribers.end(), subscriber);
    if (found != Subscribers.end())
        Subscribers.erase(found);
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
