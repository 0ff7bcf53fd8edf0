// Walks published properties in table order. A nested object is reached through its class
// property; lists are walked by item instead of by property.

#include "storage/XMLObjectRoutines.h"

#include "platform/files/QuotedText.h"
#include "storage/XMLClass.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Null when the property holds no object or one that is not an XML class; the value must hold an
// object pointer, so callers test for the Class kind first.
TXMLClass *asXmlClass(const TPropertyValue &value)
{
    return dynamic_cast<TXMLClass *>(std::get<TPersistent *>(value));
}

TXMLClass *nestedObject(const TPropertyInfo &property, const TXMLClass &owner)
{
    return asXmlClass(property.Get(owner));
}

[[noreturn]] void failValue(const TPropertyInfo &property, const QString &text, const QString &why)
{
    throw EXmlError(QStringLiteral("%1: %2 %3").arg(property.Name, QuotedFromFile(text), why));
}

qint32 readInteger(const TPropertyInfo &property, const QString &text)
{
    bool ok = false;
    const qint32 value = text.toInt(&ok, 10);
    if (!ok)
        failValue(property, text, QStringLiteral("is not an integer"));
    return value;
}

qint32 readBoolean(const TPropertyInfo &property, const QString &text)
{
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return 1;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return 0;
    // Numbers count too: "0" gives 0, "-1" and "2" give 1, and "yes" throws from readInteger.
    return readInteger(property, text) != 0 ? 1 : 0;
}

TPropertyValue readValue(const TPropertyInfo &property, const QString &text)
{
    switch (property.Kind) {
    case TPropertyKind::Boolean:
        return readBoolean(property, text);
    case TPropertyKind::Set:
        return readInteger(property, text);
    case TPropertyKind::Float:
        // Unlike the integer kinds, bad text does not stop the load here: "abc" gives 0.
        return double(TextToFloat(text));
    case TPropertyKind::String:
        return text;
    default: {
        // Both limits are allowed. With limits 0 and 3, "3" is taken and "4" throws, which ends
        // the whole load, where copyProperty passes over such an ordinal.
        const qint32 value = readInteger(property, text);
        if (value < property.MinValue || value > property.MaxValue)
            failValue(property, text, QStringLiteral("is out of range"));
        return value;
    }
    }
}

// Always with ".", so a file reads the same under every locale.
QString formatFloat(double value)
{
    // Fifteen digits are more than a 32-bit float needs, so a value that came from TextToFloat
    // reads back the same.
    return QString::number(value, 'g', 15);
}

QString writeValue(const TPropertyInfo &property, const TXMLClass &object)
{
    // Returns before the getter runs; SaveObject still appends the element, with empty text, and
    // loadProperties skips it.
    if (property.IsIgnored())
        return {};
    const TPropertyValue value = property.Get(object);
    switch (property.Kind) {
    case TPropertyKind::Boolean:
        return std::get<qint32>(value) != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case TPropertyKind::Float:
        return formatFloat(std::get<double>(value));
    case TPropertyKind::String:
        return std::get<QString>(value);
    default:
        return QString::number(std::get<qint32>(value));
    }
}

void loadNamedItems(TXMLClassListExt &list, const TXmlNode &element, const QString &caption)
{
    // An element without children leaves the list's items as they are; it is the reset before a
    // load that makes the list empty.
    if (!element.HasChildNodes())
        return;
    list.Clear();
    for (TXmlNode node = element.FirstChild(); !node.IsNull(); node = node.NextSibling())
        if (TXMLClass *item = list.AddByName(node.Name()))
            LoadObject(item, node, caption);
}

// Items start at the first element named `caption`; every node after it becomes an item too.
// Children without any such element leave one item at its defaults.
void loadItems(TXMLClassList &list, const TXmlNode &element, const QString &caption)
{
    if (!element.HasChildNodes())
        return;
    list.Clear();
    TXmlNode node = element.ChildElement(caption);
    if (node.IsNull()) {
        list.Add();
        return;
    }
    // Given the caption "Item", children A, Item and B yield two items: A is passed over, B is
    // loaded like Item.
    for (; !node.IsNull(); node = node.NextSibling())
        if (TXMLClass *item = list.Add())
            LoadObject(item, node, caption);
}

void loadProperties(TXMLClass &object, const TXmlNode &element, const QString &caption)
{
    // Table order decides the order in which setters run, whatever the order in the document. A
    // property without an element keeps its value, and an element without a property is passed
    // over.
    for (const TPropertyInfo &property : object.PublishedProperties()) {
        const TXmlNode child = element.ChildElement(property.Name);
        if (child.IsNull() || property.IsIgnored())
            continue;
        if (property.Kind == TPropertyKind::Class) {
            // The nested object is filled in place, never created or replaced, so a read-only
            // property can be loaded as well; a null one is skipped.
            if (TXMLClass *nested = nestedObject(property, object))
                LoadObject(nested, child, caption);
        } else if (!property.IsReadOnly()) {
            property.Set(object, readValue(property, child.Text()));
        }
    }
}

void copyItems(TXMLClassList &destination, const TXMLClassList &source)
{
    destination.Clear();
    // Items of a list by class name are made by name; the plain factory makes none for them.
    auto *byName = dynamic_cast<TXMLClassListExt *>(&destination);
    for (int i = 0; i < source.Count(); ++i) {
        const TXMLClass *item = source.Items(i);
        if (TXMLClass *copy = byName ? byName->AddByName(item->ClassName()) : destination.Add())
            CopyObject(copy, item);
    }
}

void copyProperty(TXMLClass &destination, const TPropertyInfo &to, const TXMLClass &source, const TPropertyInfo &from)
{
    if (from.Kind != to.Kind || from.IsIgnored())
        return;
    const TPropertyValue value = from.Get(source);
    if (from.Kind == TPropertyKind::Class) {
        // A null on either side leaves the destination's nested object untouched. This branch
        // stands before the read-only test because only the object's contents change.
        TXMLClass *sourceObject = asXmlClass(value);
        TXMLClass *destinationObject = nestedObject(to, destination);
        if (sourceObject && destinationObject)
            CopyObject(destinationObject, sourceObject);
        return;
    }
    if (to.IsReadOnly())
        return;
    if (from.Kind == TPropertyKind::Float) {
        // Goes through text so that the copy holds what saving and loading would give: a double
        // 0.1 arrives as the float nearest to 0.1, about 0.1000000015.
        to.Set(destination, double(TextToFloat(formatFloat(std::get<double>(value)))));
        return;
    }
    if (from.Kind == TPropertyKind::Enumeration) {
        const qint32 ordinal = std::get<qint32>(value);
        // An ordinal outside the destination's limits is dropped without an error and the
        // destination keeps its own; only enumerations are checked.
        if (ordinal < to.MinValue || ordinal > to.MaxValue)
            return;
    }
    to.Set(destination, value);
}

} // namespace

void ResetToDefaults(TXMLClass *object)
{
    // The outer object goes first, so the nested objects' own defaults have the last word over
    // anything its SetDefaults put into them.
    object->SetDefaults();
    for (const TPropertyInfo &property : object->PublishedProperties())
        if (property.Kind == TPropertyKind::Class)
            if (TXMLClass *nested = nestedObject(property, *object))
                ResetToDefaults(nested);
}

void LoadObject(TXMLClass *object, const TXmlNode &element, const QString &caption)
{
    // The list by class name must be tested first: it is a plain list too, and loadItems would
    // call Add, for which its base factory makes nothing.
    if (auto *namedList = dynamic_cast<TXMLClassListExt *>(object))
        loadNamedItems(*namedList, element, caption);
    else if (auto *list = dynamic_cast<TXMLClassList *>(object))
        loadItems(*list, element, caption);
    else
        loadProperties(*object, element, caption);
}

void SaveObject(const TXMLClass *object, TXmlNode element, const QString &caption)
{
    if (const auto *list = dynamic_cast<const TXMLClassList *>(object)) {
        const bool byName = dynamic_cast<const TXMLClassListExt *>(object) != nullptr;
        for (int i = 0; i < list->Count(); ++i) {
            const TXMLClass *item = list->Items(i);
            SaveObject(item, element.AppendElement(byName ? item->ClassName() : caption), caption);
        }
        return;
    }
    for (const TPropertyInfo &property : object->PublishedProperties()) {
        // Read-only values are written as well, though loading skips them; a null nested object
        // gets no element.
        if (property.Kind != TPropertyKind::Class)
            element.AppendElement(property.Name).SetText(writeValue(property, *object));
        else if (const TXMLClass *nested = nestedObject(property, *object))
            SaveObject(nested, element.AppendElement(property.Name), caption);
    }
}

void CopyObject(TXMLClass *destination, const TXMLClass *source)
{
    if (destination == source)   // a list copied onto itself would first lose its items
        return;
    if (const auto *sourceList = dynamic_cast<const TXMLClassList *>(source)) {
        if (auto *destinationList = dynamic_cast<TXMLClassList *>(destination))
            copyItems(*destinationList, *sourceList);
        return;
    }
    const TPropertyTable &from = source->PublishedProperties();
    const TPropertyTable &to = destination->PublishedProperties();
    // With tables of 5 and 3 properties the first three are paired and the rest are left alone.
    for (int i = 0; i < std::min(from.Count(), to.Count()); ++i)
        copyProperty(*destination, to[i], *source, from[i]);
}

float TextToFloat(const QString &text)
{
    QLocale locale;
    // Without this, a locale that groups with commas would read "1,234" as 1234; now it is
    // unreadable and gives 0.
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    QString localText = text;
    localText.replace(QLatin1Char('.'), locale.decimalPoint());
    bool ok = false;
    const double value = locale.toDouble(localText, &ok);
    if (!ok)
        return 0;
    // Converting a double beyond float's range is undefined; it overflows to infinity instead.
    if (std::abs(value) > std::numeric_limits<float>::max() && std::isfinite(value))
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return float(value);
}
