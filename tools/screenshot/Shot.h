#pragma once
// One picture korvex-screenshot takes: the file it goes to and how to bring a form into the
// state it shows. A form's pictures come from one function returning its list of shots.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

struct TShot {
    QString FileName;                                  // inside the output folder, ".png"
    std::function<std::unique_ptr<QWidget>()> Stage;   // the form, in the state to show
};

using TShotList = std::vector<TShot>;
