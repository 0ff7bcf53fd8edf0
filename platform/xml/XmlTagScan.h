#pragma once
// A look at raw XML before it is parsed: where the first start tag with more than a given
// number of attributes stands. The XML reader compares every attribute of an element with every
// other, so one element with many thousands of them takes seconds; this finds it in one pass.
//
// It only counts, it does not check: comments, CDATA sections, processing instructions and
// quoted values are skipped, and on malformed input the count may be off, which the parser
// then refuses anyway. Works on UTF-8 and other ASCII-compatible encodings, and on UTF-16 and
// UTF-32 (decoded first).

#include <QByteArray>

#include <optional>

struct TCrowdedTag {
    int Line = 0;   // 1-based line of the tag's "<"
};

std::optional<TCrowdedTag> FindCrowdedStartTag(const QByteArray &content, int maxAttributes);
