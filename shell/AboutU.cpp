/*
 * Lays out a white panel of fixed size with two labels, each made by one helper that sets its
 * place, font and colour. The parent owns the labels, so nothing here deletes them.
 */
#include "shell/AboutU.h"

#include "platform/widgets/Fonts.h"

#include <QLabel>

namespace {

QLabel *Text(QWidget *parent, const char *name, const QRect &geometry, const QString &text,
             const QFont &font, const QColor &colour)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setFont(font);
    // The palette is copied, changed and set again, since a widget hands out its own as read-only.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

TdlgAbout::TdlgAbout(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dlgAbout"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlag(Qt::FramelessWindowHint);
    setFont(MonospaceFont(13));
    // A child widget does not fill its background by itself, so without this the white set below
    // would not show inside a parent.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    resize(604, 324);

    Label1 = Text(this, "Label1", QRect(24, 24, 551, 41), QStringLiteral("Korvex 2022.06.19 special"),
                  MonospaceFont(35), QColor(0, 128, 0));
    Label2 = Text(this, "Label2", QRect(72, 104, 465, 73),
                  QStringLiteral("For MCU_INDEX Property Supporting Bootloaders"), MonospaceFont(19),
                  Qt::black);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}
