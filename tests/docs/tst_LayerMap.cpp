// The map of the layers holds: every include of every source file in the tree is one that
// docs/layers.txt allows its folder. A failure names the file, the include and the rule.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <optional>

namespace {

// Relative to the top of the source tree, and also the name that the messages give the map.
const QString MapName = QStringLiteral("docs/layers.txt");

// One line of the map: a folder (or a pattern of folders) and what its files may include.
struct TRule {
    // A trailing "*" makes this a pattern; without one it names exactly one folder and not its
    // sub-folders.
    QString Folder;
    QStringList Allowed;   // folders, headers and <system patterns>
    // Counted from 1 over all lines of the map, blank and comment lines included.
    int Line = 0;

    // The "*" stands for the rest of a single folder name. "tools/bench-*" names
    // "tools/bench-lines", but not "tools/bench-lines/x", because the rest, "lines/x", holds a
    // slash.
    bool Names(const QString &folder) const
    {
        if (!Folder.endsWith(QLatin1Char('*')))
            return folder == Folder;
        const QString prefix = Folder.chopped(1);
        return folder.startsWith(prefix) && !folder.mid(prefix.size()).contains(QLatin1Char('/'));
    }
    // Put together from the parsed parts, so a trailing comment or extra spaces in the map do not
    // show up in the message.
    QString Text() const
    {
        return QStringLiteral("%1 line %2, \"%3: %4\"").arg(MapName, QString::number(Line), Folder, Allowed.join(' '));
    }
};

// The map read from its text; empty with `error` set when a line cannot be read.
std::optional<QList<TRule>> ReadMap(const QString &text, QString &error)
{
    QList<TRule> rules;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // Keeps what stands before the first "#"; a line that holds only a comment becomes empty
        // and is skipped.
        const QString line = lines[i].section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Covers both a missing colon (-1) and a line that begins with one (0).
        if (colon <= 0) {
            error = QStringLiteral("%1 line %2 names no folder before a colon: %3").arg(MapName, QString::number(i + 1), line);
            return std::nullopt;
        }
        // Nothing after the colon is allowed too: the folder then has a rule with an empty list,
        // which is not the same as having no rule.
        rules.append({line.left(colon).trimmed(), line.mid(colon + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts), i + 1});
    }
    return rules;
}

struct TInclude {
    int Line = 0;
    bool System = false;   // <...>
    QString Name;
};

QList<TInclude> IncludesOf(const QByteArray &source)
{
    // Capture 1 is the opening mark, which tells the two kinds of include apart, and capture 2 the
    // name. The "#" has to be the first character that is not a space, so an include behind "//"
    // does not count.
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"));
    QList<TInclude> includes;
    const QList<QByteArray> lines = source.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = include.match(QString::fromUtf8(lines[i]));
        if (match.hasMatch())
            includes.append({i + 1, match.captured(1) == QLatin1String("<"), match.captured(2)});
    }
    return includes;
}

// Qt's headers and the C++ standard library's need no rule: which Qt modules a folder uses is
// what its CMake target links.
bool NeedsNoRule(const QString &systemHeader)
{
    // <QString> and <vector> pass, while <unistd.h> has a dot and <sys/stat.h> a slash, so those
    // need an entry in the map.
    return systemHeader.startsWith(QLatin1Char('Q'))
           || (!systemHeader.contains(QLatin1Char('.')) && !systemHeader.contains(QLatin1Char('/')));
}

// The two kinds never mix: a system include is matched only by an entry in angle brackets, and a
// quoted include only by a folder or header written without them.
bool Allows(const QString &allowed, const TInclude &include)
{
    if (include.System) {
        if (!allowed.startsWith(QLatin1Char('<')) || !allowed.endsWith(QLatin1Char('>')))
            return false;
        // "*" stands for any text, folders included.
        const QString pattern = QRegularExpression::escape(allowed.mid(1, allowed.size() - 2)).replace(QStringLiteral("\\*"), QStringLiteral(".*"));
        return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(include.Name).hasMatch();
    }
    // A folder entry covers only the headers directly in it: "platform/files" allows
    // platform/files/FileIo.h, but not platform/files/deep/X.h.
    return allowed == include.Name || allowed == QFileInfo(include.Name).path();
}

// Why `file` (a path from the top of the tree) may not make `include`; empty when it may.
QString Refusal(const QList<TRule> &map, const QString &file, const TInclude &include)
{
    const QString folder = QFileInfo(file).path();
    // Several lines may name one folder, and their permissions add up: in the sample map
    // tools/bench-image falls under both "tools/bench-*" and its own line.
    QList<TRule> rules;
    for (const TRule &rule : map)
        if (rule.Names(folder))
            rules.append(rule);
    const QString mark = include.System ? QString() : QStringLiteral("\"");
    const QString named = include.System ? QStringLiteral("<") + include.Name + QStringLiteral(">") : mark + include.Name + mark;
    const QString where = QStringLiteral("%1:%2 includes %3").arg(file, QString::number(include.Line), named);
    // Comes before the exemptions below, so a folder without a line is reported even for an
    // include such as <QWidget>. A new folder therefore has to be entered in the map first.
    if (rules.isEmpty())
        return QStringLiteral("%1, but %2 has no line for the folder %3").arg(where, MapName, folder);
    if (include.System && NeedsNoRule(include.Name))
        return {};
    if (!include.System) {
        // Project includes are written from the top of the tree. The one name without a folder
        // that passes is the file's own moc output, such as tst_Cli.moc in tst_Cli.cpp.
        if (!include.Name.contains(QLatin1Char('/')))
            return include.Name == QFileInfo(file).completeBaseName() + QStringLiteral(".moc")
                       ? QString()
                       : QStringLiteral("%1, which names no folder from the top of the tree").arg(where);
        // A folder may include its own headers without an entry. The comparison is exact, so a
        // sub-folder's headers still need one.
        if (QFileInfo(include.Name).path() == folder)
            return {};
    }
    QStringList texts;
    // One rule that allows the include is enough. The text of each rule that does not is kept, so
    // that a refusal can quote all of them.
    for (const TRule &rule : rules) {
        if (std::any_of(rule.Allowed.begin(), rule.Allowed.end(),
                        [&](const QString &allowed) { return Allows(allowed, include); }))
            return {};
        texts << rule.Text();
    }
    return QStringLiteral("%1, which %2 forbids: %3").arg(where, MapName, texts.join(QStringLiteral("; ")));
}

// KORVEX_SOURCE_DIR has to be defined by the build as a string literal, since QStringLiteral
// accepts nothing else.
QString SourceTree() { return QStringLiteral(KORVEX_SOURCE_DIR); }

// Every .h and .cpp of the tree, from its top; build trees and hidden folders left out.
QStringList SourceFiles()
{
    const QDir top(SourceTree());
    QStringList files;
    QDirIterator it(SourceTree(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = top.relativeFilePath(it.next());
        // The first part of the path decides for everything below it. For a file at the top it is
        // the file name itself, under which no CMakeCache.txt can exist, so the file is kept.
        const QString first = file.section(QLatin1Char('/'), 0, 0);
        if (first.startsWith(QLatin1Char('.')) || QFileInfo::exists(top.filePath(first + QStringLiteral("/CMakeCache.txt"))))
            continue;
        files << file;
    }
    // QDirIterator promises no order; sorting keeps the test rows in the same order on every
    // machine.
    files.sort();
    return files;
}

// A map written for the cases below.
const QString SampleMap = QStringLiteral(
    "# comment\n"
    "platform/files: <*>\n"
    "storage: platform/files   # trailing comment\n"
    "loading: storage shell/ModelU.h\n"
    "tools/bench-*: storage <sys/*>\n"
    "tools/bench-image: tests/support/HostileInput.h\n"
    "tests/*: storage\n");

} // namespace

// The first cases try the rules on the small sample map, where each outcome is known. The last one
// applies the same functions to the real map and the real tree.
class TLayerMapTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rulesDecideEachInclude_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("include");
        QTest::addColumn<bool>("allowed");

        QTest::newRow("own folder") << "storage/A.cpp" << "\"storage/A.h\"" << true;
        QTest::newRow("folder listed") << "storage/A.cpp" << "\"platform/files/FileIo.h\"" << true;
        QTest::newRow("folder not listed") << "storage/A.cpp" << "\"devicelink/Loader.h\"" << false;
        // Being allowed a folder does not extend to the folders inside it.
        QTest::newRow("sub-folder of one listed") << "storage/A.cpp" << "\"platform/files/deep/X.h\"" << false;
        QTest::newRow("header listed") << "loading/P.cpp" << "\"shell/ModelU.h\"" << true;
        QTest::newRow("header beside one listed") << "loading/P.cpp" << "\"shell/Main.h\"" << false;
        QTest::newRow("Qt and the standard library") << "storage/A.cpp" << "<QString>" << true;
        QTest::newRow("standard header") << "storage/A.cpp" << "<vector>" << true;
        QTest::newRow("OS header where none is allowed") << "storage/A.cpp" << "<sys/stat.h>" << false;
        QTest::newRow("OS header under <*>") << "platform/files/F.cpp" << "<unistd.h>" << true;
        QTest::newRow("OS header in a folder under <*>") << "platform/files/F.cpp" << "<sys/stat.h>" << true;
        QTest::newRow("pattern matches") << "tools/bench-write/main.cpp" << "<sys/resource.h>" << true;
        QTest::newRow("pattern does not match") << "tools/bench-write/main.cpp" << "<unistd.h>" << false;
        QTest::newRow("pattern of folders") << "tools/bench-lines/main.cpp" << "\"storage/K.h\"" << true;
        // Refused because no line names tools/bench-lines/x, although storage is allowed one level
        // up.
        QTest::newRow("pattern one level only") << "tools/bench-lines/x/main.cpp" << "\"storage/K.h\"" << false;
        QTest::newRow("lines add up") << "tools/bench-image/main.cpp" << "\"tests/support/HostileInput.h\"" << true;
        // Sharing a pattern line does not let the matching folders include each other.
        QTest::newRow("another benchmark's header") << "tools/bench-lines/main.cpp" << "\"tools/bench-write/W.h\"" << false;
        QTest::newRow("folder without a line") << "shell/Main.cpp" << "<QWidget>" << false;
        QTest::newRow("own moc") << "tests/cli/tst_Cli.cpp" << "\"tst_Cli.moc\"" << true;
        QTest::newRow("no folder named") << "tests/cli/tst_Cli.cpp" << "\"Helper.h\"" << false;
    }
    void rulesDecideEachInclude()
    {
        QFETCH(QString, file);
        QFETCH(QString, include);
        QFETCH(bool, allowed);
        QString error;
        const std::optional<QList<TRule>> map = ReadMap(SampleMap, error);
        QVERIFY2(map, qPrintable(error));
        // The column holds the include with its quotes or brackets, so it goes through the same
        // parser as real source.
        const QList<TInclude> includes = IncludesOf("#include " + include.toUtf8());
        QCOMPARE(includes.size(), 1);
        const QString refusal = Refusal(*map, file, includes.first());
        // Checks both directions: an allowed include must give an empty refusal and a forbidden
        // one must give a text.
        QVERIFY2(refusal.isEmpty() == allowed, qPrintable(refusal.isEmpty() ? QStringLiteral("allowed") : refusal));
    }

    void refusalNamesFileIncludeAndRule()
    {
        QString error;
        const QList<TRule> map = *ReadMap(SampleMap, error);
        const QString refusal = Refusal(map, QStringLiteral("storage/A.cpp"), IncludesOf("\n\n  #  include \"shell/Main.h\"").first());
        QCOMPARE(refusal, QStringLiteral("storage/A.cpp:3 includes \"shell/Main.h\", which docs/layers.txt forbids: "
                                         "docs/layers.txt line 3, \"storage: platform/files\""));
    }

    void unreadableLineIsAnError()
    {
        QString error;
        QVERIFY(!ReadMap(QStringLiteral("storage platform/files\n"), error));
        QCOMPARE(error, QStringLiteral("docs/layers.txt line 1 names no folder before a colon: storage platform/files"));
    }

    void treeKeepsToTheMap_data()
    {
        QTest::addColumn<QString>("file");
        const QStringList files = SourceFiles();
        // Guards against a wrong source folder: with no files found there would be no rows, and
        // nothing would be checked.
        QVERIFY2(files.size() > 100, qPrintable(QStringLiteral("only %1 sources under %2").arg(QString::number(files.size()), SourceTree())));
        // One row for each file, so that a failure carries the file's name and a single file can
        // be run alone.
        for (const QString &file : files)
            QTest::newRow(qPrintable(file)) << file;
    }
    void treeKeepsToTheMap()
    {
        QFETCH(QString, file);
        // Opened and parsed again for every row, so each row stands alone and a map that cannot be
        // read fails with its own message.
        QFile mapFile(QDir(SourceTree()).filePath(MapName));
        QVERIFY2(mapFile.open(QIODevice::ReadOnly), qPrintable(mapFile.fileName()));
        QString error;
        const std::optional<QList<TRule>> map = ReadMap(QString::fromUtf8(mapFile.readAll()), error);
        QVERIFY2(map, qPrintable(error));

        QFile source(QDir(SourceTree()).filePath(file));
        QVERIFY(source.open(QIODevice::ReadOnly));
        // All refusals of the file are gathered before the check, so one run shows everything that
        // has to change in it.
        QStringList refusals;
        for (const TInclude &include : IncludesOf(source.readAll()))
            if (const QString refusal = Refusal(*map, file, include); !refusal.isEmpty())
                refusals << refusal;
        QVERIFY2(refusals.isEmpty(), qPrintable(refusals.join(QLatin1Char('\n'))));
    }
};

// Reads only text files, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TLayerMapTest)
#include "tst_LayerMap.moc"
