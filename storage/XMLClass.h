#pragma once
// The base classes of every object stored as XML: TXMLClass (an object whose published
// properties map to child elements) and the lists TXMLClassList and TXMLClassListExt (whose
// items map to repeated child elements). A list owns its items.

#include "platform/xml/PublishedProperties.h"

#include <memory>
#include <vector>

class TXMLClass : public TPersistent {
    KORVEX_PUBLISHED(TXMLClass, TPersistent)
public:
    // A class-typed published property of an XML class holds an XML class or nothing.
    using TClassPropertyBase = TXMLClass;

    explicit TXMLClass(TXMLClass *owner = nullptr) : Owner(owner) {}

    // Makes an object the way every stored object is made: constructed, then brought to its
    // defaults by the most derived SetDefaults (which a constructor cannot reach).
    template <class T> static std::unique_ptr<T> Create(TXMLClass *owner = nullptr)
    {
        static_assert(std::is_base_of_v<TXMLClass, T>);
        auto object = std::make_unique<T>(owner);
        object->SetDefaults();
        return object;
    }

    virtual void SetDefaults() {}

    // Copies the published properties of an XML class of the same class; any other source is
    // ignored.
    virtual void Assign(const TPersistent *source);

    TXMLClass *const Owner;   // not owned
};

class TXMLClassList : public TXMLClass {
    KORVEX_PUBLISHED(TXMLClassList, TXMLClass)
public:
    using TXMLClass::TXMLClass;

    int Count() const { return static_cast<int>(List.size()); }
    TXMLClass *Items(int index) const { return List.at(size_t(index)).get(); }   // throws when out of range

    // Appends a new item from CreateItem and returns it; nothing is appended (and null is
    // returned) when the list makes no items.
    TXMLClass *Add();
    void Delete(int index);
    void Clear() { List.clear(); }

    void SetDefaults() override { Clear(); }

protected:
    // Returns a new item of the list's item class, owned by the list; none here.
    virtual std::unique_ptr<TXMLClass> CreateItem() { return nullptr; }
    TXMLClass *Append(std::unique_ptr<TXMLClass> item);

private:
    std::vector<std::unique_ptr<TXMLClass>> List;
};

// A list whose items may be of several classes, each stored under its class name.
class TXMLClassListExt : public TXMLClassList {
    KORVEX_PUBLISHED(TXMLClassListExt, TXMLClassList)
public:
    using TXMLClassList::TXMLClassList;

    // Appends a new item of the named class; null, and nothing appended, for an unknown name.
    TXMLClass *AddByName(const QString &className) { return Append(CreateItemByName(className)); }

protected:
    virtual std::unique_ptr<TXMLClass> CreateItemByName(const QString &) { return nullptr; }
};
