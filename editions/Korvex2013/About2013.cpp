/*
 * Adapts an About panel whose first two labels the base constructor has already built, then adds a
 * third label owned by the panel.
 */
#include "editions/Korvex2013/About2013.h"

#include "platform/widgets/Fonts.h"

#include <QLabel>

TdlgAbout2013::TdlgAbout2013(QWidget *parent) : TdlgAbout(parent)
{
    Label1->setText(QStringLiteral("Korvex V260713.1"));
    Label1->setGeometry(64, 24, 380, 41);
    Label2->setText(QStringLiteral("Программа Korvex предназначена для обновления внутреннего "
                                   "программного обеспечения модулей серии Tarsel."));
    // Only the size changes here, so the label keeps the position the base panel gave it.
    Label2->resize(465, 113);
    Label2->setFont(MonospaceFont(QFontDatabase::Cyrillic, Label2->font().pixelSize()));

    Label3 = new QLabel(QStringLiteral("Tarsel, 2013"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(416, 272, 145, 30);
    Label3->setFont(MonospaceFont(13, true));
    Label3->setWordWrap(true);
    // palette() returns a const reference, so a copy is changed and set back.
    QPalette black = Label3->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    Label3->setPalette(black);
}
