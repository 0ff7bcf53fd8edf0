#include "devicelink/JournaledWrite.h"

#include "devicelink/ApplicationImage.h"
#include "devicelink/SegmentDescriptor.h"
#include "platform/files/IoError.h"
#include "storage/WritePercent.h"

#include <QFileInfo>

TUnfinishedWrite StartingWrite(const QString &line, int module, const QString &command, const QString &fileName,
                               const TApplicationImage *image)
{
    TUnfinishedWrite write{.Line = line, .Module = module, .Command = command, .FileName = fileName,
                           .Started = QDateTime::currentDateTimeUtc(),
                           .Bytes = image ? qint64(image->StoredBody.size()) : QFileInfo(fileName).size()};
    if (image) {
        const TSegmentDescriptor descriptor = DescriptorOfImage(ImageBytes(image->Header));
        write.Descriptor = {descriptor.Words.begin(), descriptor.Words.end()};
    }
    return write;
}

TJournaledWrite::TJournaledWrite(const TWriteJournal &journal, TUnfinishedWrite write)
    : FJournal(journal), FWrite(std::move(write)), FBefore(journal.Find(FWrite.Line, FWrite.Module))
{
    FJournal.Record(FWrite);
}

void TJournaledWrite::Reached(qint64 acknowledged)
{
    const int tenths = WritePercent(acknowledged, FWrite.Bytes) / 10;
    if (tenths <= FTenthsRecorded)
        return;
    FTenthsRecorded = tenths;
    FWrite.Acknowledged = acknowledged;
    try {
        FJournal.Record(FWrite);
    } catch (const EInOutError &) {
        // The record written at the start still stands and says the write did not finish.
    }
}

QString TJournaledWrite::Ended(bool done, const TDeviceFailure &failure)
{
    try {
        if (done) {
            FJournal.Clear(FWrite.Line, FWrite.Module);
        } else if (failure.ModuleIncomplete || failure.Step == TFailureStep::Verify) {
            const bool atAFrame = failure.Step == TFailureStep::BodyFrame || failure.Step == TFailureStep::DataFrame;
            FWrite.Acknowledged = failure.Step == TFailureStep::Verify ? FWrite.Bytes : failure.BytesAcknowledged;
            FWrite.Frame = atAFrame ? failure.Frame : 0;
            FWrite.Frames = atAFrame ? failure.Frames : 0;
            FJournal.Record(FWrite);
        } else if (FBefore) {
            FJournal.Record(*FBefore);
        } else {
            FJournal.Clear(FWrite.Line, FWrite.Module);
        }
    } catch (const EInOutError &e) {
        return e.message();
    }
    return {};
}
