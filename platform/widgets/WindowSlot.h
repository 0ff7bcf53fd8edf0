#pragma once
// Which of the user's open windows of one program this is: 0 for the first, 1 for a second
// started while the first is open, and so on. Lets a second window open beside the first
// rather than exactly on top of it. A slot is held by a lock file in the user's runtime folder
// until the object goes (or the process ends), so it works alike on every desktop.

#include <QString>

#include <memory>

class QLockFile;

class TWindowSlot {
public:
    // Takes the lowest free slot below `slots`; 0 when all are taken or none can be locked.
    explicit TWindowSlot(const QString &program, int slots = 8);
    ~TWindowSlot();
    TWindowSlot(const TWindowSlot &) = delete;
    TWindowSlot &operator=(const TWindowSlot &) = delete;

    int Number() const { return FNumber; }

private:
    std::unique_ptr<QLockFile> FLock;
    int FNumber = 0;
};
