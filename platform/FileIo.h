#pragma once
// Whole-file reads and writes for the data files the user names. Failures raise EInOutError
// with the operating system's reason. A write never leaves a truncated or half-written file in
// place of the user's previous one: the new content goes beside it and replaces it at the end.

#include "IoError.h"

#include <QByteArray>
#include <QString>

QByteArray ReadWholeFile(const QString &fileName);
void ReplaceFileContent(const QString &fileName, const QByteArray &content);
