// Application images whose bytes were worked out by hand from the format (see the comments in
// fixtures/), so that the body-offset rule and the CRCs are checked against something the
// product's own image writer did not make. Each is checked by the image check and on the wire.

#include "devicelink/ApplicationImageFile.h"
#include "devicelink/CPPCommands.h"
#include "devicelink/ComPortProgrammator.h"
#include "devicelink/McuIndex.h"
#include "storage/KorvexFileConverter.h"
#include "tests/support/TestFiles.h"
#include "simulator/SimulatedModule.h"
#include "simulator/SimulatedPortDriver.h"

#include <QTest>

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

} // namespace

class HandComputedImagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void imageCheck_data();
    void imageCheck();
    void framesOnTheWire_data();
    void framesOnTheWire();
    void wrongBodyCrcSendsNothing();
};

void HandComputedImagesTest::imageCheck_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("problem");
    QTest::newRow("ordinary") << fixture("ordinary.xml") << true << 0xDE << QString();
    QTest::newRow("header sum 0: fallback offset") << fixture("fallback-offset.xml") << true << 0xA5 << QString();
    QTest::newRow("wrong body CRC") << fixture("wrong-body-crc.xml") << false << 0
                                    << QStringLiteral("the image body fails its CRC test");
}

void HandComputedImagesTest::imageCheck()
{
    QFETCH(QString, file);
    QFETCH(bool, sound);
    QFETCH(int, offset);
    QFETCH(QString, problem);
    TKorvexFileConverter converter;
    const TImageFileCheck check = CheckApplicationImageFile(converter, file);
    QCOMPARE(check.IsValid(), sound);
    if (sound)
        QCOMPARE(int(check.Offset), offset);
    else
        QVERIFY2(check.Problem.endsWith(problem), qPrintable(check.Problem));
}

// Whole frames as they must leave the host: LEN, CMD, data, CRC-16 of LEN..data (high byte
// first). Only the FlashInit frames carry random filler, so of them just the mode and offset
// bytes are fixed. After the write's own frames the descriptor is read back: LEN 00, CMD 50
// ("P"), and the CRC-16/CCITT-FALSE of 00 50, which is 47FA.
void HandComputedImagesTest::framesOnTheWire_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("descriptorFrame");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bodyFrame");
    QTest::newRow("ordinary") << fixture("ordinary.xml") << hex("0857 0007BABC02001D42 27C0") << 0xDE
                              << hex("0757 EEFE0E1E2E3E4E FAD3");
    QTest::newRow("header sum 0: fallback offset")
        << fixture("fallback-offset.xml") << hex("0857 0007BABC01984AA0 27C0") << 0xA5
        << hex("0757 B5C5D5E5F50515 4A9E");
}

void HandComputedImagesTest::framesOnTheWire()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, descriptorFrame);
    QFETCH(int, offset);
    QFETCH(QByteArray, bodyFrame);
    TSimulatedModule module;
    TComPortProgrammator programmator(std::make_unique<TSimulatedPortDriver>(module));
    CurrentMcuIndex.Index = 0;
    QVERIFY(programmator.OpenPort(1));
    QVERIFY(programmator.Connect(1));
    module.ClearFrames();

    QVERIFY(programmator.WriteApplication(file));

    const std::vector<TReceivedFrame> frames = module.Frames();
    QCOMPARE(frames.size(), size_t(5));
    QCOMPARE(frames[0].Code, quint8('F'));
    QCOMPARE(int(frames[0].Data[TCPPCommandFlashInit::ModePosition]), 0);
    QCOMPARE(int(frames[0].Data[TCPPCommandFlashInit::OffsetPosition]), 0);
    QCOMPARE(frames[1].Raw, descriptorFrame);
    QCOMPARE(frames[2].Code, quint8('F'));
    QCOMPARE(int(frames[2].Data[TCPPCommandFlashInit::ModePosition]), 2);
    QCOMPARE(int(quint8(frames[2].Data[TCPPCommandFlashInit::OffsetPosition])), offset);
    QCOMPARE(frames[3].Raw, bodyFrame);
    QCOMPARE(frames[4].Raw, hex("0050 47FA"));
}

void HandComputedImagesTest::wrongBodyCrcSendsNothing()
{
    TSimulatedModule module;
    TComPortProgrammator programmator(std::make_unique<TSimulatedPortDriver>(module));
    QVERIFY(programmator.OpenPort(1));
    QVERIFY(programmator.Connect(1));
    module.ClearFrames();

    QVERIFY(!programmator.WriteApplication(fixture("wrong-body-crc.xml")));
    QCOMPARE(module.FrameCount(), 0);
}

QTEST_GUILESS_MAIN(HandComputedImagesTest)
#include "tst_HandComputedImages.moc"
