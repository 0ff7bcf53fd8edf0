#pragma once
// Whole-file reads and writes for tests, and the paths of a test folder's fixture files.

#include <QByteArray>
#include <QString>
#include <QStringList>

// A file under the fixtures/ folder of the test's own folder, which names it in
// KORVEX_TEST_FIXTURES.
#ifdef KORVEX_TEST_FIXTURES
inline QString fixture(const QString &name)
{
    return QStringLiteral(KORVEX_TEST_FIXTURES "/") + name;
}
#endif

QByteArray readFile(const QString &fileName);   // empty when it cannot be read
bool writeFile(const QString &fileName, const QByteArray &content);
QStringList filesIn(const QString &folder);   // hidden ones too
