#include "Fonts.h"

#include <QStringList>

namespace {

QFont FirstAvailable(const QStringList &families, QFont::StyleHint hint, int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

QFont MonospaceFont(int pixelSize, bool bold)
{
    return FirstAvailable({QStringLiteral("Consolas"), QStringLiteral("Inconsolata"),
                           QStringLiteral("DejaVu Sans Mono")},
                          QFont::Monospace, pixelSize, bold);
}

QFont SansFont(int pixelSize, bool bold)
{
    return FirstAvailable({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")},
                          QFont::SansSerif, pixelSize, bold);
}
