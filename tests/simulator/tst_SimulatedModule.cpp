// The simulated module itself: the test double every device-link test trusts, so its frame
// reading, its memory and its faults are checked here on raw bytes.

#include "devicelink/Crc16.h"
#include "simulator/SimulatedModule.h"

#include <QTest>

namespace {

// Feeds hand-built request bytes to the simulated module's Receive and checks both the reply and
// the record kept of the frames. The helpers build requests with a length byte and a CRC, and
// expected replies with a CRC alone. Receive takes raw chunks, so a test may split a frame or join
// several in one call. The selected module decides where later reads and writes go, and a flash
// write needs an 'F' frame before it. Faults name frames by a number counted from 0.
QByteArray Frame(char code, const QByteArray &data = {})
{
    // The CRC covers length and code as well as data, so it is taken once all three are in place.
    // An empty 'Q' request is 4 bytes: 00, 51 and the two CRC bytes.
    QByteArray frame = char(data.size()) + QByteArray(1, code) + data;
    const quint16 crc = Crc16(frame);
    return frame + char(crc >> 8) + char(crc & 0xFF);
}

QByteArray Reply(const QByteArray &bytes)
{
    // A reply carries no length byte, so OK is 4 bytes: two letters, then the CRC, high byte
    // first.
    const quint16 crc = Crc16(bytes);
    return bytes + char(crc >> 8) + char(crc & 0xFF);
}

QByteArray FlashInit(quint8 mode, quint8 offset = 0)
{
    // Byte 5 is the mode (0 descriptor, 1 data segment, 2 application) and byte 7 the application
    // offset; the rest is filler.
    QByteArray data(50, '\x3C');
    data[5] = char(mode);
    data[7] = char(offset);
    return Frame('F', data);
}

QByteArray Connect(quint8 index)
{
    QByteArray data;
    // The bytes count up from the index: Connect(3) carries 3, 4 and so on up to 52.
    for (int i = 0; i < 50; ++i)
        data.append(char(quint8(i + index)));
    return Frame('C', data);
}

const QByteArray Ok = Reply("OK");

} // namespace

class SimulatedModuleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void framesAcrossChunksAndWithinOne()
    {
        TSimulatedModule module;
        const QByteArray both = Frame('Q') + Frame('I', "\x01");
        // Three of the first frame's 4 bytes: its low CRC byte is still due, so no reply may come
        // yet.
        QCOMPARE(module.Receive(both.left(3)), QByteArray());
        QVERIFY(module.HasPartialFrame());
        // This chunk ends the first frame and holds the whole second one, so one call returns both
        // replies.
        QCOMPARE(module.Receive(both.mid(3)), Ok + Ok);
        QVERIFY(!module.HasPartialFrame());
        const auto frames = module.Frames();
        QCOMPARE(frames.size(), size_t(2));
        QCOMPARE(frames[1].Code, quint8('I'));
        QCOMPARE(frames[1].Data, QByteArray("\x01"));
        QVERIFY(frames[1].LengthValid && frames[1].CrcValid && frames[1].Answered);
        QCOMPARE(frames[1].ModuleIndex, 1);
    }

    // A real bootloader stays silent on a frame it cannot trust; the next good frame is answered.
    void badFramesGetNoReply()
    {
        TSimulatedModule module;
        QByteArray badCrc = Frame('Q');
        // Index 3 is the low CRC byte of a frame without data.
        badCrc[3] = char(badCrc[3] ^ 0x01);
        QCOMPARE(module.Receive(badCrc), QByteArray());
        QCOMPARE(module.Receive(QByteArray::fromHex("33510102")), QByteArray());   // LEN 51
        QCOMPARE(module.Receive(Frame('Z')), QByteArray());                       // unknown code
        QCOMPARE(module.Receive(Frame('Q')), Ok);

        const auto frames = module.Frames();
        QCOMPARE(frames.size(), size_t(4));
        QVERIFY(frames[0].LengthValid && !frames[0].CrcValid && !frames[0].Answered);
        QVERIFY(!frames[1].LengthValid && !frames[1].Answered);
        QCOMPARE(frames[1].Raw, QByteArray::fromHex("33510102"));
        QVERIFY(frames[2].CrcValid && !frames[2].Answered);
        QVERIFY(frames[3].Answered);
    }

    void abandonedPartialFrameIsRecorded()
    {
        TSimulatedModule module;
        // Only length and code arrive. Without the abandon, the next frame's first two bytes would
        // stand where this one's CRC belongs.
        module.Receive(Frame('Q').left(2));
        module.AbandonPartialFrame();
        QVERIFY(!module.HasPartialFrame());
        QCOMPARE(module.Receive(Frame('Q')), Ok);
        const auto frames = module.Frames();
        QCOMPARE(frames.size(), size_t(2));
        QVERIFY(!frames[0].LengthValid);
        QCOMPARE(frames[0].Raw, Frame('Q').left(2));
    }

    void connectAndSelectChooseTheModule()
    {
        TSimulatedModule module;
        QCOMPARE(module.Receive(Connect(3)), Reply(TSimulatedModule::ConnectReply));
        QCOMPARE(module.SelectedIndex(), 3);
        // Index 5 is refused by both ways of selecting, and 3 stays selected.
        QCOMPARE(module.Receive(Connect(5)), QByteArray());
        QCOMPARE(module.Receive(Frame('I', "\x05")), QByteArray());
        QCOMPARE(module.SelectedIndex(), 3);
        QCOMPARE(module.Receive(Frame('I', "\x01")), Ok);
        QCOMPARE(module.SelectedIndex(), 1);

        // With this off, Connect is still answered but the selection stays at 1.
        module.SetConnectSelectsModule(false);
        QCOMPARE(module.Receive(Connect(0)), Reply(TSimulatedModule::ConnectReply));
        QCOMPARE(module.SelectedIndex(), 1);
    }

    void readsAnswerFromTheSelectedModule()
    {
        TSimulatedModule module(16);
        QCOMPARE(module.Receive(Frame('D')), Reply(TSimulatedModule::DefaultDataSegment(0, 16)));
        module.Receive(Connect(2));
        QCOMPARE(module.Receive(Frame('D')), Reply(TSimulatedModule::DefaultDataSegment(2, 16)));
        // Were the two defaults equal, the checks above could not tell which module answered.
        QVERIFY(TSimulatedModule::DefaultDataSegment(2, 16) != TSimulatedModule::DefaultDataSegment(0, 16));
        const auto descriptor = module.Memory(2).Descriptor;
        QCOMPARE(descriptor[2], quint16(16));
        // A CRC run over a reply and its own CRC bytes gives 0, so the reply is checked without
        // spelling out its content.
        QCOMPARE(Crc16(module.Receive(Frame('P'))), quint16(0));
    }

    void writesLandInTheSelectedModule()
    {
        TSimulatedModule module(4);
        module.Receive(Connect(1));
        QCOMPARE(module.Receive(FlashInit(2, 0x21) + Frame('W', "abc") + Frame('W', "de")), Ok + Ok + Ok);
        QCOMPARE(module.Memory(1).Application, QByteArray("abcde"));
        QCOMPARE(module.Memory(1).ApplicationOffset, quint8(0x21));
        QCOMPARE(module.Memory(0).Application, QByteArray());

        // Data-segment writes start at offset 0; bytes past the end of the segment are dropped.
        module.Receive(FlashInit(1) + Frame('W', "xy") + Frame('W', "zwv"));
        // Five bytes meet a segment of 4: xy fills 0 and 1, zw fills 2 and 3, v is lost.
        QCOMPARE(module.Memory(1).DataSegment, QByteArray("xyzw"));

        // The descriptor sets the segment's size.
        module.Receive(FlashInit(0) + Frame('W', QByteArray::fromHex("0001000200060003")));
        // The 8 bytes are four words, high byte first. Word 2 asks for 6 bytes, so the segment
        // keeps xyzw and gains two FF bytes.
        QCOMPARE(module.Memory(1).Descriptor, (std::array<quint16, 4>{1, 2, 6, 3}));
        QCOMPARE(module.Memory(1).DataSegment, QByteArray("xyzw\xFF\xFF"));
    }

    void writesNeedAnAnnouncement()
    {
        TSimulatedModule module;
        QCOMPARE(module.Receive(Frame('W', "abc")), QByteArray());
        // A refused mode announces nothing, so the write after it gets no reply either.
        QCOMPARE(module.Receive(FlashInit(7)), QByteArray());
        QCOMPARE(module.Receive(Frame('W', "abc")), QByteArray());
        module.Receive(FlashInit(0));
        // A descriptor is 8 bytes; these 5 are refused.
        QCOMPARE(module.Receive(Frame('W', "short")), QByteArray());
    }

    void replyFaults()
    {
        TSimulatedModule module;
        // Frame 0 gets a damaged byte, frame 1 loses its last byte, frame 2 has junk behind it,
        // frame 3 is answered normally, and silence starts at 4.
        module.SetFaults({.SilentFrom = 4, .CorruptReplyTo = 0, .CorruptedByte = 1, .ShortReplyTo = 1,
                          .JunkAfterReplyTo = 2, .Junk = "junk"});
        QByteArray corrupted = Ok;
        corrupted[1] = char(~corrupted[1]);
        QCOMPARE(module.Receive(Frame('Q')), corrupted);
        QCOMPARE(module.Receive(Frame('Q')), Ok.left(3));
        QCOMPARE(module.Receive(Frame('Q')), Ok + "junk");
        QCOMPARE(module.Receive(Frame('Q')), Ok);
        QCOMPARE(module.Receive(Frame('Q')), QByteArray());
        QCOMPARE(module.Receive(Frame('I', "\x02")), QByteArray());
        QCOMPARE(module.SelectedIndex(), 0);   // a silenced module does not act either
        QCOMPARE(module.Frames().size(), size_t(6));

        // Clearing restarts the numbering, so the next frame is 0 again and meets the corruption
        // fault.
        module.ClearFrames();
        QCOMPARE(module.Receive(Frame('Q')), corrupted);
    }

    // A module serving for days keeps only its recent frames; the numbers the faults name go
    // on counting past what is kept, and a forgotten write still counts as a frame.
    void keepsOnlyRecentFrames()
    {
        TSimulatedModule module;
        module.KeepRecentFrames(3);
        module.SetFaults({.SilentFrom = 1500, .ForgetWritesFrom = 1000});
        module.Receive(FlashInit(2));
        // The 'F' frame is number 0, so these writes are 1 to 1499. Those from 1000 on are still
        // answered, only not stored.
        for (int frame = 1; frame < 1500; ++frame)
            QCOMPARE(module.Receive(Frame('W', "ab")), Ok);
        // Writes 1 to 999 were stored at 2 bytes each, 1998 in all.
        QCOMPARE(module.Memory(0).Application.size(), 2 * 999);
        QCOMPARE(module.Receive(Frame('Q')), QByteArray());
        QCOMPARE(module.FrameCount(), 1501);
        const auto kept = module.Frames();
        QCOMPARE(kept.size(), size_t(3));
        QCOMPARE(kept.front().Number, 1498);
        QCOMPARE(kept.back().Number, 1500);
        QCOMPARE(module.FramesFrom(1500).size(), size_t(1));
        QCOMPARE(module.FramesFrom(7).size(), size_t(3));   // the earlier ones are gone
    }

    // The frame that cuts the line is the first one lost; the transports see the cut.
    void lineCut()
    {
        TSimulatedModule module;
        module.SetFaults({.GoneFrom = 1});
        QCOMPARE(module.Receive(Frame('Q')), Ok);
        QVERIFY(!module.LineCut());
        // This is frame 1: it gets no reply and, as the last check shows, does not select module
        // 2.
        QCOMPARE(module.Receive(Frame('I', "\x02")), QByteArray());
        QVERIFY(module.LineCut());
        QCOMPARE(module.SelectedIndex(), 0);
    }
};

QTEST_GUILESS_MAIN(SimulatedModuleTest)
#include "tst_SimulatedModule.moc"
