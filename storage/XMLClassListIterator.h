#pragma once
// A cursor over a TXMLClassList, and the process-wide pool that hands such cursors out and
// frees them when the program ends.

#include <QtGlobal>

#include <memory>
#include <vector>

class TXMLClassList;

class TXMLClassListIterator {
public:
    void SetList(TXMLClassList *list)
    {
        List = list;
        Position = -1;
    }

    TXMLClassList *List = nullptr;   // the list walked; not owned
    qint32 Position = -1;            // -1: before the first item
};

class TPoolObjects {
public:
    TPoolObjects() = default;
    ~TPoolObjects();
    TPoolObjects(const TPoolObjects &) = delete;
    TPoolObjects &operator=(const TPoolObjects &) = delete;

    // A new iterator with no list, kept by the pool until the pool ends.
    TXMLClassListIterator *CreateObject();
    int Count() const { return static_cast<int>(Entries.size()); }

private:
    std::vector<std::unique_ptr<TXMLClassListIterator>> Entries;
};

extern TPoolObjects PoolObjects;
