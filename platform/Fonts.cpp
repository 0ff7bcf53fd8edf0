#include "platform/Fonts.h"

#include <QStringList>

namespace {

const QStringList MonospaceFamilies{QStringLiteral("Consolas"), QStringLiteral("Inconsolata"),
                                    QStringLiteral("DejaVu Sans Mono")};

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
    return FirstAvailable(MonospaceFamilies, QFont::Monospace, pixelSize, bold);
}

QFont MonospaceFont(QFontDatabase::WritingSystem script, int pixelSize, bool bold)
{
    QStringList families;
    for (const QString &family : MonospaceFamilies) {
        if (QFontDatabase::writingSystems(family).contains(script))
            families << family;
    }
    return FirstAvailable(families.isEmpty() ? MonospaceFamilies : families, QFont::Monospace, pixelSize, bold);
}

QFont SansFont(int pixelSize, bool bold)
{
    return FirstAvailable({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")},
                          QFont::SansSerif, pixelSize, bold);
}
