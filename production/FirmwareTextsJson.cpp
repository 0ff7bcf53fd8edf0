/*
 * Carries the firmware options between their texts and JSON without interpreting the values. Both
 * directions use the same seven keys, so a key renamed in one must be renamed in the other. The
 * reader accepts a missing key as an option not given, but one value of the wrong type rejects the
 * whole set.
 */
#include "production/FirmwareTextsJson.h"

#include <QJsonArray>

QJsonObject FirmwareTextsToJson(const TFirmwareArgumentTexts &texts)
{
    // Keeps an option given as empty text ("") apart from one not given (null).
    const auto given = [](const std::optional<QString> &text) { return text ? QJsonValue(*text) : QJsonValue(); };
    return {{"word2", given(texts.Word2)},
            {"base", given(texts.Base)},
            {"fill", given(texts.Fill)},
            {"format", given(texts.Format)},
            {"section", QJsonArray::fromStringList(texts.Sections)},
            {"removeSection", QJsonArray::fromStringList(texts.RemovedSections)},
            {"range", QJsonArray::fromStringList(texts.Ranges)}};
}

std::optional<TFirmwareArgumentTexts> FirmwareTextsFromJson(const QJsonValue &value)
{
    const QJsonObject firmware = value.toObject();
    TFirmwareArgumentTexts texts;
    // Each pair refers to a member of texts, so assigning to text fills the result itself.
    for (auto &[name, text] : {std::pair<const char *, std::optional<QString> &>{"word2", texts.Word2},
                               {"base", texts.Base}, {"fill", texts.Fill}, {"format", texts.Format}}) {
        const QJsonValue single = firmware.value(QLatin1String(name));
        if (single.isString())
            text = single.toString();
        else if (!single.isNull() && !single.isUndefined())
            return std::nullopt;
    }
    // Each of these as often as given; a report of a run that had none of them may lack them.
    for (auto &[name, list] : {std::pair<const char *, QStringList &>{"section", texts.Sections},
                               {"removeSection", texts.RemovedSections}, {"range", texts.Ranges}}) {
        const QJsonValue repeated = firmware.value(QLatin1String(name));
        // Only a missing list is passed over; a null one is no array and is rejected, unlike a
        // null single option.
        if (repeated.isUndefined())
            continue;
        if (!repeated.isArray())
            return std::nullopt;
        for (const QJsonValue &item : repeated.toArray()) {
            if (!item.isString())
                return std::nullopt;
            list << item.toString();
        }
    }
    return texts;
}
