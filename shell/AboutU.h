#pragma once
// The About panel: the program's name and edition, and which bootloaders it is for.

#include <QWidget>

class QLabel;

class TdlgAbout : public QWidget {
    Q_OBJECT
public:
    explicit TdlgAbout(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
};
