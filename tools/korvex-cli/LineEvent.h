#pragma once
// What a line worker tells the korvex-cli that started it, one event per line of its standard
// output, each a JSON object: a module started, its progress, a line it said, its row at the end.

#include "tools/korvex-cli/TargetRow.h"

#include <QByteArray>
#include <QString>

struct TLineEvent {
    enum class TKind { Start, Progress, Said, Done, Unknown };

    TKind Kind = TKind::Unknown;
    int Module = 0;
    int Percent = 0;   // Progress
    QString Text{};    // Said
    TTargetRow Row{};  // Done

    QByteArray Encode() const;                          // ends in a newline
    static TLineEvent Decode(const QByteArray &line);   // Unknown for anything else
};
