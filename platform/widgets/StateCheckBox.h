#pragma once
// A check box that shows a state the program holds (a port held open, say). A click asks for the
// other state and the program sets the mark to what came of it; the box never ticks itself. Qt's
// own box toggles its mark before the click's handler runs, so when the state could not be
// changed the mark flicks on and back off, and a screen reader says both: "checked", then "not
// checked", and "not checked" once more with the new caption.

#include <QCheckBox>

class TStateCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TStateCheckBox(const QString &text, QWidget *parent = nullptr);

protected:
    void nextCheckState() override;
};
