#pragma once
// ELF executables, laid out as a linker's binary output lays them out: the bytes of each
// allocated section that occupies file space (SHF_ALLOC, not SHT_NOBITS) at its load address,
// which is its segment's physical address (p_paddr) plus where it lies in that segment; a
// section that lies in no loadable segment is loaded at its own address. The ELF and program
// headers that a segment may also cover are no part of the image, and neither is what a
// segment takes in memory beyond its file bytes (the zeroed .bss). A file without section
// headers is taken by its loadable segments (PT_LOAD) instead. 32- and 64-bit files of either
// byte order, read through elfutils' libelf, every offset and size checked against the file
// before it is read.
//
// Only a program linked to fixed addresses (ET_EXEC) is firmware: an object file (ET_REL) is
// not linked yet, and a shared object or position-independent executable (ET_DYN) nor a core
// dump is something to write to a module.

#include "firmware/MemoryImage.h"

#include <QByteArray>
#include <QString>

// The problem, or empty when every loadable byte that options keep is in the image.
QString ReadElf(const QByteArray &content, const TFirmwareOptions &options, TMemoryImage &image);
