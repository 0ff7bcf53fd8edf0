#include "platform/Fonts.h"

#include <QHash>
#include <QStringList>

namespace {

const QStringList MonospaceFamilies{QStringLiteral("Consolas"), QStringLiteral("Inconsolata"),
                                    QStringLiteral("DejaVu Sans Mono")};
const QStringList SansFamilies{QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")};

// The families of `wanted` this machine has, looked up once. A family it lacks (Consolas and
// Tahoma outside Windows) would send every font made from the list through the system's search
// for a stand-in, which costs more than the whole rest of drawing the window's texts.
const QStringList &Installed(const QStringList &wanted)
{
    static QHash<QString, QStringList> installed;
    const QString key = wanted.join(QLatin1Char(','));
    const auto found = installed.constFind(key);
    if (found != installed.constEnd())
        return *found;
    QStringList present;
    for (const QString &family : wanted) {
        if (QFontDatabase::hasFamily(family))
            present << family;
    }
    return *installed.insert(key, present.isEmpty() ? wanted : present);
}

QFont FirstAvailable(const QStringList &families, QFont::StyleHint hint, int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies(Installed(families));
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
    for (const QString &family : Installed(MonospaceFamilies)) {
        if (QFontDatabase::writingSystems(family).contains(script))
            families << family;
    }
    return FirstAvailable(families.isEmpty() ? MonospaceFamilies : families, QFont::Monospace, pixelSize, bold);
}

QFont SansFont(int pixelSize, bool bold)
{
    return FirstAvailable(SansFamilies, QFont::SansSerif, pixelSize, bold);
}
