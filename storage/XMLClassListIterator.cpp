// The pool frees its objects oldest first, the order in which they were handed out.

#include "storage/XMLClassListIterator.h"

TPoolObjects PoolObjects;

TPoolObjects::~TPoolObjects()
{
    while (!Entries.empty())
        Entries.erase(Entries.begin());
}

TXMLClassListIterator *TPoolObjects::CreateObject()
{
    Entries.push_back(std::make_unique<TXMLClassListIterator>());
    return Entries.back().get();
}
