#pragma once
// Messages quote what a file says (an attribute, a value, an element name) so the user can find
// it. A file may say a lot: a quote is cut short, so that a hostile or broken file cannot
// make a message megabytes long (a terminal flooded, a message box that takes minutes to lay out).

#include <QString>

inline constexpr int QuotedTextLimit = 40;   // characters shown before the ellipsis

// The text in double quotes, cut after QuotedTextLimit characters with an ellipsis.
QString QuotedFromFile(const QString &text);

// The text as it stands, cut the same way; for names shown in angle brackets or bare.
QString ShortenedFromFile(const QString &text);
