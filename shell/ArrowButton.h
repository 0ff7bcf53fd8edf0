#pragma once
// The header's flat buttons over their arrow pictures: the picture shows through, the button
// takes the click. It draws only a light frame when hovered, a shade when pressed and a ring
// when it has the focus; drawn by the style it would cover the picture with an opaque square.
// Drawn by itself rather than through a style sheet, which would bring the whole style sheet
// machinery into the window's start-up.

#include <QToolButton>

class TArrowButton : public QToolButton {
    Q_OBJECT
public:
    // `does` says what a click does, for the tool tip and for assistive technology.
    TArrowButton(const QString &does, QWidget *parent);

    // The panel a click brings in, for assistive technology ("Previous panel: Options"); empty
    // where it leads nowhere.
    void LeadTo(const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;
};
