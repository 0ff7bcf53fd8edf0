#pragma once
// Image files shaped to cost a reader the most, each as large as an accepted file may be. Each
// must load or fail at once, with bounded memory; the fuzz run checks the outcome and the
// image benchmark the time and memory they take.

#include "platform/xml/XmlDocument.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct THostileShape {
    QString Name;
    QByteArray Content;
    QString Reason;   // part of what the converter says about it
};

namespace HostileInput {

inline const QByteArray Head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<config Application=\"TarselKorvex\" Version=\"1\">\n";
inline const QByteArray Tail = "</config>\n";

// `unit` repeated between `open` and `close` as often as the size limit allows.
inline QByteArray filled(const QByteArray &open, const QByteArray &unit, const QByteArray &close, qint64 size)
{
    const qint64 room = size - Head.size() - open.size() - close.size() - Tail.size();
    return Head + open + unit.repeated(room / unit.size()) + close + Tail;
}

inline QByteArray element(int attributes)
{
    QByteArray tag = "<e";
    for (int i = 0; i < attributes; ++i)
        tag += " a" + QByteArray::number(i) + "=''";
    return tag + "/>";
}

inline QByteArray items(int count)
{
    return Head + "<FirmwareList>" + QByteArray("<Item><Code>00</Code></Item>").repeated(count) + "</FirmwareList>" + Tail;
}

} // namespace HostileInput

inline QList<THostileShape> HostileShapes()
{
    using namespace HostileInput;
    const qint64 size = TXmlDocument::MaxInputSize;
    const QString tooManyNodes = QStringLiteral("more than %1 elements, attributes and other nodes").arg(TXmlDocument::MaxNodes);
    const QString tooLong = QStringLiteral("more than the 65535 an image can hold");
    // Items of three nodes each, as many as the node limit lets through.
    const int mostItems = (TXmlDocument::MaxNodes - 8) / 3;
    return {
        {"attributes at the limit on every element", filled({}, element(TXmlDocument::MaxAttributes), {}, size), tooManyNodes},
        {"one element with 200,000 attributes", Head + element(200'000) + Tail,
         QStringLiteral("line 3: an element with more than %1 attributes").arg(TXmlDocument::MaxAttributes)},
        {"empty elements", filled({}, "<e/>", {}, size), tooManyNodes},
        {"comments", filled({}, "<!---->", {}, size), tooManyNodes},
        {"text between comments", filled({}, "x<!---->", {}, size), tooManyNodes},
        {"nested elements", filled({}, "<e>", {}, size), QStringLiteral("elements nested deeper than %1 levels").arg(TXmlDocument::MaxDepth)},
        {"items up to the node limit", items(mostItems), tooLong},
        {"one piece of hex text", filled("<FirmwareList><Item><Code>", "00", "</Code></Item></FirmwareList>", size), tooLong},
        {"one byte too large", filled({}, " ", {}, size + 1),
         QStringLiteral("too large: %1 bytes, more than the %2 accepted").arg(QString::number(size + 1), QString::number(size))},
    };
}
