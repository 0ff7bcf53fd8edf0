#pragma once
// ELF executables: the file bytes of each loadable segment (PT_LOAD, p_filesz of them) at its
// physical address (p_paddr), where the firmware is stored; what a segment holds beyond its file
// bytes (p_memsz, the zeroed .bss) is made by the program at run time and is no part of the
// image. 32- and 64-bit files of either byte order, read through elfutils' libelf.
//
// Only a program linked to fixed addresses (ET_EXEC) is firmware: an object file (ET_REL) is
// not linked yet, and a shared object or position-independent executable (ET_DYN) nor a core
// dump is something to write to a module.

#include "firmware/MemoryImage.h"

#include <QByteArray>
#include <QString>

// The problem, or empty when every loadable byte is in the image.
QString ReadElf(const QByteArray &content, TMemoryImage &image);
