#include "platform/WindowSlot.h"

#include <QDir>
#include <QLockFile>

TWindowSlot::TWindowSlot(const QString &program, int slots)
{
    for (int slot = 0; slot < slots; ++slot) {
        auto lock = std::make_unique<QLockFile>(
            QDir(QDir::tempPath()).filePath(QStringLiteral("%1-window-%2.lock").arg(program).arg(slot)));
        // Held as long as the window lives, however long; a crashed window's lock is still taken
        // over, because its process is gone.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            FLock = std::move(lock);
            FNumber = slot;
            return;
        }
    }
}

TWindowSlot::~TWindowSlot() = default;
