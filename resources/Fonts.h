#pragma once
// The program's two type faces. Each asks for the face the forms were designed with first and
// falls back to a free face of the same kind, so a machine without the Windows fonts keeps the
// look (monospaced captions stay monospaced) rather than whatever the platform picks.

#include <QFont>

QFont ConsolasFont(int pixelSize, bool bold = false);   // then Inconsolata, DejaVu Sans Mono
QFont TahomaFont(int pixelSize, bool bold = false);     // then DejaVu Sans
