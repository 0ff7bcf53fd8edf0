#include "Fonts.h"

#include <QStringList>

namespace {

QFont FirstAvailable(const QStringList &families, QFont::StyleHint hint, int pixelSize)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

QFont MonospaceFont(int pixelSize)
{
    return FirstAvailable({QStringLiteral("Consolas"), QStringLiteral("Inconsolata"),
                           QStringLiteral("DejaVu Sans Mono")},
                          QFont::Monospace, pixelSize);
}

QFont SansFont(int pixelSize)
{
    return FirstAvailable({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")},
                          QFont::SansSerif, pixelSize);
}
