// Published properties of the application image classes; their names are the file's element
// names.

#include "storage/KvxStore.h"

const TPropertyTable &TFirmwareItem::StaticPublishedProperties()
{
    // Built once, at the first call, and shared by all items; the returned reference stays valid
    // afterwards.
    static const TPropertyTable table = TPublished<TFirmwareItem>().Field("Code", &TFirmwareItem::Code);
    return table;
}

const TPropertyTable &TFirmwareList::StaticPublishedProperties()
{
    // No fields of its own: the content is the items, which CreateItem makes.
    static const TPropertyTable table = TPublished<TFirmwareList>();
    return table;
}

const TPropertyTable &TKvxStore::StaticPublishedProperties()
{
    // The quoted names must match the elements ApplicationImageXml writes.
    static const TPropertyTable table = TPublished<TKvxStore>()
                                            .Field("FirmwareList", &TKvxStore::FirmwareList)
                                            .Field("Profile", &TKvxStore::Profile);
    return table;
}
