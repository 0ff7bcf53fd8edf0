// List bookkeeping and Assign for the stored-object base classes.

#include "storage/XMLClass.h"

#include "storage/XMLObjectRoutines.h"

#include <stdexcept>
#include <string>

const TPropertyTable &TXMLClass::StaticPublishedProperties()
{
    // Built on the first call and then shared, so the returned reference stays valid until the
    // program ends.
    static const TPropertyTable table = TPublished<TXMLClass>();
    return table;
}

void TXMLClass::Assign(const TPersistent *source)
{
    // A null source or one outside the XML classes fails the cast, and this object keeps its
    // values.
    if (const auto *xmlSource = dynamic_cast<const TXMLClass *>(source))
        CopyObject(this, xmlSource);
}

const TPropertyTable &TXMLClassList::StaticPublishedProperties()
{
    static const TPropertyTable table = TPublished<TXMLClassList>();
    return table;
}

TXMLClass *TXMLClassList::Add()
{
    return Append(CreateItem());
}

void TXMLClassList::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("TXMLClassList::Delete: no item " + std::to_string(index));
    // Erasing destroys the item, so pointers to it dangle; later items move down one index but
    // keep their addresses, as the vector holds pointers.
    List.erase(List.begin() + index);
}

TXMLClass *TXMLClassList::Append(std::unique_ptr<TXMLClass> item)
{
    if (!item)
        return nullptr;
    List.push_back(std::move(item));
    return List.back().get();
}

const TPropertyTable &TXMLClassListExt::StaticPublishedProperties()
{
    static const TPropertyTable table = TPublished<TXMLClassListExt>();
    return table;
}
