#pragma once
// The faces the forms are drawn with: Consolas and Tahoma where they are installed (Windows),
// otherwise the closest free faces, which the build's dependencies install.

#include <QFont>

QFont MonospaceFont(int pixelSize, bool bold = false);   // Consolas, Inconsolata, DejaVu Sans Mono
QFont SansFont(int pixelSize, bool bold = false);        // Tahoma, DejaVu Sans
