#pragma once
// Messages quote what a file says (an attribute, a value, an element name) so the user can find
// it. A file may say a lot: a quote is cut short, so that a hostile or broken file cannot
// make a message megabytes long (a terminal flooded, a message box that takes minutes to lay out).
// Nor may it put bytes into a message that a terminal would act on or a reader could not see: a
// character that cannot be shown (a control, NUL, a format character) is written as \xNN or
// \u{NNNN}.

#include <QString>

inline constexpr int QuotedTextLimit = 40;   // characters shown before the ellipsis

// The text whole, unshowable characters written out: for what the user typed (an argument),
// which is short by nature and shown in full.
QString PrintableText(const QString &text);

// The text in double quotes, unshowable characters written out, cut after QuotedTextLimit
// characters with an ellipsis.
QString QuotedFromFile(const QString &text);

// The text as it stands, unshowable characters written out, cut the same way; for names shown
// in angle brackets or bare.
QString ShortenedFromFile(const QString &text);
