#pragma once
// The 2013 edition's About panel: its own version line, a sentence in Russian on what the
// program is for, and a third label with the maker and the year.

#include "shell/AboutU.h"

class TdlgAbout2013 : public TdlgAbout {
    Q_OBJECT
public:
    explicit TdlgAbout2013(QWidget *parent = nullptr);

    QLabel *Label3 = nullptr;
};
