#pragma once
// The main window as its presenter sees it.

#include <QString>

class QWidget;

class IMainViewInterface {
public:
    virtual ~IMainViewInterface() = default;

    virtual void SetFormCaption(const QString &value) = 0;   // the header's title
    // A panel has come to rest: the arrows that lead nowhere from it are disabled (an empty
    // caption: none there), the others name the panel they lead to, and the keyboard focus goes
    // to its first control (to an arrow where it has none).
    virtual void PanelArrived(QWidget *panel, const QString &previousCaption, const QString &nextCaption) = 0;
};
