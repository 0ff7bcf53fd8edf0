// The property table itself; the typed part of the run-time type information lives in the
// header as templates.

#include "platform/xml/PublishedProperties.h"

#include <algorithm>
#include <stdexcept>

bool TPropertyInfo::IsIgnored() const
{
    return Kind == TPropertyKind::Method || Kind == TPropertyKind::Int64 || Kind == TPropertyKind::Variant;
}

void TPropertyTable::Append(TPropertyInfo property)
{
    const bool taken = std::any_of(Properties.begin(), Properties.end(),
                                   [&](const TPropertyInfo &p) { return p.Name == property.Name; });
    if (taken)
        throw std::logic_error("published property declared twice: " + property.Name.toStdString());
    Properties.push_back(std::move(property));
}

const TPropertyTable &TPersistent::StaticPublishedProperties()
{
    static const TPropertyTable table;
    return table;
}
