// The eight bootloader commands against the simulated module: the frame each one sends and
// what it takes from the reply.

#include "devicelink/CPPCommands.h"
#include "devicelink/Crc16.h"
#include "devicelink/McuIndex.h"
#include "tests/devicelink/SimulatedLine.h"

#include <QTest>

namespace {

// Counts up from first, one per byte, and the quint8 cast makes it wrap: Ramp(250, 50) gives 250
// to 255 and then 0 to 43.
QByteArray Ramp(int first, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(quint8(first + i)));
    return bytes;
}

// Cuts the data out of a recorded frame. Byte 0 is the data length, byte 1 the command code, and
// the two CRC bytes come after the data, so 01 49 02 6C BA yields the single byte 02. The frame
// must not be empty, because byte 0 is read unchecked.
QByteArray DataOf(const QByteArray &frame)
{
    return frame.mid(2, quint8(frame[0]));
}

} // namespace

// Each test that needs a line builds its own TSimulatedLine, so module memory and recorded frames
// do not carry over. The held module index is shared by the whole process and has to be put back
// by cleanup.
class BootloaderCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row. Without it the index 250 of
    // the last connect row would still be held by the tests that follow.
    void cleanup() { CurrentMcuIndex.Index = 0; }

    // Only the low byte of the held index counts, and each data byte wraps at 256. The module
    // answers only indexes 0 to 4.
    void connectCarriesModuleIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("answered");
        // This row spells out its 50 bytes, so it checks the frame without relying on Ramp.
        QTest::newRow("main module") << 0 << QByteArray::fromHex(
            "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f3031") << true;
        QTest::newRow("ID #4") << 4 << Ramp(4, 50) << true;
        QTest::newRow("ID #2") << 2 << Ramp(2, 50) << true;
        QTest::newRow("low byte of 260") << 260 << Ramp(4, 50) << true;
        // The module has no index 250 and stays silent, yet the frame still goes out, so its data
        // can be checked even though Execute fails.
        QTest::newRow("wraps at 256") << 250 << Ramp(250, 50) << false;
    }

    void connectCarriesModuleIndex()
    {
        QFETCH(int, index);
        QFETCH(QByteArray, data);
        QFETCH(bool, answered);
        TSimulatedLine line;
        CurrentMcuIndex.Index = index;
        TCPPCommandConnect connect(&line.Port);
        QCOMPARE(connect.Execute(), answered);
        // A failing QCOMPARE leaves the function, so Sent[0] below is reached only when a frame
        // was recorded.
        QCOMPARE(line.Sent.size(), 1);
        QCOMPARE(quint8(line.Sent[0][1]), quint8(0x43));
        QCOMPARE(DataOf(line.Sent[0]), data);
        // Without an answer there is no selection to compare. For index 260 the module must have
        // taken 260 & 0xFF = 4.
        if (answered)
            QCOMPARE(line.Module.SelectedIndex(), index & 0xFF);
    }

    void selectAndDisconnectFrames()
    {
        TSimulatedLine line;
        TCPPCommandSelectMCUIndex select(&line.Port);
        QCOMPARE(select.Index, quint8(0));
        select.Index = 2;
        QVERIFY(select.Execute());
        QCOMPARE(line.Module.SelectedIndex(), 2);

        TCPPCommandDisconnect disconnect(&line.Port);
        QVERIFY(disconnect.Execute());
        // Sent was not cleared in between, so it holds both frames in order. The Select frame has
        // length 01, code 49, data 02; the Disconnect frame has length 00, so its CRC follows the
        // code directly.
        QCOMPARE(line.Sent, (QByteArrayList{QByteArray::fromHex("0149026CBA"), QByteArray::fromHex("005157DB")}));
    }

    void flashInitPlacesModeAndOffset()
    {
        TSimulatedLine line;
        TCPPCommandFlashInit init(&line.Port);
        QCOMPARE(init.Mode(), quint8(0));
        QCOMPARE(init.Offset, quint8(0));
        init.SetMode(2);
        init.Offset = 0xA7;
        // The same command runs twice with unchanged mode and offset, which leaves the filler as
        // the one part of the data that can differ between the two frames.
        QVERIFY(init.Execute());
        QVERIFY(init.Execute());

        QCOMPARE(line.Sent.size(), 2);
        const QByteArray first = DataOf(line.Sent[0]);
        const QByteArray second = DataOf(line.Sent[1]);
        QCOMPARE(first.size(), 50);
        QCOMPARE(quint8(line.Sent[0][1]), quint8(0x46));
        // Mode and offset have fixed places, data bytes 5 and 7, which the filler must not
        // overwrite.
        for (const QByteArray &data : {first, second}) {
            QCOMPARE(quint8(data[5]), quint8(2));
            QCOMPARE(quint8(data[7]), quint8(0xA7));
        }
        QVERIFY2(first != second, "the filler must vary between frames");
        // The last two bytes are the CRC, which covers the data, so it has to follow the new
        // filler.
        QVERIFY(line.Sent[0].right(2) != line.Sent[1].right(2));
        QCOMPARE(line.Module.Memory(0).ApplicationOffset, quint8(0xA7));
    }

    // Mode and offset are both 0 here, so a byte of 0xFF could come only from the filler. The
    // filler is random, hence the 50 rounds: 48 filler bytes in each make 2,400 samples.
    void fillerStaysBelow255()
    {
        TSimulatedLine line;
        TCPPCommandFlashInit init(&line.Port);
        init.Offset = 0;
        for (int round = 0; round < 50; ++round)
            init.Execute();
        for (const QByteArray &frame : line.Sent) {
            const QByteArray data = DataOf(frame);
            for (int i = 0; i < data.size(); ++i)
                QVERIFY(quint8(data[i]) != 0xFF);
        }
    }

    // No frame is sent, so the command needs no port. An unknown mode leaves the previous one in
    // place: after 1, setting 3 or 255 still reads back 1.
    void setModeIgnoresUnknownModes()
    {
        TCPPCommandFlashInit init(nullptr);
        init.SetMode(1);
        init.SetMode(3);
        QCOMPARE(init.Mode(), quint8(1));
        init.SetMode(255);
        QCOMPARE(init.Mode(), quint8(1));
        init.SetMode(2);
        QCOMPARE(init.Mode(), quint8(2));
        init.SetMode(0);
        QCOMPARE(init.Mode(), quint8(0));
    }

    // A frame is its data plus 4 bytes for length, code and CRC, so 1 gives 5 and 50 gives 54. A
    // frameSize of 0 stands for no frame at all.
    void flashWriteCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("frameSize");
        QTest::newRow("0: nothing sent") << 0 << false << 0;
        QTest::newRow("1") << 1 << true << 5;
        QTest::newRow("50") << 50 << true << 54;
        QTest::newRow("51: refused") << 51 << false << 0;
    }

    void flashWriteCount()
    {
        QFETCH(int, count);
        QFETCH(bool, accepted);
        QFETCH(int, frameSize);
        TSimulatedLine line;
        TCPPCommandFlashInit init(&line.Port);
        init.SetMode(TCPPCommandFlashInit::ModeApplication);
        QVERIFY(init.Execute());
        // Drops the FlashInit frame, so the count and Sent[0] below concern the write alone.
        line.Sent.clear();

        TCPPCommandFlashWrite write(&line.Port);
        // All 51 bytes are set in every row, so the refusal of 51 comes from Count and not from
        // missing data.
        for (int i = 0; i < 51; ++i)
            write.SetByte(i, quint8(0x80 + i));
        write.Count = quint8(count);
        QCOMPARE(write.Execute(), accepted);
        QCOMPARE(line.Sent.size(), frameSize ? 1 : 0);
        if (frameSize) {
            QCOMPARE(line.Sent[0].size(), frameSize);
            QCOMPARE(quint8(line.Sent[0][1]), quint8(0x57));
            QCOMPARE(line.Module.Memory(0).Application, Ramp(0x80, count));
        }
    }

    void readPSEGFillsInfo()
    {
        TSimulatedLine line;
        line.Module.SetMemory(0, {.Descriptor = {0x1234, 0x0010, 0x0200, 0xABCD}});
        TCPPCommandReadPSEG read(&line.Port);
        QVERIFY(read.Execute());
        QCOMPARE(line.Sent, QByteArrayList{QByteArray::fromHex("005047FA")});
        QCOMPARE(read.Info, (std::array<quint16, 4>{0x1234, 0x0010, 0x0200, 0xABCD}));
        // The named word is the third of the descriptor, 0x0200, which is 512 bytes.
        QCOMPARE(read.Info[TCPPCommandReadPSEG::DataSegmentSizeWord], quint16(512));
    }

    void failedReadPSEGKeepsInfo()
    {
        TSimulatedLine line;
        TCPPCommandReadPSEG read(&line.Port);
        // Values the module would not send, so a partly filled or cleared Info would show after
        // the corrupted reply.
        read.Info = {1, 2, 3, 4};
        line.Module.SetFaults({.CorruptReplyTo = 0});
        QVERIFY(!read.Execute());
        QCOMPARE(read.Info, (std::array<quint16, 4>{1, 2, 3, 4}));
    }

    void readDSEGSizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty segment: the CRC alone") << 0;
        QTest::newRow("512") << 512;
        QTest::newRow("largest") << 65535;
    }

    void readDSEGSizes()
    {
        QFETCH(int, size);
        TSimulatedLine line;
        const QByteArray content = TSimulatedModule::DefaultDataSegment(3, size);
        line.Module.SetDataSegment(0, content);
        TCPPCommandReadDSEG read(&line.Port);
        read.SetSize(quint16(size));
        QCOMPARE(read.Size(), quint16(size));
        QVERIFY(read.Buffer.size() >= size_t(size) + 4);
        QVERIFY(read.Execute());
        // The request is the same for every size: it carries no length, so the host has to know
        // the segment size beforehand and set it with SetSize.
        QCOMPARE(line.Sent, QByteArrayList{QByteArray::fromHex("0044154F")});
        QByteArray received;
        for (int i = 0; i < size; ++i)
            received.append(char(read.GetByte(i)));
        QCOMPARE(received, content);
    }

    void readDSEGFailures()
    {
        TSimulatedLine line;
        TCPPCommandReadDSEG unsized(&line.Port);
        QVERIFY(!unsized.Execute());
        QVERIFY(line.Sent.isEmpty());

        line.Module.SetDataSegment(0, QByteArray(100, 'x'));
        TCPPCommandReadDSEG tooLong(&line.Port);
        // The module sends 100 bytes and a CRC, 102 in all, while the command waits for 101 + 2 =
        // 103, so the reply counts as short.
        tooLong.SetSize(101);
        QVERIFY(!tooLong.Execute());
    }

    // Header[3] goes out as the CRC of the six bytes before it, whatever was stored there.
    void writePSEGSendsDescriptor()
    {
        TSimulatedLine line;
        TCPPCommandFlashInit init(&line.Port);
        TCPPCommandFlashWrite write(&line.Port);
        TCPPCommandWritePSEG descriptor(&line.Port);
        descriptor.FlashInit = &init;
        descriptor.FlashWrite = &write;
        // Mode 2 and offset 9 are set so that the zeros found in the sent FlashInit frame must
        // come from Execute itself.
        init.SetMode(2);
        init.Offset = 9;
        descriptor.Header = {0x0120, 0xBEEF, 0x0400, 0xDEAD};
        QVERIFY(descriptor.Execute());

        const quint16 check = Crc16(QByteArray::fromHex("0120BEEF0400"));
        QCOMPARE(descriptor.Header[3], check);
        QCOMPARE(line.Sent.size(), 2);
        const QByteArray initData = DataOf(line.Sent[0]);
        QCOMPARE(quint8(line.Sent[0][1]), quint8(0x46));
        QCOMPARE(quint8(initData[5]), quint8(0));
        QCOMPARE(quint8(initData[7]), quint8(0));
        QCOMPARE(quint8(line.Sent[1][1]), quint8(0x57));
        // Descriptor words travel high byte first: 0x0120 goes out as 01 20, and the check word
        // follows the same order.
        const QByteArray sentDescriptor = QByteArray::fromHex("0120BEEF0400") + char(check >> 8) + char(check & 0xFF);
        QCOMPARE(DataOf(line.Sent[1]), sentDescriptor);
        QCOMPARE(line.Module.Memory(0).Descriptor, (std::array<quint16, 4>{0x0120, 0xBEEF, 0x0400, check}));
    }

    void writePSEGStopsWhenFlashInitFails()
    {
        TSimulatedLine line;
        // Frames are counted from 0, so even the FlashInit gets no reply and the descriptor write
        // must not follow it.
        line.Module.SetFaults({.SilentFrom = 0});
        TCPPCommandFlashInit init(&line.Port);
        TCPPCommandFlashWrite write(&line.Port);
        TCPPCommandWritePSEG descriptor(&line.Port);
        descriptor.FlashInit = &init;
        descriptor.FlashWrite = &write;
        QVERIFY(!descriptor.Execute());
        QCOMPARE(line.Sent.size(), 1);

        // Without its FlashInit and FlashWrite commands bound, Execute fails and sends nothing, so
        // the count stays at 1.
        TCPPCommandWritePSEG unbound(&line.Port);
        QVERIFY(!unbound.Execute());
        QCOMPARE(line.Sent.size(), 1);
    }
};

// The test class carries Q_OBJECT and is defined in a source file, so its moc output has to be
// included after it.
QTEST_GUILESS_MAIN(BootloaderCommandsTest)
#include "tst_BootloaderCommands.moc"
