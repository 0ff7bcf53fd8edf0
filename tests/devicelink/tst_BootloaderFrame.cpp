// The CRC, the command buffer and the frame transaction: the bytes that go out for a request,
// and which replies count as good.

#include "devicelink/CPPCommand.h"
#include "devicelink/Crc16.h"
#include "tests/devicelink/SimulatedLine.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

constexpr quint8 Disconnect = 0x51;   // a command answered with 2 reply bytes

} // namespace

// Lets a TFaultPlan travel through QVariant, as the data columns and QFETCH need.
Q_DECLARE_METATYPE(TFaultPlan)

class BootloaderFrameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void crcValues_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("crc");
        // With no bytes to work on, the CRC keeps its start value 0xFFFF.
        QTest::newRow("empty") << QByteArray() << 0xFFFF;
        QTest::newRow("check string") << QByteArray("123456789") << 0x29B1;
        QTest::newRow("one byte") << QByteArray("A") << 0xB915;
        // A zero byte still changes the CRC, from 0xFFFF to 0xE1F0, so a lost or added leading
        // zero is noticed.
        QTest::newRow("zero byte") << QByteArray(1, '\0') << 0xE1F0;
    }

    void crcValues()
    {
        QFETCH(QByteArray, block);
        QFETCH(int, crc);
        QCOMPARE(Crc16(block), quint16(crc));
        // The span overload has to agree with the QByteArray one on the same bytes.
        const auto *bytes = reinterpret_cast<const quint8 *>(block.constData());
        QCOMPARE(Crc16(std::span(bytes, size_t(block.size()))), quint16(crc));
    }

    // This is the property a receiver can use: run the CRC over a frame including its last two
    // bytes and expect 0. It holds for length 0 as well, where the block is just FF FF.
    void crcOfBlockFollowedByItsCrcIsZero()
    {
        // The fixed seed gives the same blocks on each run, so a failure can be repeated.
        QRandomGenerator random(2024);
        for (int length : {0, 1, 2, 7, 54, 1000}) {
            // The block starts with undefined content; the loop below fills each byte before the
            // CRC reads it.
            QByteArray block(length, Qt::Uninitialized);
            for (char &byte : block)
                byte = char(random.bounded(256));
            QCOMPARE(Crc16(WithCrc16(block)), quint16(0));
        }
    }

    // Each frame is length, code, data and CRC with the high byte first. In the last row 01 is the
    // length, 49 the code, 02 the data and 6C BA the CRC.
    void workedFrames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("Q") << 0x51 << QByteArray() << QByteArray::fromHex("005157DB");
        QTest::newRow("P") << 0x50 << QByteArray() << QByteArray::fromHex("005047FA");
        QTest::newRow("D") << 0x44 << QByteArray() << QByteArray::fromHex("0044154F");
        QTest::newRow("I 02") << 0x49 << QByteArray::fromHex("02") << QByteArray::fromHex("0149026CBA");
    }

    void workedFrames()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, frame);
        TSimulatedLine line;
        TCPPCommand command(&line.Port);
        command.SetBufferSize(100);
        for (int i = 0; i < data.size(); ++i)
            command.SetByte(i, quint8(data[i]));
        // The result is left unchecked because 2 reply bytes do not suit each code: code 0x50, for
        // one, is answered with 8. What counts here is the frame sent.
        command.Exchange(quint8(code), quint16(data.size()), 2);
        QCOMPARE(line.Sent, QByteArrayList{frame});
    }

    // The buffer has room for 100 bytes, so the refusal of 51 comes from the limit on a frame's
    // data and not from the buffer size.
    void dataLengthLimit()
    {
        TSimulatedLine line;
        TCPPCommand command(&line.Port);
        command.SetBufferSize(100);
        for (int i = 0; i < 51; ++i)
            command.SetByte(i, quint8(0xA0 + i));

        QVERIFY(!command.Exchange(0x57, 51, 2));
        QVERIFY(line.Sent.isEmpty());

        // The refused call left the stored bytes alone: the frame carries the first 50 of them, A0
        // to D1.
        command.Exchange(0x57, 50, 2);
        QCOMPARE(line.Sent.size(), 1);
        const QByteArray frame = line.Sent.first();
        QCOMPARE(frame.size(), 54);
        QCOMPARE(quint8(frame[0]), quint8(50));
        QCOMPARE(frame.mid(2, 50), QByteArray::fromHex(
            "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebfc0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1"));
        QCOMPARE(Crc16(frame), quint16(0));
    }

    // Which replies count as good. The module answers the Disconnect frame with "OK" + CRC.
    void replyAcceptance_data()
    {
        QTest::addColumn<TFaultPlan>("faults");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("good reply") << TFaultPlan{} << true;
        QTest::newRow("first byte corrupted") << TFaultPlan{.CorruptReplyTo = 0} << false;
        // The reply is 4 bytes, "OK" at 0 and 1 and the CRC at 2 and 3, so this row damages the
        // CRC while the data stays right.
        QTest::newRow("CRC byte corrupted") << TFaultPlan{.CorruptReplyTo = 0, .CorruptedByte = 3} << false;
        QTest::newRow("one byte short") << TFaultPlan{.ShortReplyTo = 0} << false;
        QTest::newRow("no reply") << TFaultPlan{.SilentFrom = 0} << false;
        QTest::newRow("junk after the reply") << TFaultPlan{.JunkAfterReplyTo = 0} << true;
    }

    void replyAcceptance()
    {
        QFETCH(TFaultPlan, faults);
        QFETCH(bool, accepted);
        TSimulatedLine line;
        line.Module.SetFaults(faults);
        TCPPCommand command(&line.Port);
        command.SetBufferSize(100);
        QCOMPARE(command.Exchange(Disconnect, 0, 2), accepted);
    }

    // Junk after a complete reply is never read as the start of the next one.
    void junkAfterReplyIsNotTheNextReply()
    {
        TSimulatedLine line;
        // Only the first reply is followed by junk. If it stayed queued, the second exchange would
        // take it for the start of its own reply.
        line.Module.SetFaults({.JunkAfterReplyTo = 0});
        TCPPCommand command(&line.Port);
        command.SetBufferSize(100);
        QVERIFY(command.Exchange(Disconnect, 0, 2));
        QVERIFY(command.Exchange(Disconnect, 0, 2));
        QCOMPARE(command.GetByte(0), quint8('O'));
    }

    // The reply lands where the request data was, so GetByte(0) is its first byte. The CRC stays
    // readable behind it: 8 data bytes and 2 CRC bytes make the 10 compared.
    void replyReplacesFrameInBuffer()
    {
        TSimulatedLine line;
        line.Module.SetMemory(0, {.Descriptor = {0x1234, 0x0010, 0x0200, 0xABCD}});
        TCPPCommand command(&line.Port);
        command.SetBufferSize(100);
        QVERIFY(command.Exchange(0x50, 0, 8));
        // fromHex skips the space inside the string, so this is still 8 bytes.
        const QByteArray reply = WithCrc16(QByteArray::fromHex("1234001002 00abcd"));
        for (int i = 0; i < reply.size(); ++i)
            QCOMPARE(command.GetByte(i), quint8(reply[i]));
    }

    void bufferSizing()
    {
        TCPPCommand command(nullptr);
        QVERIFY(command.Buffer.empty());
        command.SetBufferSize(10);
        // SetBufferSize takes the data size and adds 4 bytes for length, code and CRC.
        QCOMPARE(command.Buffer.size(), size_t(14));
        command.SetByte(3, 7);
        // Growing the buffer keeps what was stored and fills the new positions with 0.
        command.SetBufferSize(20);
        QCOMPARE(command.GetByte(3), quint8(7));
        QCOMPARE(command.GetByte(15), quint8(0));
        // 65537 is the longest reply, 65535 data bytes and a CRC, so the size must not be cut to
        // 16 bits.
        command.SetBufferSize(65537);
        QCOMPARE(command.Buffer.size(), size_t(65541));
    }

    // With 100 data bytes, positions 0 to 99 map to Buffer[2] to Buffer[101]. A write outside that
    // range is dropped and a read outside it gives 0.
    void outOfRangePositions()
    {
        TCPPCommand command(nullptr);
        command.SetBufferSize(100);
        const std::vector<quint8> before = command.Buffer;
        for (int position : {-1, -1000, 100, 101, 100000})
            command.SetByte(position, 0xEE);
        QCOMPARE(command.Buffer, before);

        command.SetByte(0, 0x11);
        command.SetByte(99, 0x99);
        QCOMPARE(command.Buffer[2], quint8(0x11));
        QCOMPARE(command.Buffer[101], quint8(0x99));
        QCOMPARE(command.GetByte(99), quint8(0x99));
        // Position 100 would map to this byte, so a missing upper check in GetByte would return
        // 0x55 instead of 0.
        command.Buffer[102] = 0x55;   // the CRC bytes sit past the data area
        for (int position : {-1, 100, 101, 100000})
            QCOMPARE(command.GetByte(position), quint8(0));
    }

    // A frame or reply that does not fit the buffer is refused before anything is sent.
    void bufferTooSmallIsRefused_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("dataLength");
        QTest::addColumn<int>("replyLength");
        // A capacity of -1 means SetBufferSize is not called at all. Even an exchange without data
        // or reply bytes is refused then, for length, code and CRC have no room.
        QTest::newRow("never sized") << -1 << 0 << 0;
        QTest::newRow("data does not fit") << 10 << 11 << 2;
        QTest::newRow("reply does not fit") << 10 << 0 << 11;
    }

    void bufferTooSmallIsRefused()
    {
        QFETCH(int, capacity);
        QFETCH(int, dataLength);
        QFETCH(int, replyLength);
        // The port is open and the module would answer, so the refusal has to come from the size
        // check.
        TSimulatedLine line;
        TCPPCommand command(&line.Port);
        if (capacity >= 0)
            command.SetBufferSize(capacity);
        QVERIFY(!command.Exchange(Disconnect, quint16(dataLength), quint16(replyLength)));
        QVERIFY(line.Sent.isEmpty());
    }

    // Covers a port that was closed and a command that has no port. Both must fail instead of
    // waiting or touching a null pointer.
    void noUsablePortFails()
    {
        TSimulatedLine line;
        line.Port.Disconnect();
        TCPPCommand closed(&line.Port);
        closed.SetBufferSize(100);
        QVERIFY(!closed.Exchange(Disconnect, 0, 2));
        // Asks the module itself, which would have recorded a frame that slipped past the closed
        // port.
        QVERIFY(line.Module.Frames().empty());

        TCPPCommand portless(nullptr);
        portless.SetBufferSize(100);
        QVERIFY(!portless.Exchange(Disconnect, 0, 2));
        QVERIFY(!portless.Execute());
    }
};

QTEST_GUILESS_MAIN(BootloaderFrameTest)
#include "tst_BootloaderFrame.moc"
