#include "platform/widgets/Fonts.h"

#include <QStringList>

namespace {

// The families of `wanted` this machine has (all of them when it has none). A family it lacks
// (Consolas and Tahoma outside Windows) would send every font made from the list through the
// system's search for a stand-in, which costs more than the whole rest of drawing the window's
// texts: each list is looked up once.
QStringList Installed(const QStringList &wanted)
{
    QStringList present;
    for (const QString &family : wanted) {
        if (QFontDatabase::hasFamily(family))
            present << family;
    }
    return present.isEmpty() ? wanted : present;
}

const QStringList &MonospaceFamilies()
{
    static const QStringList families = Installed(
        {QStringLiteral("Consolas"), QStringLiteral("Inconsolata"), QStringLiteral("DejaVu Sans Mono")});
    return families;
}

const QStringList &SansFamilies()
{
    static const QStringList families = Installed({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    return families;
}

// `families` are installed ones.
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
    return FirstAvailable(MonospaceFamilies(), QFont::Monospace, pixelSize, bold);
}

QFont MonospaceFont(QFontDatabase::WritingSystem script, int pixelSize, bool bold)
{
    QStringList families;
    for (const QString &family : MonospaceFamilies()) {
        if (QFontDatabase::writingSystems(family).contains(script))
            families << family;
    }
    return FirstAvailable(families.isEmpty() ? MonospaceFamilies() : families, QFont::Monospace, pixelSize, bold);
}

QFont SansFont(int pixelSize, bool bold)
{
    return FirstAvailable(SansFamilies(), QFont::SansSerif, pixelSize, bold);
}
