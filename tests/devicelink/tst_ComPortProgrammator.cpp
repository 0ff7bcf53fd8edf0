// Whole device operations against the simulated module, in-process: the frames on the wire,
// the image checks, progress, the state table, the data-segment files, and the read-back that
// follows every write.

#include "devicelink/ApplicationImage.h"
#include "devicelink/CPPCommands.h"
#include "devicelink/ComPortProgrammator.h"
#include "devicelink/Crc16.h"
#include "devicelink/McuIndex.h"
#include "platform/files/FileIo.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/SimulatedBench.h"
#include "tests/support/TestFiles.h"
#include "simulator/SimulatedModule.h"
#include "simulator/SimulatedPortDriver.h"
#include "simulator/SimulatedTraffic.h"

#include <QTemporaryDir>
#include <QTest>

// These types serve as data columns below, so QVariant has to be able to carry them.
Q_DECLARE_METATYPE(TFaultPlan)
Q_DECLARE_METATYPE(TFailureStep)
Q_DECLARE_METATYPE(TFailureCause)

namespace {

// Byte i is i * 7 + 3 (mod 256): 03, 0A, 11 and so on. As 7 is odd, no value returns within 256
// bytes, and frames 50 bytes apart start with different values, so a swapped, repeated or shifted
// frame shows in the comparison.
QByteArray plainBody(int size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        body[i] = char((i * 7 + 3) & 0xFF);
    return body;
}

// Reduces the received frames to their code letters in order of arrival, so a whole exchange can
// be compared with a short string such as "FWF" passed through codes().
QList<char> codesOf(const std::vector<TReceivedFrame> &frames)
{
    QList<char> codes;
    for (const TReceivedFrame &f : frames)
        codes << char(f.Code);
    return codes;
}

// Takes the letters up to the terminating zero, so an empty string gives an empty list.
QList<char> codes(const char *letters) { return QList<char>(letters, letters + qstrlen(letters)); }

// The frames as they must be the same from one run to the next: whole, except that of a
// FlashInit only the mode and the offset count (the rest is random filler).
QByteArrayList comparable(const std::vector<TReceivedFrame> &frames)
{
    // A FlashInit is cut to three bytes: code, mode and offset. Its Raw form could not be
    // compared, since new filler changes the CRC too. The other frames keep their CRC in the
    // comparison.
    QByteArrayList kept;
    for (const TReceivedFrame &f : frames) {
        if (f.Code == TCPPCommandFlashInit::Code)
            kept << QByteArray(1, char(f.Code)) + f.Data[TCPPCommandFlashInit::ModePosition]
                        + f.Data[TCPPCommandFlashInit::OffsetPosition];
        else
            kept << f.Raw;
    }
    return kept;
}

// Adds to the shared bench what these tests look at: the progress values and a folder of their
// own. The callbacks hold a pointer to the bench, so it must stay where it was built while the
// programmer is in use.
struct Bench : TSimulatedBench<TComPortProgrammator> {
    // The values of Progress in the order OnProgress told them; it stays empty once stopAfter has
    // replaced the callback.
    QList<int> notified;
    // The folder and the files in it are removed together with the bench.
    QTemporaryDir dir;

    // The write's own frames, as they always were: the read-back after them is tested apart.
    Bench()
    {
        programmator->OnProgress = [this](TProgrammator *p) { notified << p->Progress; };
        programmator->VerifyWrites = false;
        // The index is held for the whole process, so a new bench starts from module 0. A test
        // that wants another module sets the index after building the bench and before connecting.
        CurrentMcuIndex.Index = 0;
    }

    // Opens the port, connects and then forgets the Connect frame, so frame lists and the frame
    // numbers of a fault plan start at 0 with the test's own operation. A failing QVERIFY in here
    // marks the test as failed but returns only from this helper.
    void connect()
    {
        QVERIFY(programmator->OpenPort(3));
        QVERIFY(programmator->Connect(3));
        module.ClearFrames();
    }

    // Connected, with every write read back, to a module that fails as `faults` say.
    void connectReadingBack(const TFaultPlan &faults)
    {
        // The faults are set last. Set before connect(), a plan such as SilentFrom = 0 would hit
        // the Connect frame, and the numbers would no longer count from the operation under test.
        programmator->VerifyWrites = true;
        connect();
        module.SetFaults(faults);
    }

    // Builds the path only; the file need not exist, which the tests of missing files rely on.
    QString file(const QString &name) const { return dir.filePath(name); }

    // Asks the programmer to stop once `frames` frames of a transfer were accepted; at once when
    // negative.
    void stopAfter(int frames)
    {
        // Application writes report through OnProgress and data transfers through OnTransfer, so
        // the same counter is hung on both. Each callback has its own copy of the lambda, but both
        // raise the one accepted member.
        const auto count = [this, frames] {
            // The counter is raised before the comparison, so 1 stops after the first frame. A
            // number beyond the length of the transfer, such as 100 for 8 frames, never matches
            // and lets it run.
            if (++accepted == frames)
                programmator->RequestStop();
        };
        programmator->OnProgress = [count](TProgrammator *) { count(); };
        programmator->OnTransfer = [count](TProgrammator *, qint64, qint64) { count(); };
        if (frames < 0)
            programmator->RequestStop();
    }
    // Not reset by stopAfter, so a bench can count for one transfer only.
    int accepted = 0;

    // Header and body are passed separately, so a test can store a pair that does not belong
    // together. Images share the name app.xml unless another is given.
    QString imageFile(const QByteArray &header, const QByteArray &storedBody, const QString &name = "app.xml")
    {
        WriteImageFile(file(name), header, storedBody);
        return file(name);
    }

    QString imageFile(const TApplicationImage &image) { return imageFile(image.Header, image.StoredBody); }
};

// word 2 chosen so that the header bytes add up to 0 (mod 256): the fallback offset applies.
TApplicationImage imageWithZeroHeaderSum(const QByteArray &body)
{
    // Tries the values of word 2 in turn. The header's check word changes along with word 2, so
    // the sum is simply taken anew for each image. If no value fits, the result is an empty image,
    // which the caller has to test for.
    for (int word2 = 0; word2 <= 0xFFFF; ++word2) {
        TApplicationImage image = BuildApplicationImage(body, quint16(word2));
        int sum = 0;
        for (char b : image.Header)
            sum += quint8(b);
        if (sum % 256 == 0)
            return image;
    }
    return {};
}

} // namespace

// A slot whose name ends in _data supplies the rows for the slot of the same name without the
// ending. A new test runs only if it is declared here among the slots.
class ComPortProgrammatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writeApplicationPutsTheImageOnTheWire();
    void progressIsWholePercentAcknowledged_data();
    void progressIsWholePercentAcknowledged();
    void emptyBodySendsDescriptorAndAnnouncementOnly();
    void zeroHeaderSumUsesTheFallbackOffset();
    void unsoundImagesSendNothing_data();
    void unsoundImagesSendNothing();
    void failedLoadAfterAnEarlierWriteSendsNothing_data();
    void failedLoadAfterAnEarlierWriteSendsNothing();
    void moduleFallingSilentStopsTheBody();
    void silentModuleIsNotAwaitedTwice_data();
    void silentModuleIsNotAwaitedTwice();
    void portAndConnectionStates();
    void openPortUsesTheDeviceNamespaceName();
    void openFailureLeavesThePortClosed();
    void exchangeFailuresSayWhere_data();
    void exchangeFailuresSayWhere();
    void refusalsSayWhy();
    void successLeavesNoFailure();
    void dataTransfersReportProgress();
    void selectMcuIndexSequences();
    void connectCarriesTheChosenModule();
    void readDataWritesTheSegmentFile();
    void readDataOfAnEmptySegment();
    void failedReadLeavesTheFileAlone();
    void unwritableDataFileRaises();
    void writeDataSendsTheFileWhole();
    void writeDataOfAnEmptyFile();
    void dataLargerThanTheSegmentIsRefused_data();
    void dataLargerThanTheSegmentIsRefused();
    void unreadableDataFileRaisesBeforeSending();
    void refusedDataFrameFailsTheWrite();
    void verifiedWriteIsTheWriteThenTheReadBack_data();
    void verifiedWriteIsTheWriteThenTheReadBack();
    void readBackSaysWhereTheModuleDiffers_data();
    void readBackSaysWhereTheModuleDiffers();
    void readSegmentDescriptorSaysWhatTheModuleHolds();
    void imageInMemoryIsWrittenAsItsFile();
    void stopRequestEndsBeforeTheNextFrame_data();
    void stopRequestEndsBeforeTheNextFrame();
    void failureSaysWhatTheModuleWasLeftWith_data();
    void failureSaysWhatTheModuleWasLeftWith();
};

// The descriptor goes first, as a FlashInit and one FlashWrite, then a second FlashInit announces
// the body, and the 120 bytes follow in frames of 50, 50 and 20. That makes F W F W W W.
void ComPortProgrammatorTest::writeApplicationPutsTheImageOnTheWire()
{
    Bench bench;
    bench.connect();
    const TApplicationImage image = BuildApplicationImage(plainBody(120), 0x0200);
    QVERIFY(bench.programmator->WriteApplication(bench.imageFile(image)));

    const auto frames = bench.module.Frames();
    QCOMPARE(codesOf(frames), codes("FWFWWW"));
    // The descriptor is announced with mode 0 and offset 0; the body further down uses mode 2 and
    // an offset worked out from the header.
    QCOMPARE(frames[0].Data[TCPPCommandFlashInit::ModePosition], char(0));
    QCOMPARE(frames[0].Data[TCPPCommandFlashInit::OffsetPosition], char(0));
    QCOMPARE(frames[1].Data, image.Header);
    // ImageBodyOffset reads the 8 header bytes as unsigned, hence the cast. The offset is computed
    // from the image here, so the test does not depend on a fixed number.
    const quint8 offset = ImageBodyOffset({reinterpret_cast<const quint8 *>(image.Header.data()), 8});
    QCOMPARE(frames[2].Data[TCPPCommandFlashInit::ModePosition], char(2));
    QCOMPARE(quint8(frames[2].Data[TCPPCommandFlashInit::OffsetPosition]), offset);
    QCOMPARE(frames[3].Data.size(), 50);
    QCOMPARE(frames[4].Data.size(), 50);
    QCOMPARE(frames[5].Data.size(), 20);

    const TModuleMemory memory = bench.module.Memory(0);
    QCOMPARE(memory.Application, image.StoredBody);   // sent as stored, never the plain form
    QCOMPARE(memory.ApplicationOffset, offset);
    // The second argument of BuildApplicationImage ends up as word 2 of the descriptor the module
    // holds.
    QCOMPARE(memory.Descriptor[2], quint16(0x0200));
    // 50 of 120 bytes is 41.67 % and 100 of 120 is 83.33 %, both rounded down, and the last frame
    // completes 100.
    QCOMPARE(bench.notified, QList<int>({41, 83, 100}));
    QVERIFY(bench.programmator->Connected);
}

// One value a frame: the whole percent of the body acknowledged, rounded down, so 100 comes with
// the last byte and never before.
void ComPortProgrammatorTest::progressIsWholePercentAcknowledged_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("progress");   // the first values told
    // Each frame adds 50 of 400 bytes, 12.5 %, so every second value loses its half: 12.5 becomes
    // 12 and 37.5 becomes 37.
    QTest::newRow("400 bytes") << 400 << QList<int>({12, 25, 37, 50, 62, 75, 87, 100});
    QTest::newRow("one frame") << 50 << QList<int>({100});
    // 50 of 51 bytes is 98.04 %, told as 98; the one byte left needs a frame of its own.
    QTest::newRow("one byte over") << 51 << QList<int>({98, 100});
    // 10,000 of 10,001 bytes is 99.99 %: still short of the end.
    QTest::newRow("a last frame of one byte") << 10001 << QList<int>({0, 0, 1, 1, 2});
}

void ComPortProgrammatorTest::progressIsWholePercentAcknowledged()
{
    QFETCH(int, size);
    QFETCH(QList<int>, progress);
    Bench bench;
    bench.connect();
    QVERIFY(bench.programmator->WriteApplication(bench.imageFile(BuildApplicationImage(plainBody(size), 0))));
    // A row may list just the beginning of a long transfer, so only that many values are compared.
    QCOMPARE(bench.notified.mid(0, progress.size()), progress);
    // The number of frames is the size divided by 50, rounded up: 51 bytes give (51 + 49) / 50 =
    // 2, and 10001 bytes give 201.
    QCOMPARE(bench.notified.size(), (size + TCPPCommand::MaxDataLength - 1) / TCPPCommand::MaxDataLength);
    // The first 100 has to be the last value told, so the end is neither announced early nor told
    // twice.
    QCOMPARE(bench.notified.indexOf(100), bench.notified.size() - 1);
    QCOMPARE(bench.programmator->Progress, 100);
}

void ComPortProgrammatorTest::emptyBodySendsDescriptorAndAnnouncementOnly()
{
    Bench bench;
    bench.connect();
    // A leftover value from an earlier write. The 0 expected below shows that a write resets
    // Progress even when it has no body frame to report.
    bench.programmator->Progress = 77;
    const TApplicationImage image = BuildApplicationImage({}, 0);
    // The header starts with the body length 0000 and then the CRC of no bytes, FFFF.
    QCOMPARE(image.Header.left(4), QByteArray::fromHex("0000FFFF"));
    QVERIFY(bench.programmator->WriteApplication(bench.imageFile(image)));
    // Descriptor and announcement still go out, F W F, but with no body there is neither a third
    // write frame nor a progress value.
    QCOMPARE(codesOf(bench.module.Frames()), codes("FWF"));
    QCOMPARE(bench.programmator->Progress, 0);
    QVERIFY(bench.notified.isEmpty());
}

void ComPortProgrammatorTest::zeroHeaderSumUsesTheFallbackOffset()
{
    Bench bench;
    bench.connect();
    const TApplicationImage image = imageWithZeroHeaderSum(plainBody(60));
    // Fails here if the search found no fitting header, since an empty image would make the rest
    // meaningless.
    QVERIFY(!image.Header.isEmpty());
    QVERIFY(bench.programmator->WriteApplication(bench.imageFile(image)));
    const auto frames = bench.module.Frames();
    // Frame 2 is the FlashInit that announces the body. The one before the descriptor has offset 0
    // and tells nothing about the fallback.
    QCOMPARE(quint8(frames[2].Data[TCPPCommandFlashInit::OffsetPosition]), ImageFallbackOffset);
    QCOMPARE(bench.module.Memory(0).Application, image.StoredBody);
}

void ComPortProgrammatorTest::unsoundImagesSendNothing_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("storedBody");
    QTest::addColumn<bool>("connected");

    // One sound image serves all rows, each of which spoils a single thing, so a row can be
    // refused for that reason only.
    const TApplicationImage sound = BuildApplicationImage(plainBody(100), 7);
    QByteArray badHeaderCrc = sound.Header;
    // Changes one bit in the last header byte, which belongs to the header's own CRC word.
    badHeaderCrc[7] = char(badHeaderCrc[7] ^ 0x01);
    QByteArray badBody = sound.StoredBody;
    // The length stays the same, so the body's CRC is the one check that can notice the change.
    badBody[40] = char(badBody[40] + 1);

    QTest::newRow("header CRC wrong") << badHeaderCrc << sound.StoredBody << true;
    QTest::newRow("body one byte longer") << sound.Header << sound.StoredBody + "x" << true;
    QTest::newRow("body CRC wrong") << sound.Header << badBody << true;
    // The header must be exactly 8 bytes: this row is one short, the next one two too long, and
    // the first 8 bytes there are sound.
    QTest::newRow("header of 7 bytes") << sound.Header.left(7) << sound.StoredBody << true;
    QTest::newRow("header of 10 bytes") << sound.Header + "ab" << sound.StoredBody << true;
    // Nothing is wrong with this image. The write is refused because the port is open but no
    // Connect was made.
    QTest::newRow("sound image, not connected") << sound.Header << sound.StoredBody << false;
}

void ComPortProgrammatorTest::unsoundImagesSendNothing()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, storedBody);
    QFETCH(bool, connected);
    Bench bench;
    if (connected)
        bench.connect();
    else
        QVERIFY(bench.programmator->OpenPort(1));
    QVERIFY(!bench.programmator->WriteApplication(bench.imageFile(header, storedBody)));
    // Holds for both ways in: bench.connect() forgot its Connect frame, and the other way never
    // sent one.
    QCOMPARE(bench.module.FrameCount(), 0);
}

// A file that cannot be loaded leaves the earlier image's header in the converter. After an
// image with an empty body that header even matches the empty body a failed load leaves, so
// only the load's own result can stop the write.
void ComPortProgrammatorTest::failedLoadAfterAnEarlierWriteSendsNothing_data()
{
    QTest::addColumn<int>("earlierBody");
    QTest::newRow("earlier body of 80 bytes") << 80;
    QTest::newRow("earlier empty body") << 0;
}

void ComPortProgrammatorTest::failedLoadAfterAnEarlierWriteSendsNothing()
{
    QFETCH(int, earlierBody);
    Bench bench;
    bench.connect();
    // The first attempt is made while the converter holds no header at all; the ones after line up
    // behind a successful write.
    QVERIFY(!bench.programmator->WriteApplication(bench.file("never-there.xml")));   // no header yet
    QVERIFY(bench.programmator->WriteApplication(bench.imageFile(BuildApplicationImage(plainBody(earlierBody), 1))));
    // Forgets the successful write, so the zero at the end covers all the failed loads that
    // follow.
    bench.module.ClearFrames();
    QVERIFY(!bench.programmator->WriteApplication(bench.file("never-there.xml")));
    // Well-formed XML, but made for another application.
    ReplaceFileContent(bench.file("garbage.xml"), "<config Application=\"Other\"/>");
    QVERIFY(!bench.programmator->WriteApplication(bench.file("garbage.xml")));
    // Breaks off inside Profile, so the XML is not well formed.
    ReplaceFileContent(bench.file("damaged.xml"), "<config Application=\"TarselKorvex\" Version=\"1\"><Profile>");
    QVERIFY(!bench.programmator->WriteApplication(bench.file("damaged.xml")));
    // The code text contains G, which is no hexadecimal digit, while the profile around it is
    // complete.
    ReplaceFileContent(bench.file("badhex.xml"),
                       "<config Application=\"TarselKorvex\" Version=\"1\"><FirmwareList><Item><Code>0G</Code></Item>"
                       "</FirmwareList><Profile>0000FFFF00001D0F</Profile></config>");
    QVERIFY(!bench.programmator->WriteApplication(bench.file("badhex.xml")));
    QCOMPARE(bench.module.FrameCount(), 0);
}

void ComPortProgrammatorTest::moduleFallingSilentStopsTheBody()
{
    Bench bench;
    bench.connect();
    // F, W (descriptor), F, then body frames 3, 4, 5...: the third body frame gets no answer.
    bench.module.SetFaults({.SilentFrom = 5});
    QVERIFY(!bench.programmator->WriteApplication(bench.imageFile(BuildApplicationImage(plainBody(400), 0))));
    // The two body frames that were answered make 50 and 100 of 400 bytes, 12 and 25 %. The third,
    // unanswered, adds no value.
    QCOMPARE(bench.notified, QList<int>({12, 25}));
    QCOMPARE(bench.programmator->Progress, 25);
    // F, W, F and three body frames. The unanswered one was received by the module and is counted
    // too.
    QCOMPARE(bench.module.FrameCount(), 6);   // nothing after the unanswered frame
    QVERIFY(bench.programmator->Connected);   // the flags stay; the user disconnects
}

// After a whole time-out of silence the Disconnect frame still goes out, but nobody waits
// for its reply; any other failure, or none, leaves the reply awaited as usual.
void ComPortProgrammatorTest::silentModuleIsNotAwaitedTwice_data()
{
    QTest::addColumn<TFaultPlan>("faults");
    QTest::addColumn<QStringList>("disconnectTraffic");
    // The plans strike frame 2, the first data frame, behind the descriptor read and the
    // FlashInit. A corrupt reply shows that the module is still talking, so its reply to
    // Disconnect is awaited.
    QTest::newRow("module fell silent") << TFaultPlan{.SilentFrom = 2} << QStringList({"sent"});
    QTest::newRow("reply corrupt") << TFaultPlan{.CorruptReplyTo = 2} << QStringList({"sent", "received"});
    QTest::newRow("no failure") << TFaultPlan{} << QStringList({"sent", "received"});
}

void ComPortProgrammatorTest::silentModuleIsNotAwaitedTwice()
{
    QFETCH(TFaultPlan, faults);
    Bench bench;
    bench.connect();
    bench.module.SetFaults(faults);
    ReplaceFileContent(bench.file("in.bin"), plainBody(130));
    bench.programmator->WriteData(bench.file("in.bin"));   // C was frame 0: F is 1, W 2
    QStringList traffic;
    // Set only after the write, so the list holds the traffic of the Disconnect alone.
    bench.port->OnTrace = [&traffic](TCommPortDriver::Direction direction, const QByteArray &) {
        traffic << (direction == TCommPortDriver::Direction::Sent ? "sent" : "received");
    };
    QVERIFY(bench.programmator->Disconnect());
    // The callback refers to the local traffic list, which is destroyed before the bench, so it is
    // taken off while both still exist.
    bench.port->OnTrace = nullptr;
    // A reply may be traced in several pieces; what matters is whether anything was received.
    traffic.removeDuplicates();
    QTEST(traffic, "disconnectTraffic");
    // The Disconnect frame has reached the module in each row, even if nobody waited for the
    // reply.
    QCOMPARE(codesOf(bench.module.Frames()).last(), 'Q');
    QVERIFY(!bench.programmator->IsConnected());
}

void ComPortProgrammatorTest::portAndConnectionStates()
{
    Bench bench;
    TComPortProgrammator &p = *bench.programmator;
    // Port closed: everything but OpenPort refuses and changes nothing.
    QVERIFY(!p.Connect(1));
    QVERIFY(!p.SelectMcuIndex(1, 2));
    QVERIFY(!p.Disconnect());
    // Closing a port that is not open counts as a failure, in contrast to Disconnect on an open
    // port without a session, which succeeds further down.
    QVERIFY(!p.ClosePort());
    QVERIFY(!p.IsPortOpened());
    QVERIFY(!p.ReadData(bench.file("d.bin")));
    QVERIFY(!p.WriteData(bench.file("d.bin")));
    QCOMPARE(bench.module.FrameCount(), 0);

    QVERIFY(p.OpenPort(1));
    QVERIFY(!p.OpenPort(2));
    QVERIFY(p.IsPortOpened());
    QVERIFY(p.Disconnect());   // not connected: nothing sent
    QCOMPARE(bench.module.FrameCount(), 0);

    QVERIFY(p.Connect(1));
    // A second Connect succeeds without a frame, so callers may ask for a connection without
    // checking the state first.
    QVERIFY(p.Connect(1));     // connected: nothing sent
    QCOMPARE(codesOf(bench.module.Frames()), codes("C"));

    // The frames were not cleared, so C is frame 0 and the plan strikes the Disconnect frame,
    // number 1.
    bench.module.SetFaults({.SilentFrom = 1});
    QVERIFY(p.Disconnect());   // the frame fails, the session is over all the same
    QVERIFY(!p.IsConnected());
    QCOMPARE(codesOf(bench.module.Frames()), codes("CQ"));

    bench.module.SetFaults({});
    // Starts the frame count at 0 again, so that the plan below strikes the next Connect frame.
    bench.module.ClearFrames();
    bench.module.SetFaults({.SilentFrom = 0});
    QVERIFY(!p.Connect(1));
    QVERIFY(!p.IsConnected());
    bench.module.SetFaults({});
    // The failed attempt left nothing behind that would keep a later Connect from working.
    QVERIFY(p.Connect(1));

    // ClosePort does not touch the session flag. A caller that skips Disconnect sees IsConnected()
    // still true on a closed port.
    QVERIFY(p.ClosePort());    // callers disconnect first; the flag is left as it was
    QVERIFY(!p.IsPortOpened());
    QVERIFY(p.IsConnected());
}

void ComPortProgrammatorTest::openPortUsesTheDeviceNamespaceName()
{
    Bench bench;
    QVERIFY(bench.programmator->OpenPort(12));
    QCOMPARE(bench.programmator->PortDriver->PortName(), QStringLiteral("\\\\.\\COM12"));
    // A refused second open must leave the open port as it is, both its name and its connection.
    QVERIFY(!bench.programmator->OpenPort(3));
    QCOMPARE(bench.programmator->PortDriver->PortName(), QStringLiteral("\\\\.\\COM12"));
    QVERIFY(bench.programmator->PortDriver->Connected());
}

void ComPortProgrammatorTest::openFailureLeavesThePortClosed()
{
    Bench bench;
    // The simulated driver refuses to open and gives this reason. The programmer has to turn Busy
    // into PortBusy and pass the driver's text on unchanged.
    bench.port->OpenFailure = TPortError::Busy;
    bench.port->OpenFailureText = QStringLiteral("COM4 (/dev/ttyS3) is busy: another program holds it");
    QVERIFY(!bench.programmator->OpenPort(4));
    QVERIFY(!bench.programmator->IsPortOpened());
    const TDeviceFailure &failure = bench.programmator->LastFailure;
    QCOMPARE(failure.Step, TFailureStep::OpenPort);
    QCOMPARE(failure.Cause, TFailureCause::PortBusy);
    QCOMPARE(failure.Text, bench.port->OpenFailureText);
}

void ComPortProgrammatorTest::selectMcuIndexSequences()
{
    Bench bench;
    TComPortProgrammator &p = *bench.programmator;
    QVERIFY(p.OpenPort(1));
    // Without a session the sequence is Connect, Select, Connect: the first opens the session for
    // the Select frame, and the second follows the choice of the new module.
    QVERIFY(p.SelectMcuIndex(1, 3));
    auto frames = bench.module.Frames();
    QCOMPARE(codesOf(frames), codes("CIC"));
    // The Select frame carries the index as its single data byte.
    QCOMPARE(frames[1].Data, QByteArray(1, char(3)));
    QVERIFY(p.IsConnected());

    bench.module.ClearFrames();
    QVERIFY(p.SelectMcuIndex(1, 2));   // already connected: no first Connect frame
    QCOMPARE(codesOf(bench.module.Frames()), codes("IC"));

    bench.module.ClearFrames();
    // The session exists already, so Select is frame 0 and the Connect after it frame 1. Once that
    // one fails, the programmer must no longer count as connected.
    bench.module.SetFaults({.SilentFrom = 1});
    QVERIFY(!p.SelectMcuIndex(1, 4));  // the second Connect fails
    QVERIFY(!p.IsConnected());
}

void ComPortProgrammatorTest::connectCarriesTheChosenModule()
{
    Bench bench;
    // Set after the bench, whose constructor puts the index back to 0.
    CurrentMcuIndex.Index = 4;
    QVERIFY(bench.programmator->OpenPort(1));
    QVERIFY(bench.programmator->Connect(1));
    // Put back before the checks, because a failing QCOMPARE leaves the function at once.
    CurrentMcuIndex.Index = 0;
    const QByteArray data = bench.module.Frames().at(0).Data;
    QCOMPARE(data.size(), 50);
    QCOMPARE(quint8(data[0]), quint8(4));
    // The data counts up from the index, so the last of its 50 bytes is 4 + 49 = 53, or 0x35.
    QCOMPARE(quint8(data[49]), quint8(0x35));
    QCOMPARE(bench.module.SelectedIndex(), 4);
}

void ComPortProgrammatorTest::readDataWritesTheSegmentFile()
{
    Bench bench;
    // Connect picks the module by this index, so the read below must return module 2's segment and
    // not module 0's.
    CurrentMcuIndex.Index = 2;
    bench.connect();
    const QByteArray segment = TSimulatedModule::DefaultDataSegment(2, 300);
    bench.module.SetDataSegment(2, segment);
    // The file exists already with other content, none of which may remain after the read.
    ReplaceFileContent(bench.file("data.bin"), "previous content");
    QVERIFY(bench.programmator->ReadData(bench.file("data.bin")));
    QCOMPARE(ReadWholeFile(bench.file("data.bin")), segment);
    // P comes first, because the descriptor holds the segment size and the D request itself
    // carries none.
    QCOMPARE(codesOf(bench.module.Frames()), codes("PD"));
    QVERIFY(bench.notified.isEmpty());
}

// An empty segment is a successful read: the file is created with a size of 0 instead of being
// left out.
void ComPortProgrammatorTest::readDataOfAnEmptySegment()
{
    Bench bench;
    bench.connect();
    bench.module.SetDataSegment(0, {});
    QVERIFY(bench.programmator->ReadData(bench.file("empty.bin")));
    QVERIFY(QFileInfo::exists(bench.file("empty.bin")));
    QCOMPARE(QFileInfo(bench.file("empty.bin")).size(), 0);
}

void ComPortProgrammatorTest::failedReadLeavesTheFileAlone()
{
    Bench bench;
    bench.connect();
    ReplaceFileContent(bench.file("keep.bin"), "user's data");
    // P is frame 0 and D frame 1, so the descriptor arrives intact and the segment reply fails its
    // CRC. The user's file may be replaced only after that check.
    bench.module.SetFaults({.CorruptReplyTo = 1, .CorruptedByte = 3});   // the D reply
    QVERIFY(!bench.programmator->ReadData(bench.file("keep.bin")));
    QCOMPARE(ReadWholeFile(bench.file("keep.bin")), QByteArray("user's data"));

    // The cleared count makes P frame 0 again. With no descriptor the size is unknown, so no D
    // request follows and no file appears.
    bench.module.ClearFrames();
    bench.module.SetFaults({.SilentFrom = 0});   // the P exchange
    QVERIFY(!bench.programmator->ReadData(bench.file("never.bin")));
    QVERIFY(!QFileInfo::exists(bench.file("never.bin")));
    QCOMPARE(codesOf(bench.module.Frames()), codes("P"));
}

void ComPortProgrammatorTest::unwritableDataFileRaises()
{
    Bench bench;
    bench.connect();
    // A file that cannot be written raises EInOutError instead of returning false. Should ReadData
    // return normally, QFAIL catches it.
    try {
        bench.programmator->ReadData(bench.file("no-such-folder/data.bin"));
        QFAIL("an unwritable data file must raise");
    } catch (const EInOutError &e) {
        QVERIFY(!e.SystemMessage.isEmpty());
    }
    // A file error concerns the disk and not the module, so the session stays open.
    QVERIFY(bench.programmator->IsConnected());
}

void ComPortProgrammatorTest::writeDataSendsTheFileWhole()
{
    Bench bench;
    CurrentMcuIndex.Index = 1;
    bench.connect();
    const QByteArray content = plainBody(130);
    ReplaceFileContent(bench.file("in.bin"), content);
    QVERIFY(bench.programmator->WriteData(bench.file("in.bin")));
    const auto frames = bench.module.Frames();
    // The segment descriptor first, to learn how much the segment takes.
    QCOMPARE(codesOf(frames), codes("PFWWW"));
    // Data goes out with mode 1 and offset 0, unlike an application body with its mode 2 and an
    // offset from the header.
    QCOMPARE(frames[1].Data[TCPPCommandFlashInit::ModePosition], char(1));
    QCOMPARE(frames[1].Data[TCPPCommandFlashInit::OffsetPosition], char(0));
    // 130 bytes make frames of 50, 50 and 30.
    QCOMPARE(frames[4].Data.size(), 30);
    // The segment may be longer than the file, so only its first 130 bytes are compared.
    QCOMPARE(bench.module.Memory(1).DataSegment.left(130), content);
    QVERIFY(bench.notified.isEmpty());
}

void ComPortProgrammatorTest::writeDataOfAnEmptyFile()
{
    Bench bench;
    bench.connect();
    ReplaceFileContent(bench.file("empty.bin"), {});
    QVERIFY(bench.programmator->WriteData(bench.file("empty.bin")));
    // The segment is still announced, but with no byte to send no write frame follows.
    QCOMPARE(codesOf(bench.module.Frames()), codes("PF"));
}

// A file chosen by mistake would run past the segment's end in the module's memory, and the
// module would accept every frame of it.
void ComPortProgrammatorTest::dataLargerThanTheSegmentIsRefused_data()
{
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<bool>("sent");
    // A fresh module reports a data segment of 512 bytes, and a file that fills it exactly is
    // still accepted.
    QTest::newRow("exactly the segment") << 512 << true;
    QTest::newRow("one byte more") << 513 << false;
    QTest::newRow("an XML file by mistake") << 4000 << false;
}

void ComPortProgrammatorTest::dataLargerThanTheSegmentIsRefused()
{
    QFETCH(int, fileSize);
    QFETCH(bool, sent);
    Bench bench;
    bench.connect();
    ReplaceFileContent(bench.file("in.bin"), plainBody(fileSize));
    QCOMPARE(bench.programmator->WriteData(bench.file("in.bin")), sent);
    if (sent)
        return;
    // The descriptor read is needed to learn the segment size. After that the write is refused
    // before its FlashInit, so the module's memory is untouched.
    QCOMPARE(codesOf(bench.module.Frames()), codes("P"));
    const TDeviceFailure &failure = bench.programmator->LastFailure;
    QCOMPARE(failure.Cause, TFailureCause::FileTooLarge);
    // The text names the file without its folder and gives both sizes, so the user can see by how
    // much it is too large.
    QCOMPARE(failure.Text, QStringLiteral("in.bin holds %1 bytes, more than the module's data segment of 512 bytes; "
                                          "nothing was sent. Choose the data file made for this module")
                               .arg(fileSize));
    QVERIFY(bench.programmator->IsConnected());
}

void ComPortProgrammatorTest::unreadableDataFileRaisesBeforeSending()
{
    Bench bench;
    bench.connect();
    // The file is read before the first frame, so a missing one raises without even the descriptor
    // read going out.
    QVERIFY_THROWS_EXCEPTION(EInOutError, bench.programmator->WriteData(bench.file("missing.bin")));
    QCOMPARE(bench.module.FrameCount(), 0);
}

void ComPortProgrammatorTest::refusedDataFrameFailsTheWrite()
{
    Bench bench;
    bench.connect();
    ReplaceFileContent(bench.file("in.bin"), plainBody(200));
    // P is 0, F 1 and the data frames start at 2, so the second of four data frames gets a short
    // reply. The count of 4 below shows that the last two were not sent.
    bench.module.SetFaults({.ShortReplyTo = 3});
    QVERIFY(!bench.programmator->WriteData(bench.file("in.bin")));
    QCOMPARE(bench.module.FrameCount(), 4);
}

// Frames are counted from 0 after the connection is made. The image body of 400 bytes goes
// in 8 frames after F, W (descriptor) and F; the data file of 130 bytes in 3 frames after P and F.
void ComPortProgrammatorTest::exchangeFailuresSayWhere_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<TFaultPlan>("faults");
    QTest::addColumn<TFailureStep>("step");
    QTest::addColumn<TFailureCause>("cause");
    // Frame numbers a body or data frame from 1; it is 0 for steps that have no numbered frames.
    QTest::addColumn<int>("frame");
    // Only a part of the message, chosen for what tells this row from the others.
    QTest::addColumn<QString>("text");
    using Step = TFailureStep;
    using Cause = TFailureCause;
    QTest::newRow("connect, silent") << "connect" << TFaultPlan{.SilentFrom = 0} << Step::ConnectFrame << Cause::NoReply
                                     << 0 << "no reply from the module within 1 s to the Connect frame; check that the "
                                             "module is powered, waiting in its bootloader";
    QTest::newRow("connect, garbled") << "connect" << TFaultPlan{.CorruptReplyTo = 0} << Step::ConnectFrame
                                      << Cause::BadCrc << 0
                                      << "the module answered the Connect frame, but its reply failed the CRC check; "
                                         "check the line speed and that only one device drives the line";
    // The bench is already connected here, so the Select frame is frame 0.
    QTest::newRow("select") << "select" << TFaultPlan{.SilentFrom = 0} << Step::SelectFrame << Cause::NoReply << 0
                            << "to the Select frame";
    // Frame 1 is the Connect that follows Select. Its reply has 9 bytes including the CRC, and the
    // plan holds back the last one.
    QTest::newRow("select, second connect") << "select" << TFaultPlan{.ShortReplyTo = 1} << Step::ConnectFrame
                                            << Cause::ShortReply << 0
                                            << "the reply to the Connect frame stopped after 8 of 9 bytes";
    QTest::newRow("descriptor") << "write-app" << TFaultPlan{.SilentFrom = 1} << Step::ImageDescriptor
                                << Cause::NoReply << 0 << "to the image descriptor; check the module's power";
    QTest::newRow("announcement") << "write-app" << TFaultPlan{.CorruptReplyTo = 2} << Step::FlashInit
                                  << Cause::BadCrc << 0 << "the module answered the FlashInit frame";
    // Body frame n is frame n + 2, after F, W and F, so frame 5 is body frame 3.
    QTest::newRow("body, short") << "write-app" << TFaultPlan{.ShortReplyTo = 5} << Step::BodyFrame
                                 << Cause::ShortReply << 3
                                 << "the reply to body frame 3 of 8 stopped after 3 of 4 bytes (nothing more came "
                                    "within 1 s); check the cable and the line speed";
    QTest::newRow("body, last frame") << "write-app" << TFaultPlan{.SilentFrom = 10} << Step::BodyFrame
                                      << Cause::NoReply << 8 << "no reply from the module within 1 s to body frame 8 of 8";
    // The device vanishes at frame 4, which is body frame 2. Unlike silence, this has its own
    // cause and also closes the port.
    QTest::newRow("body, line cut") << "write-app" << TFaultPlan{.GoneFrom = 4} << Step::BodyFrame << Cause::PortGone
                                    << 2 << "the port went away during body frame 2 of 8; check that the adapter";
    QTest::newRow("segment descriptor") << "read-data" << TFaultPlan{.SilentFrom = 0} << Step::SegmentDescriptorRead
                                        << Cause::NoReply << 0 << "to the segment descriptor read";
    // The reply is the 512 bytes of the segment and 2 CRC bytes, 514 in all, of which one is
    // missing.
    QTest::newRow("data segment") << "read-data" << TFaultPlan{.ShortReplyTo = 1} << Step::DataSegmentRead
                                  << Cause::ShortReply << 0 << "the reply to the data-segment read stopped after 513 of 514 bytes";
    // Data frame n is frame n + 1, after P and F, so frame 4 is the third and last.
    QTest::newRow("data frame") << "write-data" << TFaultPlan{.CorruptReplyTo = 4} << Step::DataFrame << Cause::BadCrc
                                << 3 << "the module answered data frame 3 of 3";
}

void ComPortProgrammatorTest::exchangeFailuresSayWhere()
{
    QFETCH(QString, operation);
    QFETCH(TFaultPlan, faults);
    QFETCH(TFailureStep, step);
    QFETCH(TFailureCause, cause);
    QFETCH(int, frame);
    QFETCH(QString, text);
    Bench bench;
    TComPortProgrammator &p = *bench.programmator;
    const QString image = bench.imageFile(BuildApplicationImage(plainBody(400), 0));
    ReplaceFileContent(bench.file("in.bin"), plainBody(130));
    // For this operation only the port is opened, so the Connect frame is itself frame 0 and can
    // be struck by the plan.
    if (operation == "connect")
        QVERIFY(p.OpenPort(1));
    else
        bench.connect();
    // Set after bench.connect(), so the connection itself is made without faults.
    bench.module.SetFaults(faults);

    bool done = true;
    if (operation == "connect")
        done = p.Connect(1);
    else if (operation == "select")
        done = p.SelectMcuIndex(1, 2);
    else if (operation == "write-app")
        done = p.WriteApplication(image);
    else if (operation == "read-data")
        done = p.ReadData(bench.file("out.bin"));
    else
        done = p.WriteData(bench.file("in.bin"));
    QVERIFY(!done);
    const TDeviceFailure &failure = p.LastFailure;
    QCOMPARE(failure.Step, step);
    QCOMPARE(failure.Cause, cause);
    QCOMPARE(failure.Frame, frame);
    QVERIFY2(failure.Text.contains(text), qPrintable(failure.Text));
    // A percent sign would mean that a placeholder such as %1 was left unfilled in the message.
    QVERIFY(!failure.Text.contains('%'));
    // A vanished device leaves nothing to talk to: the port is closed, so the next open starts afresh.
    if (cause == TFailureCause::PortGone)
        QVERIFY(!p.IsPortOpened() && !p.IsConnected());
}

void ComPortProgrammatorTest::refusalsSayWhy()
{
    Bench bench;
    TComPortProgrammator &p = *bench.programmator;
    // Compares the last failure only, so it has to follow each refusal directly. A failed check
    // returns from the lambda and not from the test.
    const auto expect = [&p](TFailureStep step, TFailureCause cause, const QString &text) {
        QCOMPARE(p.LastFailure.Step, step);
        QCOMPARE(p.LastFailure.Cause, cause);
        QVERIFY2(p.LastFailure.Text.contains(text), qPrintable(p.LastFailure.Text));
    };
    QVERIFY(!p.Connect(1));
    expect(TFailureStep::ConnectFrame, TFailureCause::PortNotOpen, "the port is not open");
    QVERIFY(!p.ClosePort());
    expect(TFailureStep::ClosePort, TFailureCause::PortNotOpen, "the port is not open");
    QVERIFY(p.OpenPort(1));
    QVERIFY(!p.OpenPort(1));
    expect(TFailureStep::OpenPort, TFailureCause::PortAlreadyOpen, "open already");
    // The port is open but no Connect was made, so no step has begun and the step reads
    // NotStarted.
    QVERIFY(!p.ReadData(bench.file("out.bin")));
    expect(TFailureStep::NotStarted, TFailureCause::NotConnected, "connect to the module first");

    ReplaceFileContent(bench.file("foreign.xml"), "<config Application=\"Other\" Version=\"1\"/>");
    // There is still no session here, yet the cause is BadImage and not NotConnected: the image is
    // checked before the connection.
    QVERIFY(!p.WriteApplication(bench.file("foreign.xml")));
    expect(TFailureStep::ImageFile, TFailureCause::BadImage, bench.file("foreign.xml") + " is not a valid application image: the file belongs to another application");
    TApplicationImage image = BuildApplicationImage(plainBody(60), 0);
    // One changed bit in the check word is enough to fail the header's CRC test.
    image.Header[7] = char(image.Header[7] ^ 1);
    QVERIFY(!p.WriteApplication(bench.imageFile(image)));
    expect(TFailureStep::ImageFile, TFailureCause::BadImage, "header fails its CRC test");

    QVERIFY(p.Connect(1));
    QVERIFY_THROWS_EXCEPTION(EInOutError, p.WriteData(bench.file("missing.bin")));
    expect(TFailureStep::DataFile, TFailureCause::FileError, "missing.bin could not be read");
    // The segment is read in full before the file is opened for writing, so the message says that
    // the reading itself worked.
    QVERIFY_THROWS_EXCEPTION(EInOutError, p.ReadData(bench.file("no-folder/out.bin")));
    expect(TFailureStep::DataFile, TFailureCause::FileError, "the data segment was read, but");
    // The connect() helper was not used, so C is still counted. The write of the missing file
    // added no frame.
    QCOMPARE(bench.module.FrameCount(), 3);   // C, P and D only
}

void ComPortProgrammatorTest::successLeavesNoFailure()
{
    Bench bench;
    TComPortProgrammator &p = *bench.programmator;
    QVERIFY(p.OpenPort(1));
    bench.module.SetFaults({.SilentFrom = 0});
    QVERIFY(!p.Connect(1));
    // Makes sure there is a failure to clear before the successful Connect is tried.
    QVERIFY(p.LastFailure.IsFailure());
    bench.module.SetFaults({});
    QVERIFY(p.Connect(1));
    QVERIFY(!p.LastFailure.IsFailure());
    QVERIFY(p.LastFailure.Text.isEmpty());
    // A second open is refused and leaves a failure behind, so the write below has one to clear as
    // well.
    QVERIFY(!p.OpenPort(1));
    QVERIFY(p.WriteApplication(bench.imageFile(BuildApplicationImage(plainBody(10), 0))));
    QCOMPARE(p.LastFailure.Cause, TFailureCause::None);
}

// A segment that takes half a minute on the line is no half minute of silence.
void ComPortProgrammatorTest::dataTransfersReportProgress()
{
    Bench bench;
    QList<qint64> done;
    // Bytes is the running total and not the size of the last frame: 50, 100, 130.
    bench.programmator->OnTransfer = [&done](TProgrammator *, qint64 bytes, qint64 total) {
        QCOMPARE(total, 130);
        done << bytes;
    };
    bench.connect();
    ReplaceFileContent(bench.file("in.bin"), plainBody(130));
    QVERIFY(bench.programmator->WriteData(bench.file("in.bin")));
    QCOMPARE(done, QList<qint64>({50, 100, 130}));

    // Forgets the values of the write, so that last() below can come only from the read.
    done.clear();
    // Gives the segment the same 130 bytes, because the callback checks that total for both
    // directions.
    bench.module.SetDataSegment(0, plainBody(130));
    QVERIFY(bench.programmator->ReadData(bench.file("out.bin")));
    // How a reply is split up on arrival is not fixed here, so only the final value is compared.
    QCOMPARE(done.last(), 130);
    QVERIFY(bench.notified.isEmpty());   // the window's progress is for application writes only
}

// The same write with and without the read-back: the same frames, byte for byte, and then the
// read-back alone (nothing after an empty data file, where there is nothing to compare).
void ComPortProgrammatorTest::verifiedWriteIsTheWriteThenTheReadBack_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("size");
    // The codes expected after the write's own frames: P for an application, whose descriptor is
    // compared, and D for data, which is compared byte by byte.
    QTest::addColumn<QByteArray>("readBack");
    QTest::newRow("application") << "write-app" << 120 << QByteArray("P");
    QTest::newRow("empty application") << "write-app" << 0 << QByteArray("P");
    QTest::newRow("data") << "write-data" << 130 << QByteArray("D");
    QTest::newRow("empty data file") << "write-data" << 0 << QByteArray();
}

void ComPortProgrammatorTest::verifiedWriteIsTheWriteThenTheReadBack()
{
    QFETCH(QString, operation);
    QFETCH(int, size);
    QFETCH(QByteArray, readBack);
    // Uses a new bench for each run, so both start from an identical fresh module. A failed write
    // yields an empty list, which the checks below turn into a failure.
    const auto framesOf = [&](bool verify) {
        Bench bench;
        bench.programmator->VerifyWrites = verify;
        bench.connect();
        ReplaceFileContent(bench.file("in.bin"), plainBody(size));
        const bool done = operation == "write-app"
            ? bench.programmator->WriteApplication(bench.imageFile(BuildApplicationImage(plainBody(size), 0x0200)))
            : bench.programmator->WriteData(bench.file("in.bin"));
        return done ? bench.module.Frames() : std::vector<TReceivedFrame>{};
    };
    const std::vector<TReceivedFrame> written = framesOf(false);
    const std::vector<TReceivedFrame> verified = framesOf(true);
    QVERIFY(!written.empty());
    // The verified run must begin with exactly the frames of the plain run. They go through
    // comparable() because the FlashInit filler differs between the two.
    QCOMPARE(comparable(verified).mid(0, qsizetype(written.size())), comparable(written));
    // What remains behind the write is the read-back; for an empty data file nothing may remain.
    QCOMPARE(FrameCodes(verified).mid(qsizetype(written.size())), readBack);
}

// fixtures/ordinary.xml is a 7-byte body whose descriptor, worked out by hand, is
// 0007 BABC 0200 1D42; it goes out as F, W (descriptor), F, W (body), then P reads it back.
// A fresh module reads 0000 FFFF 0200 ECB2 (an empty application, a 512-byte segment). The
// data file is plainBody(130): byte i is i * 7 + 3 (mod 256), so byte 0 is 03 and byte 50 is
// 61; module 0's segment holds byte i = i. It goes out after P and F in three frames (50, 50,
// 30 bytes), then D reads the segment back.
void ComPortProgrammatorTest::readBackSaysWhereTheModuleDiffers_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<TFaultPlan>("faults");
    QTest::addColumn<TFailureCause>("cause");   // None: the read-back finds nothing wrong
    QTest::addColumn<QString>("text");
    using Cause = TFailureCause;
    // Frames count from 0 after connecting: F 0, W 1, F 2, W 3, and the read-back P is 4.
    QTest::newRow("application kept") << "write-app" << TFaultPlan{} << Cause::None << "";
    // From frame 1 on the module answers writes without storing them, so the write itself looks
    // fine and P returns the descriptor of a fresh module.
    QTest::newRow("descriptor dropped")
        << "write-app" << TFaultPlan{.ForgetWritesFrom = 1} << Cause::ReadBackDiffers
        << "the descriptor reads 0000 FFFF 0200 ECB2, written 0007 BABC 0200 1D42";
    // The bootloader cannot read the program segment back: a dropped body goes unseen.
    QTest::newRow("body dropped, descriptor kept") << "write-app" << TFaultPlan{.ForgetWritesFrom = 3} << Cause::None
                                                   << "";
    // Frame 4 is the read-back. The write before it went well, but without a sound reply it cannot
    // be confirmed, so the operation fails.
    QTest::newRow("descriptor read garbled") << "write-app" << TFaultPlan{.CorruptReplyTo = 4} << Cause::BadCrc
                                             << "the module answered the read-back, but its reply failed the CRC check";
    QTest::newRow("data kept") << "write-data" << TFaultPlan{} << Cause::None << "";
    // Here P is 0, F 1, the data frames 2 to 4 and the read-back D 5. With all three dropped, the
    // first byte already differs: 00 instead of 03.
    QTest::newRow("data dropped") << "write-data" << TFaultPlan{.ForgetWritesFrom = 2} << Cause::ReadBackDiffers
                                  << "data byte 0 reads 00, written 03";
    // Only the first data frame is stored, so bytes 0 to 49 agree. Byte 50 still holds its old
    // value 50, or 32 in hex, where 50 * 7 + 3 = 353, less 256, is 97, or 61.
    QTest::newRow("second data frame dropped") << "write-data" << TFaultPlan{.ForgetWritesFrom = 3}
                                               << Cause::ReadBackDiffers << "data byte 50 reads 32, written 61";
    // The read-back fetches the whole segment, 512 bytes and a CRC, although the file has only 130
    // bytes.
    QTest::newRow("segment read cut short")
        << "write-data" << TFaultPlan{.ShortReplyTo = 5} << Cause::ShortReply
        << "the reply to the read-back stopped after 513 of 514 bytes (nothing more came within 1 s)";
}

void ComPortProgrammatorTest::readBackSaysWhereTheModuleDiffers()
{
    QFETCH(QString, operation);
    QFETCH(TFaultPlan, faults);
    QFETCH(TFailureCause, cause);
    QFETCH(QString, text);
    Bench bench;
    TComPortProgrammator &p = *bench.programmator;
    bench.connectReadingBack(faults);
    ReplaceFileContent(bench.file("in.bin"), plainBody(130));
    const bool done =
        operation == "write-app" ? p.WriteApplication(fixture("ordinary.xml")) : p.WriteData(bench.file("in.bin"));
    QCOMPARE(done, cause == TFailureCause::None);
    // The frames are the same in each row: these faults do not stop the write, and they show up
    // only in the read-back at the end.
    QCOMPARE(FrameCodes(bench.module.Frames()), QByteArray(operation == "write-app" ? "FWFWP" : "PFWWWD"));
    // After a success there is no failure record to look at.
    if (done)
        return;
    QCOMPARE(p.LastFailure.Step, TFailureStep::Verify);
    QCOMPARE(p.LastFailure.Cause, cause);
    QVERIFY2(p.LastFailure.Text.startsWith(text), qPrintable(p.LastFailure.Text));
    QVERIFY(p.IsConnected());   // the user may write again at once
}

void ComPortProgrammatorTest::readSegmentDescriptorSaysWhatTheModuleHolds()
{
    Bench bench;
    TComPortProgrammator &p = *bench.programmator;
    QVERIFY(p.OpenPort(1));
    // An open port is not enough: without a session the read is refused.
    QVERIFY(!p.ReadSegmentDescriptor());
    QCOMPARE(p.LastFailure.Cause, TFailureCause::NotConnected);
    QVERIFY(p.Connect(1));

    // Works on a copy of the module's memory, so that only the descriptor changes when it is set
    // back.
    TModuleMemory blank = bench.module.Memory(0);
    // Four words of FFFF are reported as no application, instead of being taken for a length and a
    // CRC.
    blank.Descriptor = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    bench.module.SetMemory(0, blank);
    QCOMPARE(p.ReadSegmentDescriptor()->Summary(), QStringLiteral("no application"));
    // This write has no read-back of its own, so the words compared next come from a separate
    // descriptor read.
    QVERIFY(p.WriteApplication(fixture("ordinary.xml")));
    QCOMPARE(p.ReadSegmentDescriptor()->WordsText(), QStringLiteral("0007 BABC 0200 1D42"));
    QVERIFY(!p.LastFailure.IsFailure());

    // The frames were not cleared since Connect, so the present count is the number of the next
    // frame, the descriptor read just below.
    bench.module.SetFaults({.CorruptReplyTo = bench.module.FrameCount()});
    QVERIFY(!p.ReadSegmentDescriptor());
    QCOMPARE(p.LastFailure.Step, TFailureStep::SegmentDescriptorRead);
    QCOMPARE(p.LastFailure.Cause, TFailureCause::BadCrc);
    QVERIFY(p.IsConnected());
}

// An image converted in memory (from a firmware build) goes out as its file would, and passes
// the same checks first; a failure names it by the label given.
void ComPortProgrammatorTest::imageInMemoryIsWrittenAsItsFile()
{
    const TApplicationImage image = BuildApplicationImage(plainBody(120), 0x0200);
    Bench fromFile;
    // Each way of writing gets its own bench, so neither can profit from what the other left in
    // the module.
    fromFile.connect();
    QVERIFY(fromFile.programmator->WriteApplication(fromFile.imageFile(image)));
    Bench fromMemory;
    fromMemory.connect();
    QVERIFY(fromMemory.programmator->WriteApplicationImage(image, QStringLiteral("fw.hex")));
    // Compared without the FlashInit filler, which is random and differs between the two runs.
    QCOMPARE(comparable(fromMemory.module.Frames()), comparable(fromFile.module.Frames()));
    QCOMPARE(fromMemory.notified, QList<int>({41, 83, 100}));

    // A changed copy, so the sound image stays as it was written before.
    TApplicationImage broken = image;
    broken.Header[7] = char(broken.Header[7] ^ 1);
    fromMemory.module.ClearFrames();
    QVERIFY(!fromMemory.programmator->WriteApplicationImage(broken, QStringLiteral("fw.hex")));
    QCOMPARE(fromMemory.programmator->LastFailure.Text,
             QStringLiteral("fw.hex is not a valid application image: the image header fails its CRC test"));
    QCOMPARE(fromMemory.module.FrameCount(), 0);
}

// A stop asked for while frames flow (as a termination signal asks it) lets the frame under way
// finish and sends no other; the session can still be ended with Disconnect.
void ComPortProgrammatorTest::stopRequestEndsBeforeTheNextFrame_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("stopAfter");   // accepted frames of the transfer; -1: before it starts
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("onTheWire");
    QTest::addColumn<QString>("told");
    // F W F announce the body and three body frames are accepted. The stop is asked for when the
    // third is reported, so the fourth is not sent.
    QTest::newRow("application body") << "write-app" << 3 << false << "FWFWWW"
                                      << "stopped before body frame 4 of 8, because the program was asked to end";
    QTest::newRow("data segment") << "write-data" << 1 << false << "PFW"
                                  << "stopped before data frame 2 of 3, because the program was asked to end";
    // The stop comes with the last frame accepted. Nothing is left to send, so the write counts as
    // done and leaves no failure.
    QTest::newRow("after the last data frame") << "write-data" << 3 << true << "PFWWW" << "";
    // Asked for before the operation starts, so not even the first frame goes out.
    QTest::newRow("read not begun") << "read" << -1 << false << ""
                                    << "stopped before the segment descriptor read, because the program was asked to end";
    QTest::newRow("connect not begun") << "connect" << -1 << false << ""
                                       << "stopped before the Connect frame, because the program was asked to end";
}

void ComPortProgrammatorTest::stopRequestEndsBeforeTheNextFrame()
{
    QFETCH(QString, operation);
    QFETCH(int, stopAfter);
    QFETCH(bool, done);
    QFETCH(QString, onTheWire);
    QFETCH(QString, told);
    Bench bench;
    TComPortProgrammator &p = *bench.programmator;
    if (operation == "connect")
        QVERIFY(p.OpenPort(1));
    else
        bench.connect();
    // Comes after connect(), since a stop asked for earlier would refuse the Connect as well.
    bench.stopAfter(stopAfter);
    ReplaceFileContent(bench.file("in.bin"), plainBody(130));
    bool result = false;
    if (operation == "write-app")
        result = p.WriteApplication(bench.imageFile(BuildApplicationImage(plainBody(400), 0)));
    else if (operation == "write-data")
        result = p.WriteData(bench.file("in.bin"));
    else if (operation == "read")
        result = p.ReadData(bench.file("out.bin"));
    else
        result = p.Connect(1);

    const auto wire = [&] { return QString::fromLatin1(FrameCodes(bench.module.Frames())); };
    QCOMPARE(result, done);
    QCOMPARE(wire(), onTheWire);
    QCOMPARE(p.LastFailure.Cause, done ? TFailureCause::None : TFailureCause::Interrupted);
    // The whole text is compared, so a finished write must leave it empty.
    QCOMPARE(p.LastFailure.Text, told);
    // A read that was stopped must not leave an output file; the writes do not create one either.
    QVERIFY(!QFile::exists(bench.file("out.bin")));
    // Refused without a frame of its own, as the comparison of the wire below confirms.
    QVERIFY(!p.WriteData(bench.file("in.bin")));   // the request holds for every later operation
    // Disconnect is exempt from the stop, so the module's session can still be ended properly.
    QVERIFY(p.Disconnect());
    // A session that exists ends with one Q frame behind the operation's own frames.
    QCOMPARE(wire(), operation == "connect" ? onTheWire : onTheWire + 'Q');   // never connected: nothing to end
    QVERIFY(p.ClosePort());
}

// Whether a failed write left the module incomplete, and how much of it the module took, is the
// device layer's word: a 400-byte body goes as the descriptor (F W), the FlashInit and 8 body
// frames, then the read-back (P); 130 data bytes after the descriptor read (P) and the FlashInit
// as 3 frames.
void ComPortProgrammatorTest::failureSaysWhatTheModuleWasLeftWith_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("silentFrom");   // the first frame, counted from 0, left without a reply; -1: none
    // 100 is more than the 8 or 3 frames of a transfer, so those rows run until the module falls
    // silent.
    QTest::addColumn<int>("stopAfter");    // accepted frames of the transfer before a stop; -1: before it starts
    QTest::addColumn<TFailureStep>("step");
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("incomplete");
    QTest::addColumn<qint64>("acknowledged");
    using S = TFailureStep;
    // No frame was sent, so the module still has what it had before and is not incomplete.
    QTest::newRow("app: stopped before the descriptor") << "write-app" << -1 << -1 << S::ImageDescriptor << 0 << false << 0LL;
    // Here the FlashInit before the descriptor gets no reply. A missing reply does not say whether
    // the module acted on the frame, so the module counts as incomplete from here on.
    QTest::newRow("app: descriptor unanswered") << "write-app" << 0 << 100 << S::ImageDescriptor << 0 << true << 0LL;
    QTest::newRow("app: FlashInit unanswered") << "write-app" << 2 << 100 << S::FlashInit << 0 << true << 0LL;
    QTest::newRow("app: first body frame unanswered") << "write-app" << 3 << 100 << S::BodyFrame << 1 << true << 0LL;
    // Frame 6 is body frame 4, after F, W, F and three answered body frames: 3 * 50 = 150 bytes
    // acknowledged. The unanswered frame is not counted.
    QTest::newRow("app: body frame 4 unanswered") << "write-app" << 6 << 100 << S::BodyFrame << 4 << true << 150LL;
    // Same frame number and byte count as the row above, though here frame 4 was never sent.
    QTest::newRow("app: stopped after 3 body frames") << "write-app" << -1 << 3 << S::BodyFrame << 4 << true << 150LL;
    QTest::newRow("app: last body frame unanswered") << "write-app" << 10 << 100 << S::BodyFrame << 8 << true << 350LL;
    // All 400 bytes were acknowledged and only the read-back at frame 11 fails, so the operation
    // fails while the module counts as complete.
    QTest::newRow("app: read-back unanswered") << "write-app" << 11 << 100 << S::Verify << 0 << false << 400LL;
    QTest::newRow("data: descriptor read unanswered") << "write-data" << 0 << 100 << S::SegmentDescriptorRead << 0 << false << 0LL;
    // Unlike an application, data is not counted as incomplete at its FlashInit, but only from the
    // first data frame on, as the next row shows.
    QTest::newRow("data: FlashInit unanswered") << "write-data" << 1 << 100 << S::FlashInit << 0 << false << 0LL;
    QTest::newRow("data: first frame unanswered") << "write-data" << 2 << 100 << S::DataFrame << 1 << true << 0LL;
    // One accepted frame gives 50 bytes; the failure names frame 2, the one that was not sent.
    QTest::newRow("data: stopped after 1 frame") << "write-data" << -1 << 1 << S::DataFrame << 2 << true << 50LL;
}

void ComPortProgrammatorTest::failureSaysWhatTheModuleWasLeftWith()
{
    QFETCH(QString, operation);
    QFETCH(int, silentFrom);
    QFETCH(int, stopAfter);
    QFETCH(TFailureStep, step);
    QFETCH(int, frame);
    QFETCH(bool, incomplete);
    QFETCH(qint64, acknowledged);
    Bench bench;
    TComPortProgrammator &p = *bench.programmator;
    // With read-back on, so the row that fails in the Verify step can get there. A silentFrom of
    // -1 leaves each frame answered.
    bench.connectReadingBack({.SilentFrom = silentFrom});
    bench.stopAfter(stopAfter);
    ReplaceFileContent(bench.file("in.bin"), plainBody(130));
    const bool done = operation == "write-app"
                          ? p.WriteApplication(bench.imageFile(BuildApplicationImage(plainBody(400), 0)))
                          : p.WriteData(bench.file("in.bin"));
    QVERIFY(!done);
    QCOMPARE(p.LastFailure.Step, step);
    QCOMPARE(p.LastFailure.Frame, frame);
    QCOMPARE(p.LastFailure.ModuleIncomplete, incomplete);
    QCOMPARE(p.LastFailure.BytesAcknowledged, acknowledged);
    // The programmer's own count has to agree with the one copied into the failure.
    QCOMPARE(p.BytesAcknowledged(), acknowledged);
}

QTEST_GUILESS_MAIN(ComPortProgrammatorTest)
#include "tst_ComPortProgrammator.moc"
