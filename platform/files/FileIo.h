#pragma once
// Whole-file reads and writes for the data files the user names. Failures raise EInOutError
// with the operating system's reason. A write never leaves a truncated or half-written file in
// place of the user's previous one: the new content goes beside it and replaces it at the end.

#include "platform/files/IoError.h"

#include <QByteArray>
#include <QString>

// Names standard output for ReplaceFileContent, as command-line programs expect.
inline constexpr char StandardOutputName[] = "-";

// Far above any file this system reads whole (images, settings, data segments).
inline constexpr qint64 DefaultReadLimit = 8 * 1024 * 1024;

// Reads a regular file of at most maxSize bytes. Anything else at that name (a folder, a pipe,
// a device) is refused without waiting and without reading, and a larger file before a byte of
// it is read, so a read neither blocks nor grows without end.
QByteArray ReadWholeFile(const QString &fileName, qint64 maxSize = DefaultReadLimit);

// Every file this system writes goes through ReplaceFileContent, and every destination the
// user names is asked about first with WriteDestinationProblem, so one rule holds for all of
// them (data segments, settings files, generated images):
// - a symbolic link counts as existing and is never written through, whatever it leads to
//   (a planted link must not turn a write into the replacement of another file); the one
//   exception is a link to a stream where streams are accepted (/dev/stdout);
// - an existing file is replaced only when it is the user's own and writable by its owner, and
//   the new file keeps its group and mode;
// - a folder, and a stream where streams are not accepted, are refused up front;
// - a pipe with nobody reading from it fails at once instead of waiting for a reader.
struct TWriteDestinationRule {
    bool AcceptsStreams = false;   // standard output ("-"), pipes and character devices
    QString ReplaceAdvice;         // how the caller lets an existing file be replaced ("use --force to replace it")
};

// Writes content to the destination, by the rule above with streams accepted: a regular file is
// replaced whole, a stream is written straight.
void ReplaceFileContent(const QString &fileName, const QByteArray &content);

// Why ReplaceFileContent would fail on this destination, or the rule refuses it, found without
// writing: a folder, a link, an existing file that may not be replaced, a folder that takes no
// new file. Empty when the write may go ahead. Asked before a device operation, so that nothing
// read from a module is lost on a file problem that was there from the start.
QString WriteDestinationProblem(const QString &fileName, bool mayReplaceExisting,
                                const TWriteDestinationRule &rule = {});

// Makes the change of a folder's entries (a file renamed into it or removed from it) reach the
// disk, as ReplaceFileContent does for a file's content, so that a record that must outlive a
// power loss of the host does. Nothing where the system offers no such flush.
void SyncFolder(const QString &folder);

// A stream destination (a pipe, a character device, or a link to one) opened ahead of the work
// whose result it is to take, and held open until this object goes; meanwhile
// ReplaceFileContent on the same name writes through it. A pipe that nobody reads from is
// found here, before that work starts, instead of after it. Opening early also spares a reader
// that waits already the end of file that a mere look (an open and a close) would give it.
// A destination that is no stream is left alone.
class TReservedStream {
public:
    TReservedStream() = default;
    ~TReservedStream();
    TReservedStream(const TReservedStream &) = delete;
    TReservedStream &operator=(const TReservedStream &) = delete;

    // Empty when the destination is held open now, or is no stream; otherwise why it cannot be
    // written ("<file>: nothing is reading from this pipe; ...").
    QString Reserve(const QString &fileName);

private:
    QString FFileName;
};

// Lets a write past the process's file-size limit, or into a pipe whose reader has gone, fail
// with the system's "File too large" or "Broken pipe", like any other write error, instead of
// ending the process (before it could tell the module it is done). Call once at start-up.
void ReportFailedWritesAsErrors();
