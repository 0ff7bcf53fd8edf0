// The XML object serializer: the document rules and their failure table, how each kind of value
// reads and writes, lists, copying, and saves that fail without losing the previous file.

#include "platform/files/QuotedText.h"
#include "storage/XMLClassListIterator.h"
#include "storage/XMLOptionsSerializer.h"
#include "tests/storage/SampleClasses.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Drives the serializer over memory buffers, fixture files and temporary folders, then compares
// the object, the error text and the files left behind. Most tests wrap bare elements with
// document(), whose root matches the settings made by serializerFor, and pass them through
// loadFrom and savedBytes, which lend the serializer a buffer for one call. Saved bytes also stand
// in for equality of whole trees. Three rules recur: a refused load still resets the object, a
// failed save keeps the previous file, and exceptions do not leave Load or Save.
const QByteArray Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Application must equal the ApplicationName set in serializerFor; otherwise the root check would
// refuse the document before a single value is read.
QByteArray document(const QByteArray &content)
{
    return Declaration + "<config Application=\"Tests\" Version=\"1\">" + content + "</config>";
}

// The serializer is given a plain pointer, so the caller keeps the object and must let it outlive
// the serializer.
TXMLOptionsSerializer serializerFor(TXMLClass *object)
{
    TXMLOptionsSerializer serializer;
    serializer.ApplicationName = QStringLiteral("Tests");
    serializer.XMLObject = object;
    return serializer;
}

bool loadFrom(TXMLOptionsSerializer &serializer, const QByteArray &content)
{
    QBuffer buffer;
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly);
    serializer.Stream = &buffer;
    const bool loaded = serializer.Load();
    // The buffer ends with this call; a pointer left behind would dangle at the serializer's next
    // load or save.
    serializer.Stream = nullptr;
    return loaded;
}

bool loadFrom(TXMLClass *object, const QByteArray &content)
{
    TXMLOptionsSerializer serializer = serializerFor(object);
    return loadFrom(serializer, content);
}

// Empty bytes mean the save failed. They cannot be mistaken for a good save, which writes at least
// the root element.
QByteArray savedBytes(TXMLOptionsSerializer &serializer)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    serializer.Stream = &buffer;
    const bool saved = serializer.Save();
    serializer.Stream = nullptr;
    return saved ? buffer.data() : QByteArray();
}

QByteArray savedBytes(TXMLClass *object)
{
    TXMLOptionsSerializer serializer = serializerFor(object);
    return savedBytes(serializer);
}

// A property's value as its natural value renders.
QString valueOf(const TXMLClass &object, const QString &name)
{
    for (const TPropertyInfo &property : object.PublishedProperties()) {
        if (property.Name != name)
            continue;
        const TPropertyValue value = property.Get(object);
        if (const auto *ordinal = std::get_if<qint32>(&value))
            return QString::number(*ordinal);
        // Nine significant digits are enough to tell any two 32-bit floats apart, so 0.1 stored as
        // a float shows as 0.100000001.
        if (const auto *number = std::get_if<double>(&value))
            return QString::number(*number, 'g', 9);
        if (const auto *text = std::get_if<QString>(&value))
            return *text;
        // Kinds that hold no ordinal, number or text render as empty, which is what the "ignored"
        // rows of valueLoads expect.
        return {};
    }
    // Distinct from an empty value, so a misspelt name in a data row fails instead of passing as
    // empty text.
    return QStringLiteral("(no such property)");
}

// Puts number and order of the items into one string: counts 1 and 2 give "1,2", an empty list
// gives "".
QString itemCounts(const TSampleList &list)
{
    QStringList counts;
    for (int i = 0; i < list.Count(); ++i)
        counts << QString::number(list.Items(i)->Count);
    return counts.join(',');
}

// The seed makes samples differ, so swapped items show up in the saved bytes. Keep it to 55 or
// less: 200 plus the seed must fit the byte in Level.
void fillEveryKind(TSample &sample, int seed)
{
    sample.Count = -100000 - seed;
    sample.Level = quint8(200 + seed);
    // Negative where plain char is signed; it must still be saved as 233.
    sample.Letter = char(0xE9);
    sample.Symbol = QChar(0x20AC);
    sample.Options = TOptions(OptionA | OptionC);
    sample.Enabled = true;
    sample.Colour = TColour::Green;
    sample.Ratio = 1.5;
    sample.Name = QStringLiteral("Grüße ✓ <%1> & \"more\"\r\nline two").arg(seed);
    sample.Big = 1;   // ignored kinds never reach the file
}

// Nested gets seed 0 and the two list items seeds 1 and 2. Optional is left unset, and
// everyKindRoundTrips relies on that when it expects no such element. The casts depend on each
// list making items of the class named.
void fillTree(TSampleOwner &owner)
{
    owner.Title = QStringLiteral("tree");
    fillEveryKind(*owner.Nested, 0);
    owner.Nested->Note = QStringLiteral("note");
    for (int i = 1; i <= 2; ++i)
        fillEveryKind(*static_cast<TSample *>(owner.Samples->Add()), i);
    static_cast<TCircle *>(owner.Shapes->AddByName("TCircle"))->Radius = 4;
    static_cast<TSquare *>(owner.Shapes->AddByName("TSquare"))->Side = 5;
}

// A TPersistent that is no TXMLClass, used as a source that Assign has to ignore.
class TNotStored : public TPersistent {};

// Its Value throws what is not a std::exception, both ways.
class TTouchy : public TXMLClass {
    KORVEX_PUBLISHED(TTouchy, TXMLClass)
public:
    using TXMLClass::TXMLClass;
    // A handler for std::exception does not catch an int; only a catch-all in the serializer keeps
    // it from escaping.
    qint32 Value() const { throw 7; }
    void SetValue(qint32) { throw 7; }
};

const TPropertyTable &TTouchy::StaticPublishedProperties()
{
    static const TPropertyTable table = TPublished<TTouchy>().Accessors("Value", &TTouchy::Value, &TTouchy::SetValue);
    return table;
}

enum class TSaveFailure { FullDisk, ReadOnlyFolder, UnwritableText };

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template, which has to
// happen at global scope.
Q_DECLARE_METATYPE(TSaveFailure)

class TestXMLOptionsSerializer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The failure table of a load, over fixture files, starting from an object that holds data.
    void documentRules_data()
    {
        // Version and title show how far a load got. In refused rows, 1 and "before" are the
        // values from before the load; 7 and "loaded" mean that the root was accepted and Title
        // read before the failure.
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("reason");
        QTest::newRow("valid") << "valid.xml" << true << 7 << "loaded" << "";
        QTest::newRow("no file") << "missing.xml" << false << 1 << "before" << "the file does not exist";
        QTest::newRow("root named otherwise") << "root-other.xml" << false << 1 << "before"
                                              << "the root element is <settings>, not <config>";
        QTest::newRow("Application missing") << "application-missing.xml" << false << 1 << "before"
                                             << "the root element has no Application attribute";
        QTest::newRow("Application in other case")
            << "application-other.xml" << false << 1 << "before"
            << "the file belongs to another application: Application is \"tests\", not \"Tests\"";
        QTest::newRow("Version missing") << "version-missing.xml" << false << 1 << "before"
                                         << "the root element has no Version attribute";
        QTest::newRow("Version not a number") << "version-text.xml" << false << 1 << "before"
                                              << "the root's Version \"seven\" is not a number";
        // 300 - 256 = 44: the version is cut to a byte rather than refused.
        QTest::newRow("Version 300 keeps its low byte") << "version-300.xml" << true << 44 << "loaded" << "";
        // The fault sits at the end of the text, yet version and title are unchanged: values are
        // not taken from a document that does not parse.
        QTest::newRow("not well-formed") << "not-well-formed.xml" << false << 1 << "before"
                                         << "line 13, column 24: Premature end of document.";
        // The root passed, so its version stays; values read before the failure stay too.
        QTest::newRow("value holding markup") << "value-with-markup.xml" << false << 7 << "loaded"
                                              << "element Name holds more than text";
        QTest::newRow("integer not a number") << "integer-not-a-number.xml" << false << 7 << "loaded"
                                              << "Count: \"three\" is not an integer";
    }

    void documentRules()
    {
        QFETCH(QString, file);
        QFETCH(bool, loaded);
        auto owner = TXMLClass::Create<TSampleOwner>();
        owner->Title = QStringLiteral("before");
        owner->Samples->Add();
        owner->Shapes->AddByName("TSquare");
        // 9 is neither the default 5 nor the 3 in the valid fixture, so the value found afterwards
        // tells whether a reset or a read took place.
        owner->Nested->Count = 9;
        TXMLOptionsSerializer serializer = serializerFor(owner.get());
        serializer.XMLFilePath = fixture("serializer/" + file);
        int afterLoadCalls = 0;
        serializer.OnAfterLoad = [&](TXMLOptionsSerializer *sender) {
            // A failing QCOMPARE returns from the lambda only. The counter then stays at 0, and
            // the check after the load fails as well.
            QCOMPARE(sender, &serializer);
            ++afterLoadCalls;
        };

        QCOMPARE(serializer.LoadFromFile(), loaded);
        QTEST(serializer.ErrorString(), "reason");
        QCOMPARE(afterLoadCalls, loaded ? 1 : 0);
        QTEST(int(serializer.Version), "version");
        QTEST(owner->Title, "title");
        if (loaded) {
            // The item added above would come first if the load had appended to the list instead
            // of replacing its content.
            QCOMPARE(itemCounts(*owner->Samples), QStringLiteral("1,2"));
            QCOMPARE(owner->Shapes->Count(), 1);
            QCOMPARE(owner->Nested->Count, 3);
            QCOMPARE(owner->Nested->Note, QStringLiteral("nested"));
        } else {
            // Holds for every refused row, even the one without a file: the reset does not depend
            // on anything having been read.
            QCOMPARE(owner->Samples->Count(), 0);
            QCOMPARE(owner->Shapes->Count(), 0);
            QCOMPARE(owner->Nested->Count, 5);   // its own SetDefaults
        }
    }

    // Any integer is a version, however long and whatever its sign; its low byte is kept.
    void versionTakesAnyInteger_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("kept");   // -1: not a number
        // 10 to the 8th is a multiple of 256, so only the last eight digits matter: 34567890 -
        // 135030 * 256 = 210.
        QTest::newRow("40 digits") << "1234567890123456789012345678901234567890" << 210;
        // The low byte of a negative number is its two's complement: 256 - 210 = 46. In the next
        // row -42 becomes 214 the same way.
        QTest::newRow("40 digits, negative") << "-1234567890123456789012345678901234567890" << 46;
        QTest::newRow("negative") << "-42" << 214;
        // A kept byte of 0 is a good version; that is why -1, not 0, marks the refused rows.
        QTest::newRow("a multiple of 256, negative") << "-256" << 0;
        QTest::newRow("with a plus sign and blanks") << " +7 " << 7;
        QTest::newRow("a sign alone") << "-" << -1;
        QTest::newRow("two signs") << "--1" << -1;
        QTest::newRow("exponent") << "1e3" << -1;
        QTest::newRow("empty") << "" << -1;
    }

    void versionTakesAnyInteger()
    {
        QFETCH(QString, version);
        QFETCH(int, kept);
        auto owner = TXMLClass::Create<TSampleOwner>();
        TXMLOptionsSerializer serializer = serializerFor(owner.get());
        serializer.Version = 1;
        // Written out here because document() fixes Version at 1.
        const bool loaded = loadFrom(serializer, Declaration + "<config Application=\"Tests\" Version=\""
                                                     + version.toUtf8() + "\"><Title>read</Title></config>");
        QCOMPARE(loaded, kept >= 0);
        // A refused version must leave the 1 set above in place.
        QCOMPARE(int(serializer.Version), kept >= 0 ? kept : 1);
        if (kept < 0)
            QCOMPARE(serializer.ErrorString(), QStringLiteral("the root's Version \"%1\" is not a number").arg(version));
    }

    // A value megabytes long is quoted shortened: the message stays a line, not a flood.
    void longValuesAreQuotedShort_data()
    {
        // The 200 bytes held back leave room for the markup around the value, so each document
        // stays below 4 MiB.
        const QByteArray huge(4 * 1024 * 1024 - 200, 'x');
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("reason");
        // The expected quote is the first QuotedTextLimit characters and an ellipsis. It is built
        // from the constant, so it follows a change of the limit.
        const QString shown = QString(QuotedTextLimit, 'x') + QChar(0x2026);
        QTest::newRow("Application") << "<config Application=\"" + huge + "\" Version=\"1\"/>"
                                     << "Application is \"" + shown + "\", not \"Tests\"";
        QTest::newRow("Version") << "<config Application=\"Tests\" Version=\"" + huge + "\"/>"
                                 << "the root's Version \"" + shown + "\" is not a number";
        QTest::newRow("root name") << "<" + QByteArray(1000, 'x') + "/>" << "the root element is <" + shown + ">, not <config>";
        QTest::newRow("value") << "<config Application=\"Tests\" Version=\"1\"><Nested><Count>" + huge
                                      + "</Count></Nested></config>"
                               << "Count: \"" + shown + "\" is not an integer";
    }

    void longValuesAreQuotedShort()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, reason);
        auto owner = TXMLClass::Create<TSampleOwner>();
        TXMLOptionsSerializer serializer = serializerFor(owner.get());
        QVERIFY(!loadFrom(serializer, document));
        // Only the end is compared, since a message may open with more words, as the one about
        // another application does. The output is cut to 300 characters so that a failure here
        // does not print megabytes.
        QVERIFY2(serializer.ErrorString().endsWith(reason), qPrintable(serializer.ErrorString().left(300)));
        // Bounds the whole message, quote and words together; a much larger QuotedTextLimit would
        // fail here.
        QVERIFY(serializer.ErrorString().size() < 200);
    }

    // With version control off, neither the root's name nor its attributes are checked, and saving
    // writes a root without Application and Version.
    void withoutVersionControlAnyRootIsRead()
    {
        auto sample = TXMLClass::Create<TSample>();
        TXMLOptionsSerializer serializer = serializerFor(sample.get());
        serializer.UseVersionControl = false;
        QVERIFY(loadFrom(serializer, "<anything><Count>4</Count></anything>"));
        QCOMPARE(sample->Count, 4);
        QVERIFY(savedBytes(serializer).startsWith(Declaration + "\n<config>\n  <Count>4</Count>\n"));
    }

    // The value column counts only where loads is true; refused rows leave it empty and it is not
    // compared.
    void valueLoads_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("value");
        QTest::newRow("integer") << "Count" << "42" << true << "42";
        QTest::newRow("negative integer") << "Count" << "-7" << true << "-7";
        QTest::newRow("empty integer") << "Count" << "" << false << "";
        QTest::newRow("word for integer") << "Count" << "abc" << false << "";
        QTest::newRow("fraction for integer") << "Count" << "1.5" << false << "";
        QTest::newRow("hex for integer") << "Count" << "0x10" << false << "";
        // One more than the largest qint32, 2147483647; it must be refused, not wrapped to a
        // negative number.
        QTest::newRow("integer beyond 32 bits") << "Count" << "2147483648" << false << "";
        QTest::newRow("byte at its maximum") << "Level" << "255" << true << "255";
        QTest::newRow("byte above its range") << "Level" << "256" << false << "";
        QTest::newRow("byte below its range") << "Level" << "-1" << false << "";
        QTest::newRow("character code") << "Letter" << "233" << true << "233";
        QTest::newRow("character code too big") << "Letter" << "256" << false << "";
        QTest::newRow("wide character code") << "Symbol" << "8364" << true << "8364";
        QTest::newRow("wide character code too big") << "Symbol" << "65536" << false << "";
        QTest::newRow("set mask") << "Options" << "5" << true << "5";
        // 1000 has bits far above those of 5, yet it loads unchanged: unknown options are neither
        // refused nor masked off.
        QTest::newRow("set mask beyond its members") << "Options" << "1000" << true << "1000";
        QTest::newRow("Boolean True") << "Enabled" << "True" << true << "1";
        QTest::newRow("Boolean TRUE") << "Enabled" << "TRUE" << true << "1";
        QTest::newRow("Boolean true") << "Enabled" << "true" << true << "1";
        QTest::newRow("Boolean fALSE") << "Enabled" << "fALSE" << true << "0";
        QTest::newRow("Boolean 1") << "Enabled" << "1" << true << "1";
        QTest::newRow("Boolean 0") << "Enabled" << "0" << true << "0";
        // Any integer other than 0 is true and reads back as 1; the number itself is not kept.
        QTest::newRow("Boolean -3") << "Enabled" << "-3" << true << "1";
        QTest::newRow("Boolean yes") << "Enabled" << "yes" << false << "";
        QTest::newRow("Boolean empty") << "Enabled" << "" << false << "";
        QTest::newRow("enumeration ordinal") << "Colour" << "2" << true << "2";
        // The colours are 0 to 2. An ordinal past the last is refused, and so is a colour's name
        // in the next row.
        QTest::newRow("enumeration beyond its last") << "Colour" << "3" << false << "";
        QTest::newRow("enumeration by name") << "Colour" << "Blue" << false << "";
        QTest::newRow("float") << "Ratio" << "1.5" << true << "1.5";
        QTest::newRow("float kept to 32 bits") << "Ratio" << "0.1" << true << "0.100000001";
        QTest::newRow("float with exponent") << "Ratio" << "-2.5e3" << true << "-2500";
        // Floats are lenient where integers are strict: unreadable or empty text loads as 0 and
        // the load goes on.
        QTest::newRow("float unreadable") << "Ratio" << "abc" << true << "0";
        QTest::newRow("float empty") << "Ratio" << "" << true << "0";
        QTest::newRow("text empty") << "Name" << "" << true << "";
        QTest::newRow("text with spaces") << "Name" << " a  b " << true << " a  b ";
        QTest::newRow("text escaped") << "Name" << "&lt;Grüße&gt;" << true << "<Grüße>";
        // The content of an ignored kind is not looked at. The same markup inside Name would fail
        // the load.
        QTest::newRow("ignored kind with markup") << "OnChange" << "<x/>" << true << "";
        QTest::newRow("ignored 64-bit integer") << "Big" << "not a number" << true << "";
    }

    void valueLoads()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, loads);
        auto sample = TXMLClass::Create<TSample>();
        // The row's text goes in unescaped, so a row can bring its own entities or markup.
        const QByteArray element = ('<' + name + '>' + text + "</" + name + '>').toUtf8();
        QCOMPARE(loadFrom(sample.get(), document(element)), loads);
        if (loads)
            QTEST(valueOf(*sample, name), "value");
    }

    // A failed load resets the object; values read before the failure are not undone.
    void failedLoadKeepsValuesReadBeforeIt()
    {
        auto sample = TXMLClass::Create<TSampleWithDefaults>();
        sample->Count = 1;
        // Colour 7 is past the last ordinal and fails the load. Level is kept although it stands
        // after Colour in the document, so reading follows the table's order, not the document's;
        // Note, published last, is not reached.
        QVERIFY(!loadFrom(sample.get(), document("<Colour>7</Colour><Level>9</Level><Note>n</Note>")));
        QCOMPARE(sample->Level, quint8(9));
        // The document has no Count, so the 5 comes from the reset, which replaced the 1 set
        // above.
        QCOMPARE(sample->Count, 5);
        QCOMPARE(sample->Note, QString());
    }

    void elementsMatchByNameFirstOneWins()
    {
        auto sample = TXMLClass::Create<TSample>();
        // The lower-case count does not match and Unknown is passed over, so the result is 1,
        // neither 7 nor 2.
        QVERIFY(loadFrom(sample.get(), document("<Name>x</Name><Unknown>1</Unknown><count>7</count>"
                                                "<Count>1</Count><Count>2</Count>")));
        QCOMPARE(sample->Count, 1);
        QCOMPARE(sample->Name, QStringLiteral("x"));
    }

    void listItems_data()
    {
        QTest::addColumn<QByteArray>("samples");
        QTest::addColumn<QString>("counts");
        // A list without an element ends up empty too: the two items added before the load must be
        // gone.
        QTest::newRow("no list element") << QByteArray() << "";
        QTest::newRow("empty list element") << QByteArray("<Samples/>") << "";
        QTest::newRow("items in document order")
            << QByteArray("<Samples><Item><Count>1</Count></Item><Item><Count>2</Count></Item></Samples>") << "1,2";
        // Nodes before the first Item are skipped. From there on each node makes an item whatever
        // its name, even the comment, which has no Count and so gives the final 0.
        QTest::newRow("every node after the first item")
            << QByteArray("<Samples><Other><Count>9</Count></Other><Item><Count>1</Count></Item>"
                          "<Thing><Count>2</Count></Thing><!-- note --></Samples>")
            << "1,2,0";
        // Without any Item the list still gets one item, but Other is not read into it: the count
        // is 0, not 9. Plain text in the next row has the same effect.
        QTest::newRow("no item element") << QByteArray("<Samples><Other><Count>9</Count></Other></Samples>") << "0";
        QTest::newRow("text only") << QByteArray("<Samples>junk</Samples>") << "0";
    }

    void listItems()
    {
        QFETCH(QByteArray, samples);
        auto owner = TXMLClass::Create<TSampleOwner>();
        owner->Samples->Add();
        owner->Samples->Add();
        QVERIFY(loadFrom(owner.get(), document(samples)));
        QTEST(itemCounts(*owner->Samples), "counts");
    }

    void listItemsByClassName()
    {
        auto owner = TXMLClass::Create<TSampleOwner>();
        // In a list of mixed classes the element name chooses the class. An unknown class and
        // loose text are skipped and make no item, unlike the nodes in Samples.
        QVERIFY(loadFrom(owner.get(), document("<Shapes><TCircle><Radius>2</Radius></TCircle>"
                                               "<TTriangle/>junk<TSquare><Side>3</Side></TSquare></Shapes>")));
        QCOMPARE(owner->Shapes->Count(), 2);
        QCOMPARE(owner->Shapes->Items(0)->ClassName(), QStringLiteral("TCircle"));
        QCOMPARE(static_cast<TCircle *>(owner->Shapes->Items(0))->Radius, 2);
        QCOMPARE(static_cast<TSquare *>(owner->Shapes->Items(1))->Side, 3);
        // Loaded items must point back to the list that holds them.
        QCOMPARE(owner->Shapes->Items(1)->Owner, owner->Shapes.get());
    }

    void savedLayout()
    {
        auto circle = TXMLClass::Create<TCircle>();
        circle->Radius = 3;
        TXMLOptionsSerializer serializer = serializerFor(circle.get());
        QCOMPARE(savedBytes(serializer),
                 Declaration + "\n<config Application=\"Tests\" Version=\"1\">\n  <Radius>3</Radius>\n</config>\n");
        serializer.NodeAutoIndent = false;
        serializer.RootNodeName = QStringLiteral("shape");
        serializer.Version = 9;
        // Without indentation the only line break left is the one after the root. Root name and
        // version come from the serializer, not from the object saved.
        QCOMPARE(savedBytes(serializer), Declaration + "<shape Application=\"Tests\" Version=\"9\"><Radius>3</Radius></shape>\n");
    }

    void everyKindRoundTrips()
    {
        auto owner = TXMLClass::Create<TSampleOwner>();
        fillTree(*owner);
        const QByteArray saved = savedBytes(owner.get());
        // UTF-8 as it stands; a carriage return as a reference, since a reader would drop it
        QVERIFY(saved.contains("<Name>Grüße ✓ &lt;0&gt; &amp; &quot;more&quot;&#13;\nline two</Name>"));
        QVERIFY(saved.contains("<Enabled>True</Enabled>"));
        QVERIFY(saved.contains("<Letter>233</Letter>"));
        // Ignored kinds leave an empty element: Big was set to 1, but its value is not written.
        QVERIFY(saved.contains("<OnChange/>"));
        QVERIFY(saved.contains("<Big/>"));
        QVERIFY(!saved.contains("<Optional"));   // a nested object that is not there has no element
        QVERIFY(saved.contains("<Samples>\n    <Item>\n"));
        QVERIFY(saved.contains("<Shapes>\n    <TCircle>\n      <Radius>4</Radius>"));

        auto copy = TXMLClass::Create<TSampleOwner>();
        QVERIFY(loadFrom(copy.get(), saved));
        // Saving the copy again compares every stored value of the tree at once. Values of ignored
        // kinds are not covered, since they are not in the bytes.
        QCOMPARE(savedBytes(copy.get()), saved);
        QCOMPARE(copy->Nested->Name, owner->Nested->Name);
        // The second item was filled with seed 2, and 200 + 2 = 202.
        QCOMPARE(copy->Samples->Items(1)->Level, quint8(202));
    }

    void optionalNestedObject()
    {
        auto owner = TXMLClass::Create<TSampleOwner>();
        auto optional = TXMLClass::Create<TSample>();
        QVERIFY(loadFrom(owner.get(), document("<Optional><Count>6</Count></Optional>")));   // skipped: nothing there
        // The loader fills an object that is there but does not make one, so the same document
        // that was skipped before now reaches this sample.
        owner->Optional = optional.get();
        QVERIFY(loadFrom(owner.get(), document("<Optional><Count>6</Count></Optional>")));
        QCOMPARE(optional->Count, 6);
        QVERIFY(savedBytes(owner.get()).contains("<Optional>\n    <Count>6</Count>"));
    }

    void floatsAreWrittenWithAPointEverywhere()
    {
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        auto sample = TXMLClass::Create<TSample>();
        sample->Ratio = 1.5;
        const QByteArray saved = savedBytes(sample.get());
        // Restored before the check, because a failing QVERIFY returns at once and would leave
        // German as the default for the tests that follow.
        QLocale::setDefault(previous);
        QVERIFY(saved.contains("<Ratio>1.5</Ratio>"));
    }

    void textToFloat_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("value");
        QTest::newRow("point, C") << "C" << "1.5" << 1.5f;
        // The form with a point is read whatever the locale; the locale's own decimal comma is
        // accepted besides, as the "comma, German" row shows.
        QTest::newRow("point, German") << "de_DE" << "1.5" << 1.5f;
        QTest::newRow("comma, C") << "C" << "1,5" << 0.0f;
        QTest::newRow("comma, English") << "en_US" << "1,5" << 0.0f;
        // A thousands separator is not accepted: the text gives 0, not 1500 and not 1.5.
        QTest::newRow("thousands, English") << "en_US" << "1,500" << 0.0f;
        QTest::newRow("comma, German") << "de_DE" << "1,5" << 1.5f;
        QTest::newRow("exponent") << "C" << "-2.25e2" << -225.0f;
        QTest::newRow("32-bit") << "C" << "0.1" << 0.1f;
        QTest::newRow("word") << "C" << "abc" << 0.0f;
        QTest::newRow("empty") << "C" << "" << 0.0f;
        // Too large for a float gives infinity, unlike unreadable text, which gives 0.
        QTest::newRow("beyond float") << "C" << "1e300" << std::numeric_limits<float>::infinity();
    }

    void textToFloat()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        const QLocale previous;
        QLocale::setDefault(QLocale(locale));
        const float value = TextToFloat(text);
        QLocale::setDefault(previous);
        QTEST(value, "value");
    }

    void loadingNeedsAnExistingFile()
    {
        QTemporaryDir folder;
        auto owner = TXMLClass::Create<TSampleOwner>();
        owner->Title = QStringLiteral("kept");
        owner->Samples->Add();
        TXMLOptionsSerializer serializer = serializerFor(owner.get());
        bool called = false;
        serializer.OnAfterLoad = [&](TXMLOptionsSerializer *) { called = true; };
        serializer.XMLFilePath = folder.filePath("missing.xml");
        QVERIFY(!serializer.LoadFromFile());
        // A missing file still empties the lists, while Title, which the reset does not touch,
        // keeps its text.
        QCOMPARE(owner->Samples->Count(), 0);
        QCOMPARE(owner->Title, QStringLiteral("kept"));
        QVERIFY(!called);
        // A failed load must not create the file it was looking for.
        QVERIFY(filesIn(folder.path()).isEmpty());
    }

    void failingAfterLoadEventResetsTheObject_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("reason");
        QTest::newRow("std::exception") << true << "refused";
        QTest::newRow("anything else") << false << "an unexpected error";
    }

    void failingAfterLoadEventResetsTheObject()
    {
        QFETCH(bool, standard);
        auto owner = TXMLClass::Create<TSampleOwner>();
        TXMLOptionsSerializer serializer = serializerFor(owner.get());
        serializer.OnAfterLoad = [standard](TXMLOptionsSerializer *) {
            if (standard)
                throw std::runtime_error("refused");
            throw 42;
        };
        // Starts as true, so the check below passes only if Load itself returned false.
        bool loaded = true;
        try {
            // The document is sound and its one item is read before the event runs; the empty list
            // checked at the end therefore shows that a throwing event undoes it.
            loaded = loadFrom(serializer, document("<Samples><Item/></Samples>"));
        } catch (...) {
            QFAIL("an exception left Load");
        }
        QVERIFY(!loaded);
        QTEST(serializer.ErrorString(), "reason");
        QCOMPARE(owner->Samples->Count(), 0);
    }

    // Property accessors are code of the stored class; whatever they throw stays inside.
    void throwingAccessorsDoNotEscape()
    {
        auto touchy = TXMLClass::Create<TTouchy>();
        TXMLOptionsSerializer serializer = serializerFor(touchy.get());
        try {
            // Loading runs the throwing setter, and the save below runs the getter, so both
            // directions are covered.
            QVERIFY(!loadFrom(serializer, document("<Value>1</Value>")));
            QCOMPARE(serializer.ErrorString(), QStringLiteral("an unexpected error"));
            QVERIFY(savedBytes(serializer).isEmpty());
            QCOMPARE(serializer.ErrorString(), QStringLiteral("an unexpected error"));
        } catch (...) {
            QFAIL("an exception left Load or Save");
        }
    }

    void withoutObjectNothingHappens()
    {
        QTemporaryDir folder;
        const QString fileName = folder.filePath("settings.xml");
        QVERIFY(writeFile(fileName, "untouched"));
        TXMLOptionsSerializer serializer;
        serializer.XMLFilePath = fileName;
        QVERIFY(!serializer.LoadFromFile());
        QVERIFY(!serializer.SaveToFile());
        // A save with nothing to store must not empty or replace the file already there.
        QCOMPARE(readFile(fileName), QByteArray("untouched"));
    }

    void saveReplacesThePreviousFile()
    {
        QTemporaryDir folder;
        const QString fileName = folder.filePath("settings.xml");
        QVERIFY(writeFile(fileName, "previous"));
        auto circle = TXMLClass::Create<TCircle>();
        circle->Radius = 3;
        TXMLOptionsSerializer serializer = serializerFor(circle.get());
        serializer.XMLFilePath = fileName;
        QBuffer unused;
        // If the stream were still in use, the document would land in this buffer and the file
        // would keep "previous".
        serializer.Stream = &unused;   // SaveToFile forgets the stream
        QVERIFY(serializer.SaveToFile());
        QCOMPARE(serializer.Stream, nullptr);
        QCOMPARE(readFile(fileName), savedBytes(circle.get()));
        QCOMPARE(filesIn(folder.path()), QStringList("settings.xml"));   // no backup, no temporary file
    }

    void failedSaveKeepsThePreviousFile_data()
    {
        QTest::addColumn<TSaveFailure>("failure");
        QTest::newRow("full disk") << TSaveFailure::FullDisk;
        QTest::newRow("read-only folder") << TSaveFailure::ReadOnlyFolder;
        QTest::newRow("text XML cannot carry") << TSaveFailure::UnwritableText;
    }

    void failedSaveKeepsThePreviousFile()
    {
        QFETCH(TSaveFailure, failure);
        QTemporaryDir folder;
        const QString fileName = folder.filePath("settings.xml");
        const QByteArray previous = document("<Name>previous</Name>");
        QVERIFY(writeFile(fileName, previous));
        auto sample = TXMLClass::Create<TSample>();
        // Makes the new document far longer than the previous one, so that a size limit set to the
        // old length is hit while writing.
        sample->Name = QString(2000, 'n');
        TXMLOptionsSerializer serializer = serializerFor(sample.get());
        serializer.XMLFilePath = fileName;

        bool saved = true;
        switch (failure) {
        case TSaveFailure::FullDisk: {
#ifdef Q_OS_UNIX
            // The limit stands in for a full disk: a file may grow to the previous document's size
            // and no further.
            TFileSizeLimit limit(previous.size());
            QVERIFY(limit.Active);
            saved = serializer.SaveToFile();
#else
            QSKIP("needs a per-process file size limit");
#endif
            break;
        }
        case TSaveFailure::ReadOnlyFolder: {
            QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
            // Root can write whatever the permission bits say, so the case is tried only where
            // they take effect.
            const bool stillWritable = QFileInfo(folder.path()).isWritable();
            if (!stillWritable)
                saved = serializer.SaveToFile();
            // Has to come before the skip and the checks, which may return: the temporary folder
            // cannot be cleaned up while it is read-only.
            QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            if (stillWritable)
                QSKIP("permission bits do not stop this user (root); the full-disk case covers it");
            break;
        }
        case TSaveFailure::UnwritableText:
            // XML 1.0 has no way to carry U+0007, not even as a character reference, so the save
            // has to fail on the text itself.
            sample->Name = QStringLiteral("bell \x07");
            saved = serializer.SaveToFile();
            break;
        }
        QVERIFY(!saved);
        QCOMPARE(readFile(fileName), previous);
        // A failed save must also take its temporary file away.
        QCOMPARE(filesIn(folder.path()), QStringList("settings.xml"));
    }

    void streams()
    {
        QTemporaryDir folder;
        auto sample = TXMLClass::Create<TSample>();
        sample->Count = 12;
        TXMLOptionsSerializer serializer = serializerFor(sample.get());
        // Set only to show that a stream takes precedence: at the end the folder must still be
        // empty.
        serializer.XMLFilePath = folder.filePath("never.xml");
        const QByteArray saved = savedBytes(serializer);
        QVERIFY(saved.contains("<Count>12</Count>"));
        // Cleared so that the 12 found afterwards can only come from the load.
        sample->Count = 0;
        QVERIFY(loadFrom(serializer, saved));
        QCOMPARE(sample->Count, 12);
        QVERIFY(filesIn(folder.path()).isEmpty());

        // A Linux device that opens normally but refuses writes for lack of space. Where it does
        // not exist, the open fails and this part is passed over.
        QFile full("/dev/full");
        if (full.open(QIODevice::WriteOnly)) {
            serializer.Stream = &full;
            // QFile buffers its output, so a short document may fail only when flushed; Save must
            // report that as well.
            QVERIFY(!serializer.Save());
        }
    }

    void assignCopiesTheWholeTree()
    {
        auto source = TXMLClass::Create<TSampleOwner>();
        fillTree(*source);
        auto copy = TXMLClass::Create<TSampleOwner>();
        // This extra item must be gone afterwards: Assign replaces a list's content and does not
        // add to it.
        copy->Samples->Add();
        copy->Assign(source.get());
        QCOMPARE(savedBytes(copy.get()), savedBytes(source.get()));
        // Items are copied, not shared, and the copies belong to the new list.
        QVERIFY(copy->Samples->Items(0) != source->Samples->Items(0));
        QCOMPARE(copy->Samples->Items(0)->Owner, copy->Samples.get());
        QCOMPARE(copy->Shapes->Items(1)->ClassName(), QStringLiteral("TSquare"));

        copy->Nested->Ratio = 0.1;
        source->Assign(copy.get());
        // Assign carries a float as the file would, so 0.1 comes back as the nearest 32-bit value,
        // which is not equal to the double 0.1.
        QCOMPARE(source->Nested->Ratio, double(0.1f));   // through its text, to 32 bits
    }

    void assignOntoItselfOrFromOtherObjects()
    {
        auto owner = TXMLClass::Create<TSampleOwner>();
        fillTree(*owner);
        const QByteArray before = savedBytes(owner.get());
        // Emptying the target before reading the source would lose everything here, since both are
        // the same object; the list below has the same trap.
        owner->Assign(owner.get());
        owner->Samples->Assign(owner->Samples.get());
        TNotStored other;
        // A source of a foreign class and a null source both leave the object as it was.
        owner->Assign(&other);
        owner->Assign(nullptr);
        QCOMPARE(savedBytes(owner.get()), before);
    }

    void resetEmptiesListsAndKeepsOtherValues()
    {
        auto owner = TXMLClass::Create<TSampleOwner>();
        fillTree(*owner);
        owner->Nested->Count = 9;
        // Only lists and values set by a class's own SetDefaults change: Count returns from 9 to
        // 5, while Level and Title keep what fillTree gave them.
        ResetToDefaults(owner.get());
        QCOMPARE(owner->Samples->Count(), 0);
        QCOMPARE(owner->Shapes->Count(), 0);
        QCOMPARE(owner->Nested->Count, 5);
        QCOMPARE(owner->Nested->Level, quint8(200));
        QCOMPARE(owner->Title, QStringLiteral("tree"));
    }

    void listBookkeeping()
    {
        TSampleList list;
        for (int i = 0; i < 3; ++i)
            static_cast<TSample *>(list.Add())->Count = i;
        list.Delete(1);
        QCOMPARE(itemCounts(list), QStringLiteral("0,2"));
        // Two items are left, so index 2 is one past the end. The middle item was deleted above,
        // and the later one moved up to index 1.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Delete(2));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Items(-1));
        TXMLClassList plain;   // makes no items
        // A list that cannot make an item returns null and stays empty, so callers must check the
        // result before using it.
        QCOMPARE(plain.Add(), nullptr);
        QCOMPARE(plain.Count(), 0);
    }

    void iteratorsComeFromThePool()
    {
        TPoolObjects pool;
        TXMLClassListIterator *iterator = pool.CreateObject();
        QCOMPARE(iterator->List, nullptr);
        QCOMPARE(iterator->Position, -1);
        TSampleList list;
        iterator->Position = 3;
        // Setting a list also puts the position back to -1, before the first item, so the 3 set
        // above must not survive.
        iterator->SetList(&list);
        QCOMPARE(iterator->List, &list);
        QCOMPARE(iterator->Position, -1);
        QCOMPARE(pool.Count(), 1);
        // The iterator counts in the pool that made it; the global pool must stay empty.
        QCOMPARE(PoolObjects.Count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestXMLOptionsSerializer)
#include "tst_XMLOptionsSerializer.moc"
