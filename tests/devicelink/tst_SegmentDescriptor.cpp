// What a module holds, as its segment descriptor says it: the sentence made from it, the
// descriptor an image leaves, and whether a module already holds an image. The words are
// worked out by hand (CRC-16/CCITT-FALSE of the six bytes before word 3, as in fixtures/).

#include "devicelink/ApplicationImage.h"
#include "devicelink/SegmentDescriptor.h"

#include <QTest>

Q_DECLARE_METATYPE(TSegmentDescriptor)

namespace {

// 0007 BABC 0200 1D42: the header of fixtures/ordinary.xml, a 7-byte body for a 512-byte data
// segment; word 3 is the CRC of 00 07 BA BC 02 00.
const TSegmentDescriptor Ordinary{{0x0007, 0xBABC, 0x0200, 0x1D42}};

} // namespace

class SegmentDescriptorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void summary_data();
    void summary();
    void descriptorOfAnImageHeader();
    void holdsMatchesOnLengthCrcAndWord2_data();
    void holdsMatchesOnLengthCrcAndWord2();
};

void SegmentDescriptorTest::summary_data()
{
    QTest::addColumn<TSegmentDescriptor>("descriptor");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("crcHolds");
    QTest::newRow("blank: never written") << TSegmentDescriptor{{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}} << "no application"
                                          << false;   // the CRC of six FF bytes is 99CF
    // The simulated module's start: length 0, the CRC of nothing, 512; CRC of 00 00 FF FF 02 00.
    QTest::newRow("empty application") << TSegmentDescriptor{{0x0000, 0xFFFF, 0x0200, 0xECB2}}
                                       << "an empty application" << true;
    QTest::newRow("small application") << Ordinary << "an application of 7 bytes, CRC BABC" << true;
    // 0FA0 = 4000; the CRC of 0F A0 32 56 02 00 is AAFA.
    QTest::newRow("digits grouped") << TSegmentDescriptor{{0x0FA0, 0x3256, 0x0200, 0xAAFA}}
                                    << "an application of 4,000 bytes, CRC 3256" << true;
    QTest::newRow("own CRC broken") << TSegmentDescriptor{{0x0007, 0xBABC, 0x0200, 0x1D43}}
                                    << "a descriptor whose own CRC does not hold (0007 BABC 0200 1D43)" << false;
}

void SegmentDescriptorTest::summary()
{
    QFETCH(TSegmentDescriptor, descriptor);
    QFETCH(QString, summary);
    QFETCH(bool, crcHolds);
    QCOMPARE(descriptor.Summary(), summary);
    QCOMPARE(descriptor.CrcHolds(), crcHolds);
}

void SegmentDescriptorTest::descriptorOfAnImageHeader()
{
    const QByteArray header = QByteArray::fromHex("0007BABC02001D42");
    const TSegmentDescriptor descriptor = DescriptorOfImage(ImageBytes(header));
    QCOMPARE(descriptor, Ordinary);
    QCOMPARE(descriptor.WordsText(), QStringLiteral("0007 BABC 0200 1D42"));
    QCOMPARE(descriptor.ImageSummary(),
             QStringLiteral("an application of 7 bytes, CRC BABC, for a data segment of 512 bytes (word 2)"));

    // Word 3 is what the write sends, the CRC of the six bytes before it, whatever the header says.
    const QByteArray wrongWord3 = QByteArray::fromHex("0007BABC02000000");
    QCOMPARE(DescriptorOfImage(ImageBytes(wrongWord3)), Ordinary);
}

void SegmentDescriptorTest::holdsMatchesOnLengthCrcAndWord2_data()
{
    QTest::addColumn<TSegmentDescriptor>("module");
    QTest::addColumn<bool>("holds");
    QTest::newRow("the same") << Ordinary << true;
    // 0007 BABC 0100: word 2 differs; the CRC of 00 07 BA BC 01 00 is 4811.
    QTest::newRow("other word 2") << TSegmentDescriptor{{0x0007, 0xBABC, 0x0100, 0x4811}} << false;
    QTest::newRow("other body CRC") << TSegmentDescriptor{{0x0007, 0xBABD, 0x0200, 0x0000}} << false;
    QTest::newRow("other length") << TSegmentDescriptor{{0x0008, 0xBABC, 0x0200, 0x0000}} << false;
    QTest::newRow("own CRC broken") << TSegmentDescriptor{{0x0007, 0xBABC, 0x0200, 0x1D43}} << false;
    QTest::newRow("blank") << TSegmentDescriptor{{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}} << false;
}

void SegmentDescriptorTest::holdsMatchesOnLengthCrcAndWord2()
{
    QFETCH(TSegmentDescriptor, module);
    QFETCH(bool, holds);
    QCOMPARE(module.Holds(Ordinary), holds);
}

QTEST_GUILESS_MAIN(SegmentDescriptorTest)
#include "tst_SegmentDescriptor.moc"
