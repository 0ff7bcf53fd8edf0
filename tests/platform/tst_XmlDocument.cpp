// The XML document layer: what it refuses to read, how it reads element text, and that a
// failed save leaves the previous file whole.

#include "platform/files/FileIo.h"
#include "platform/xml/XmlDocument.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Goes through the stream road, and lets an EXmlError from the load pass to the caller, which
// refusedInput relies on. The buffer is gone once this returns, so the document may keep nothing
// that points into it.
TXmlDocument parsed(const QByteArray &content)
{
    QBuffer buffer;
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly);
    TXmlDocument document;
    document.LoadFromStream(buffer);
    return document;
}

// nested(2) gives <a><a></a></a>: the root counts as the first level, so MaxDepth itself must load
// and MaxDepth + 1 must not.
QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

// An element with `count` attributes, each value holding an "=" that must not count.
QByteArray withAttributes(int count)
{
    QByteArray element = "<a";
    // A count of 2 gives <a n0='=' n1='='/>: two attributes but four "=" signs, so a limit kept by
    // counting signs alone would refuse at half its number. The names carry the index because XML
    // allows no attribute twice in one element.
    for (int i = 0; i < count; ++i)
        element += " n" + QByteArray::number(i) + "='='";
    return element + "/>";
}

// A root holding `count` nodes and attributes in all, itself included.
QByteArray withNodes(int count)
{
    // One less than `count`, since the root is a node too: 3 gives <r><e/><e/></r>.
    return "<r>" + QByteArray("<e/>").repeated(count - 1) + "</r>";
}

QByteArray inUtf16(const QByteArray &utf8)
{
    const QString text = QString::fromUtf8(utf8);
    // text.size() counts 16-bit units, hence the doubling: "<a/>" becomes 2 bytes of byte order
    // mark and 8 of text.
    return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// Why the file cannot be read whole; the document's load must say the same.
QString readError(const QString &fileName)
{
    // Stays empty when the plain read succeeds, so a document that then fails for a reason of its
    // own cannot pass for the same failure.
    QString reason;
    try {
        ReadWholeFile(fileName);
    } catch (const EInOutError &e) {
        reason = e.SystemMessage;
    }
    try {
        TXmlDocument document;
        document.LoadFromFile(fileName);
        return QStringLiteral("the document loaded");
    } catch (const EXmlError &e) {
        // Equal messages come back as they are. A differing one gets a prefix, so the caller's
        // comparison fails and shows what the document said instead.
        return QString::fromUtf8(e.what()) == reason ? reason : QStringLiteral("the document said ") + e.what();
    }
}

// A well-formed document of exactly `size` bytes.
QByteArray paddedTo(qint64 size)
{
    // Head and tail take 12 bytes each, so a size of 100 leaves 76 for the filler, and no size
    // under 24 can be met. The filler sits in a comment, where it adds bytes but no further
    // elements or attributes.
    const QByteArray head = "<config><!--";
    const QByteArray tail = "--></config>";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot named like another with _data
// added fills that one's rows first. Rename such a pair together.
class TestXmlDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows built from a limit go past it by exactly one, and acceptedAtTheLimits loads the
    // same shapes at the limit itself. Together they pin each limit from both sides.
    void refusedInput_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("entity expansion") << readFile(fixture("xml/billion-laughs.xml"));
        QTest::newRow("external entity") << readFile(fixture("xml/external-entity.xml"));
        QTest::newRow("harmless doctype") << readFile(fixture("xml/doctype-only.xml"));
        QTest::newRow("over the size limit") << paddedTo(TXmlDocument::MaxInputSize + 1);
        QTest::newRow("nested too deep") << nested(TXmlDocument::MaxDepth + 1);
        QTest::newRow("too many attributes") << withAttributes(TXmlDocument::MaxAttributes + 1);
        // In UTF-16 every ASCII character here has a zero byte beside it, so an attribute count
        // made on the raw bytes has to allow for that or it would miss these.
        QTest::newRow("too many attributes, UTF-16") << inUtf16(withAttributes(TXmlDocument::MaxAttributes + 1));
        QTest::newRow("too many nodes") << withNodes(TXmlDocument::MaxNodes + 1);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unclosed element") << QByteArray("<config><Port>3</config>");
        QTest::newRow("two roots") << QByteArray("<a/><b/>");
        QTest::newRow("undeclared entity") << QByteArray("<a>&nothing;</a>");
        QTest::newRow("text only") << QByteArray("hello");
    }

    void refusedInput()
    {
        QFETCH(QByteArray, content);
        // Only the "empty" row may hold a null array. A fixture that came back null would
        // otherwise be refused as empty input, and its row would pass without testing what it
        // names.
        QVERIFY(!content.isNull() || QTest::currentDataTag() == QLatin1String("empty"));
        QVERIFY_THROWS_EXCEPTION(EXmlError, parsed(content));

        // The same content again through a file, since LoadFromFile must refuse whatever
        // LoadFromStream does.
        QTemporaryDir folder;
        const QString fileName = folder.filePath("input.xml");
        QVERIFY(writeFile(fileName, content));
        TXmlDocument document;
        QVERIFY_THROWS_EXCEPTION(EXmlError, document.LoadFromFile(fileName));
    }

    void acceptedAtTheLimits()
    {
        QCOMPARE(parsed(paddedTo(TXmlDocument::MaxInputSize)).DocumentElement().Name(), QStringLiteral("config"));
        QCOMPARE(parsed(nested(TXmlDocument::MaxDepth)).DocumentElement().Name(), QStringLiteral("a"));
        // The temporary document ends with this statement while the node is used in the next, so a
        // node has to keep alive what it refers to.
        const TXmlNode crowded = parsed(withAttributes(TXmlDocument::MaxAttributes)).DocumentElement();
        // Names count from n0, so the last of them is MaxAttributes - 1. Finding it shows that the
        // attributes were read to the end, not cut short.
        QCOMPARE(crowded.Attribute(QStringLiteral("n%1").arg(TXmlDocument::MaxAttributes - 1)), std::optional<QString>("="));
        QCOMPARE(parsed(inUtf16(withAttributes(TXmlDocument::MaxAttributes))).DocumentElement().Name(), QStringLiteral("a"));
        QCOMPARE(parsed(withNodes(TXmlDocument::MaxNodes)).DocumentElement().Name(), QStringLiteral("r"));
        // Where an "=" stands outside a start tag, it is no attribute.
        const QByteArray signs = QByteArray("=").repeated(TXmlDocument::MaxAttributes + 1);
        // The signs stand in a comment, a processing instruction, a CDATA section and plain text,
        // each run alone being one over the limit. Only a='1' may count.
        QCOMPARE(parsed("<r a='1'><!--" + signs + "--><?pi " + signs + "?><![CDATA[" + signs + "]]>" + signs + "</r>")
                     .DocumentElement().Attribute("a"),
                 std::optional<QString>("1"));
        TXmlDocument document;
        document.LoadFromFile(fixture("xml/plain.xml"));
        QCOMPARE(document.DocumentElement().ChildElement("Port").Text(), QStringLiteral("3"));
    }

    // Nothing is read from what is not a regular file: a pipe with no writer would block for
    // good, a device like /dev/zero never ends. Documents and data files take the same road.
    void onlyRegularFilesAreRead()
    {
        QTemporaryDir folder;
        QCOMPARE(readError(folder.path()), QStringLiteral("not a regular file (a folder, a device or a pipe)"));
        QCOMPARE(readError(folder.filePath("missing.xml")), QStringLiteral("No such file or directory"));
#ifdef Q_OS_UNIX
        const QString pipe = folder.filePath("pipe.xml");
        // The owner may read and write the pipe, so it is its kind and not its permissions that
        // gets it refused. Should the check ever be lost, this test would hang rather than fail.
        QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        QCOMPARE(readError(pipe), QStringLiteral("not a regular file (a folder, a device or a pipe)"));
        QCOMPARE(readError("/dev/zero"), QStringLiteral("not a regular file (a folder, a device or a pipe)"));
#endif
    }

    // The size is known before a byte is read: the message gives the whole size, which a read
    // cut at the limit could not know.
    void aFileTooLargeIsNotRead()
    {
        QTemporaryDir folder;
        const QString fileName = folder.filePath("huge.xml");
        QFile huge(fileName);
        // 1 << 30 is 1073741824, the size the message below must give.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(1) << 30));   // sparse: no disk space
        huge.close();
        QCOMPARE(readError(fileName), QStringLiteral("too large: 1073741824 bytes, more than the 8388608 accepted"));
    }

    // Text is readable when an element holds nothing, or a single piece of either text or
    // character data. Anything more makes Text() throw rather than join the pieces or drop some.
    void elementText_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("text");
        QTest::newRow("no content") << QByteArray("<v/>") << true << "";
        QTest::newRow("open and close") << QByteArray("<v></v>") << true << "";
        QTest::newRow("text") << QByteArray("<v>0A1b</v>") << true << "0A1b";
        QTest::newRow("spaces kept around text") << QByteArray("<v> 01 </v>") << true << " 01 ";
        // Whitespace written plainly and alone reads as nothing. textReadsBackExactly still
        // expects a lone space back, so the writer has to put such text down in another form.
        QTest::newRow("only spaces") << QByteArray("<v>   </v>") << true << "";
        QTest::newRow("character data") << QByteArray("<v><![CDATA[<b>]]></v>") << true << "<b>";
        QTest::newRow("escaped") << QByteArray("<v>A&amp;B&#x41;</v>") << true << "A&BA";
        QTest::newRow("escaped between spaces") << QByteArray("<v> A &amp; B </v>") << true << " A & B ";
        // U+00A0 is not among XML's whitespace characters (space, tab, carriage return and line
        // feed), so it must not be dropped as blank.
        QTest::newRow("no-break space is text") << QByteArray("<v>\xC2\xA0</v>") << true << "\u00A0";
        QTest::newRow("element inside") << QByteArray("<v><b/></v>") << false << "";
        QTest::newRow("text and element") << QByteArray("<v>01<b/></v>") << false << "";
        // The comment splits the text in two; an answer of "0102" would hide that.
        QTest::newRow("text around a comment") << QByteArray("<v>01<!--c-->02</v>") << false << "";
        QTest::newRow("text and character data") << QByteArray("<v>01<![CDATA[02]]></v>") << false << "";
    }

    void elementText()
    {
        QFETCH(QByteArray, element);
        QFETCH(bool, readable);
        const TXmlDocument document = parsed("<r>" + element + "</r>");
        const TXmlNode value = document.DocumentElement().ChildElement("v");
        // Checked first, so that an exception below comes from the content of an element that was
        // found.
        QVERIFY(!value.IsNull());
        if (readable)
            QTEST(value.Text(), "text");
        else
            QVERIFY_THROWS_EXCEPTION(EXmlError, value.Text());
    }

    void walkingNodes()
    {
        const TXmlDocument document = parsed("<r a=\"1\" e=\"\">\n  <x>1</x>\n  <!-- c -->\n  <x>2</x>\n  <y/>\n</r>");
        const TXmlNode root = document.DocumentElement();
        QCOMPARE(root.Attribute("a"), std::optional<QString>("1"));
        // An attribute that is present but empty gives an empty string, and one that is absent
        // gives nullopt; callers can tell the two apart.
        QCOMPARE(root.Attribute("e"), std::optional<QString>(""));
        QCOMPARE(root.Attribute("A"), std::nullopt);   // names match with their letter case

        // Whitespace between elements is no node; comments are.
        QStringList names;
        for (TXmlNode node = root.FirstChild(); !node.IsNull(); node = node.NextSibling())
            names << node.Name();
        QCOMPARE(names, QStringList({"x", "#comment", "x", "y"}));
        // Of two children with the same name, the first is returned.
        QCOMPARE(root.ChildElement("x").Text(), QStringLiteral("1"));
        QVERIFY(root.ChildElement("X").IsNull());
        QVERIFY(!root.ChildElement("y").HasChildNodes());
    }

    void writtenDocument()
    {
        TXmlDocument document;
        TXmlNode root = document.AddDocumentElement("config");
        root.SetAttribute("Application", "A \"quoted\" <name> & more");
        root.AppendElement("Name").SetText(QStringLiteral("Grüße ✓ <&>"));
        // Setting a null string leaves the element without content, written as <Empty/>.
        root.AppendElement("Empty").SetText(QString());
        QBuffer flat;
        flat.open(QIODevice::WriteOnly);
        document.SaveToStream(flat);
        QCOMPARE(flat.data(),
                 QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                            "<config Application=\"A &quot;quoted&quot; &lt;name&gt; &amp; more\">"
                            "<Name>Grüße ✓ &lt;&amp;&gt;</Name><Empty/></config>\n"));

        // The setting takes effect at the save, so the same document can be written flat and then
        // indented.
        document.AutoIndent = true;
        QBuffer indented;
        indented.open(QIODevice::WriteOnly);
        document.SaveToStream(indented);
        QVERIFY(indented.data().contains("\n  <Name>"));
        const TXmlNode back = parsed(indented.data()).DocumentElement();
        QCOMPARE(back.Attribute("Application"), std::optional<QString>("A \"quoted\" <name> & more"));
        QCOMPARE(back.ChildElement("Name").Text(), QStringLiteral("Grüße ✓ <&>"));
    }

    void textReadsBackExactly_data()
    {
        QTest::addColumn<QString>("text");
        // An XML parser turns a plain "\r\n" or "\r" into "\n", so the writer has to escape the
        // carriage return for this to come back whole.
        QTest::newRow("line break of two characters") << "a\r\nb";
        QTest::newRow("carriage returns alone") << "\ra\rb\r";
        QTest::newRow("spaces around text") << " a\t ";
        QTest::newRow("only a space") << " ";
        QTest::newRow("only whitespace") << " \t\r\n\n";
    }

    void textReadsBackExactly()
    {
        QFETCH(QString, text);
        // Indenting adds whitespace between elements, and none of it may get into a text. The
        // neighbours on both sides give it places to go wrong.
        for (bool indented : {false, true}) {
            TXmlDocument document;
            document.AutoIndent = indented;
            TXmlNode root = document.AddDocumentElement("config");
            root.AppendElement("Before").SetText("1");
            root.AppendElement("Name").SetText(text);
            root.AppendElement("After").SetText("2");
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            document.SaveToStream(buffer);
            const TXmlNode back = parsed(buffer.data()).DocumentElement();
            QCOMPARE(back.ChildElement("Name").Text(), text);
            QCOMPARE(back.ChildElement("After").Text(), QStringLiteral("2"));
        }
    }

    // What XML cannot carry would make a file that never reads back (or drop an element): the
    // save fails instead.
    void unwritableDocument_data()
    {
        QTest::addColumn<QString>("elementName");
        QTest::addColumn<QString>("text");
        // XML 1.0 bars U+0001 even as a character reference, so no escaping could save this text.
        QTest::newRow("control character") << "Name" << QStringLiteral("a\x01z");
        QTest::newRow("name with a space") << "Two words" << "x";
        QTest::newRow("name starting with a digit") << "1st" << "x";
        QTest::newRow("empty name") << "" << "x";
    }

    void unwritableDocument()
    {
        QFETCH(QString, elementName);
        QFETCH(QString, text);
        QTemporaryDir folder;
        const QString fileName = folder.filePath("doc.xml");
        QVERIFY(writeFile(fileName, "previous"));
        // Building and saving are wrapped together, so the test holds whichever step throws.
        const auto buildAndSave = [&] {
            TXmlDocument document;
            document.AddDocumentElement("config").AppendElement(elementName).SetText(text);
            document.SaveToFile(fileName);
        };
        QVERIFY_THROWS_EXCEPTION(EXmlError, buildAndSave());
        QCOMPARE(readFile(fileName), QByteArray("previous"));
        // A temporary file left beside the old one would show up here.
        QCOMPARE(filesIn(folder.path()), QStringList("doc.xml"));
    }

    void saveReplacesTheFileWhole()
    {
        QTemporaryDir folder;
        const QString fileName = folder.filePath("doc.xml");
        QVERIFY(writeFile(fileName, "previous"));
        TXmlDocument document;
        document.AddDocumentElement("config");
        document.SaveToFile(fileName);
        QCOMPARE(readFile(fileName), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><config/>\n"));
        QCOMPARE(filesIn(folder.path()), QStringList("doc.xml"));
    }

    void fullDiskKeepsThePreviousFile()
    {
#ifdef Q_OS_UNIX
        QTemporaryDir folder;
        const QString fileName = folder.filePath("doc.xml");
        const QByteArray previous = "<config>previous, longer than the limit below</config>";
        QVERIFY(writeFile(fileName, previous));
        TXmlDocument document;
        // 4000 characters cannot fit under the 1000-byte limit set below, so the write must break
        // off partway.
        document.AddDocumentElement("config").AppendElement("Text").SetText(QString(4000, 'x'));
        bool failed = false;
        {
            TFileSizeLimit limit(1000);
            // Without a working limit the save would succeed and the test would show nothing.
            QVERIFY(limit.Active);
            try {
                document.SaveToFile(fileName);
            } catch (const EXmlError &) {
                failed = true;
            }
        }
        // Checked outside the block, so that the limit covers the save alone.
        QVERIFY(failed);
        QCOMPARE(readFile(fileName), previous);
        QCOMPARE(filesIn(folder.path()), QStringList("doc.xml"));
#else
        QSKIP("needs a per-process file size limit");
#endif
    }

    void missingFolderFails()
    {
        QTemporaryDir folder;
        TXmlDocument document;
        document.AddDocumentElement("config");
        // The save does not create folders that are missing from the path.
        QVERIFY_THROWS_EXCEPTION(EXmlError, document.SaveToFile(folder.filePath("no/such/folder/doc.xml")));
    }

    void fullDeviceStreamFails()
    {
        // On Linux this device opens normally and fails each write as a full disk would. QFile
        // buffers a document this small, so the error appears only once the save flushes.
        QFile full("/dev/full");
        if (!full.open(QIODevice::WriteOnly))
            QSKIP("no /dev/full here");
        TXmlDocument document;
        document.AddDocumentElement("config");
        QVERIFY_THROWS_EXCEPTION(EXmlError, document.SaveToStream(full));
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestXmlDocument)
#include "tst_XmlDocument.moc"
