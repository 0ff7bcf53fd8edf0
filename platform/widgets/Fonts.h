#pragma once
// The faces the forms are drawn with: Consolas and Tahoma where they are installed (Windows),
// otherwise the closest free faces, which the build's dependencies install.

#include <QFont>
#include <QFontDatabase>

QFont MonospaceFont(int pixelSize, bool bold = false);   // Consolas, Inconsolata, DejaVu Sans Mono
// The same faces, less those without the letters of `script`, so that a text in that script is
// drawn in one face rather than patched together from two.
QFont MonospaceFont(QFontDatabase::WritingSystem script, int pixelSize, bool bold = false);
QFont SansFont(int pixelSize, bool bold = false);        // Tahoma, DejaVu Sans
