#pragma once
// The most bytes an application image body can hold: what the header's 16-bit length word can
// state. The image file's reader, the image's construction and the firmware readers all bound
// a body by it, so it stands here, below all of them, and nowhere else.

#include <QtGlobal>

inline constexpr qsizetype MaxImageBodySize = 0xFFFF;
