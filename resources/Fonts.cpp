/*
 * Builds both faces through one helper, which hands Qt a list of families to try in order.
 */
#include "Fonts.h"

#include <QStringList>

namespace {

QFont FontOf(const QStringList &families, QFont::StyleHint hint, int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies(families);
    // The hint guides Qt's choice where none of the families is installed.
    font.setStyleHint(hint);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

QFont ConsolasFont(int pixelSize, bool bold)
{
    return FontOf({QStringLiteral("Consolas"), QStringLiteral("Inconsolata"),
                   QStringLiteral("DejaVu Sans Mono")},
                  QFont::Monospace, pixelSize, bold);
}

QFont TahomaFont(int pixelSize, bool bold)
{
    return FontOf({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")}, QFont::SansSerif,
                  pixelSize, bold);
}
