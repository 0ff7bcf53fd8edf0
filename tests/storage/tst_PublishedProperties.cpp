// The published-property tables: what each C++ type publishes as, the order (base classes
// first), read-only properties, accessor properties and declaration mistakes.

#include "tests/storage/SampleClasses.h"

#include <QtTest>

#include <stdexcept>

// Looks properties up by name in the tables of live objects and checks their kind, range and
// read-only flag, then drives values through Set and Get. Two local classes join the shared
// samples: one publishes through accessor functions, the other repeats a name of its base. Their
// tables are function-local statics, built by the first call of StaticPublishedProperties and
// returned by reference after that. The metatype declaration lets a TPropertyKind travel through a
// data column.
Q_DECLARE_METATYPE(TPropertyKind)

namespace {

// Published through accessor functions, and a clash of names with the base.
class TAccessed : public TXMLClass {
    KORVEX_PUBLISHED(TAccessed, TXMLClass)
public:
    using TXMLClass::TXMLClass;
    QString Label() const { return Text; }
    // The prefix shows which way a write came in: "x" set through the table ends as "set:x", while
    // a write straight to the field would leave "x".
    void SetLabel(const QString &value) { Text = QStringLiteral("set:") + value; }
    qint32 Size() const { return qint32(Text.size()); }

    QString Text;
    // Nothing can assign a const member, so its property has to come out read-only; the "const
    // member" row checks that.
    const qint32 Fixed = 7;
};

const TPropertyTable &TAccessed::StaticPublishedProperties()
{
    // Size is given a getter alone, which is what makes it read-only; Label has both functions and
    // can be written.
    static const TPropertyTable table = TPublished<TAccessed>()
                                            .Accessors("Label", &TAccessed::Label, &TAccessed::SetLabel)
                                            .Accessors("Size", &TAccessed::Size)
                                            .Field("Fixed", &TAccessed::Fixed);
    return table;
}

class TClashing : public TSample {
    KORVEX_PUBLISHED(TClashing, TSample)
public:
    using TSample::TSample;
    // The member's own name is free. The clash comes from the published name "Count", which
    // TSample has already taken.
    qint32 Again = 0;
};

const TPropertyTable &TClashing::StaticPublishedProperties()
{
    // The builder throws here, inside the initialiser of a local static. The static then stays
    // uninitialised, so another call would build the table, and throw, again.
    static const TPropertyTable table = TPublished<TClashing>().Field("Count", &TClashing::Again);
    return table;
}

// The result points into the table passed in and is good only as long as that table lives. An
// unknown name gives nullptr, which valuesGoThroughTheTable does not check for.
const TPropertyInfo *find(const TPropertyTable &table, const QString &name)
{
    for (const TPropertyInfo &property : table)
        if (property.Name == name)
            return &property;
    return nullptr;
}

QStringList namesOf(const TPropertyTable &table)
{
    QStringList names;
    for (const TPropertyInfo &property : table)
        names << property.Name;
    return names;
}

} // namespace

class TestPublishedProperties : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void kindsAndRanges_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<TPropertyKind>("kind");
        QTest::addColumn<qint32>("minValue");
        QTest::addColumn<qint32>("maxValue");
        QTest::addColumn<bool>("readOnly");
        using K = TPropertyKind;
        constexpr qint32 lowest = std::numeric_limits<qint32>::min();
        constexpr qint32 highest = std::numeric_limits<qint32>::max();
        QTest::newRow("qint32") << "Count" << K::Integer << lowest << highest << false;
        QTest::newRow("quint8") << "Level" << K::Integer << 0 << 255 << false;
        // A char is published by its unsigned code, so the range is 0 to 255 even where plain char
        // is signed.
        QTest::newRow("char") << "Letter" << K::Char << 0 << 255 << false;
        QTest::newRow("QChar") << "Symbol" << K::WChar << 0 << 0xFFFF << false;
        // A set takes any non-negative mask; the upper limit is not cut down to the declared
        // options.
        QTest::newRow("QFlags") << "Options" << K::Set << 0 << highest << false;
        QTest::newRow("bool") << "Enabled" << K::Boolean << 0 << 1 << false;
        // Ordinals run from 0 to the last enumerator, here Blue with 2.
        QTest::newRow("enum") << "Colour" << K::Enumeration << 0 << 2 << false;
        QTest::newRow("double") << "Ratio" << K::Float << 0 << 0 << false;
        QTest::newRow("QString") << "Name" << K::String << 0 << 0 << false;
        // Kinds without an ordinal range are expected to report 0 and 0. This row and the next
        // four are listed in the table but cannot be set through it.
        QTest::newRow("std::function") << "OnChange" << K::Method << 0 << 0 << true;
        QTest::newRow("qint64") << "Big" << K::Int64 << 0 << 0 << true;
        QTest::newRow("QVariant") << "Extra" << K::Variant << 0 << 0 << true;
        QTest::newRow("unique_ptr") << "Nested" << K::Class << 0 << 0 << true;
        QTest::newRow("raw pointer") << "Optional" << K::Class << 0 << 0 << true;
        QTest::newRow("const member") << "Fixed" << K::Integer << lowest << highest << true;
        QTest::newRow("getter only") << "Size" << K::Integer << lowest << highest << true;
        QTest::newRow("getter and setter") << "Label" << K::String << 0 << 0 << false;
    }

    void kindsAndRanges()
    {
        QFETCH(QString, name);
        QFETCH(TPropertyKind, kind);
        TSampleOwner owner;
        TAccessed accessed;
        // The first table that knows the name wins: the nested sample, then its owner, then the
        // accessor class. A name added to an earlier table would hide the one a row means.
        const TPropertyInfo *property = find(owner.Nested->PublishedProperties(), name);
        if (!property)
            property = find(owner.PublishedProperties(), name);
        if (!property)
            property = find(accessed.PublishedProperties(), name);
        QVERIFY(property);
        QCOMPARE(property->Kind, kind);
        QTEST(property->MinValue, "minValue");
        QTEST(property->MaxValue, "maxValue");
        QTEST(property->IsReadOnly(), "readOnly");
    }

    void baseClassPropertiesComeFirst()
    {
        TSampleWithDefaults object;
        // Taken from the base's own table, so a property added to TSample needs no change here;
        // Note must still follow them all.
        QStringList expected = namesOf(TSample::StaticPublishedProperties());
        expected << QStringLiteral("Note");
        QCOMPARE(namesOf(object.PublishedProperties()), expected);
        QCOMPARE(object.ClassName(), QStringLiteral("TSampleWithDefaults"));
        // Called through a base reference, the name must still be that of the object's real class.
        QCOMPARE(static_cast<TXMLClass &>(object).ClassName(), QStringLiteral("TSampleWithDefaults"));
    }

    void valuesGoThroughTheTable()
    {
        TSample sample;
        const TPropertyTable &table = sample.PublishedProperties();
        // Ordinals are passed as qint32, the type Get hands them back in. 200 lies beyond a signed
        // char, so a sign mistake would show.
        find(table, "Letter")->Set(sample, qint32(200));
        find(table, "Symbol")->Set(sample, qint32(0x20AC));
        find(table, "Options")->Set(sample, qint32(5));
        find(table, "Enabled")->Set(sample, qint32(1));
        find(table, "Colour")->Set(sample, qint32(2));
        find(table, "Name")->Set(sample, QStringLiteral("ü"));
        // Where plain char is signed the member holds -56; the cast brings back 200 before
        // comparing.
        QCOMPARE(quint8(sample.Letter), quint8(200));
        QCOMPARE(sample.Symbol, QChar(0x20AC));
        QCOMPARE(sample.Options, TOptions(OptionA | OptionC));
        QVERIFY(sample.Enabled);
        QCOMPARE(sample.Colour, TColour::Blue);
        QCOMPARE(std::get<qint32>(find(table, "Letter")->Get(sample)), 200);   // a char reads as its code, unsigned
        QCOMPARE(std::get<QString>(find(table, "Name")->Get(sample)), QStringLiteral("ü"));

        TAccessed accessed;
        find(accessed.PublishedProperties(), "Label")->Set(accessed, QStringLiteral("x"));
        QCOMPARE(accessed.Text, QStringLiteral("set:x"));
        // "set:x" has five characters, so the getter is seen to run on the current text.
        QCOMPARE(std::get<qint32>(find(accessed.PublishedProperties(), "Size")->Get(accessed)), 5);
    }

    void aNameDeclaredTwiceIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(std::logic_error, TClashing::StaticPublishedProperties());
    }
};

QTEST_GUILESS_MAIN(TestPublishedProperties)
#include "tst_PublishedProperties.moc"
