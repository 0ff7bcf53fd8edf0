#pragma once
// The main window as its presenter sees it.

#include <QString>

class IMainViewInterface {
public:
    virtual ~IMainViewInterface() = default;

    virtual void SetFormCaption(const QString &value) = 0;   // the header's title
};
