#include "platform/widgets/StateCheckBox.h"

TStateCheckBox::TStateCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent) {}

// The mark changes only when the program sets it (setChecked), after the click has acted.
void TStateCheckBox::nextCheckState() {}
