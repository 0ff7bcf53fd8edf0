#pragma once
// The XML classes an application image file maps onto: the store holds the header as hex text
// (Profile) and the body as a list of hex pieces (FirmwareList).

#include "storage/XMLClass.h"

class TFirmwareItem : public TXMLClass {
    KORVEX_PUBLISHED(TFirmwareItem, TXMLClass)
public:
    using TXMLClass::TXMLClass;

    QString Code;   // hex text of one piece of the image body
};

class TFirmwareList : public TXMLClassList {
    KORVEX_PUBLISHED(TFirmwareList, TXMLClassList)
public:
    using TXMLClassList::TXMLClassList;

    TFirmwareItem *Items(int index) const { return static_cast<TFirmwareItem *>(TXMLClassList::Items(index)); }

protected:
    std::unique_ptr<TXMLClass> CreateItem() override { return Create<TFirmwareItem>(this); }
};

// SetDefaults is not replaced: a load empties FirmwareList but leaves Profile as it was.
class TKvxStore : public TXMLClass {
    KORVEX_PUBLISHED(TKvxStore, TXMLClass)
public:
    explicit TKvxStore(TXMLClass *owner = nullptr) : TXMLClass(owner), FirmwareList(Create<TFirmwareList>(this)) {}

    const std::unique_ptr<TFirmwareList> FirmwareList;
    QString Profile;   // hex text of the image header
};
