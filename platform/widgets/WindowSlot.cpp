#include "platform/widgets/WindowSlot.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

// The user's own runtime folder ($XDG_RUNTIME_DIR), not the shared temporary one: another
// user's windows, root's included, are no reason to open aside.
TWindowSlot::TWindowSlot(const QString &program, int slots)
{
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    for (int slot = 0; slot < slots; ++slot) {
        auto lock = std::make_unique<QLockFile>(
            folder.filePath(QStringLiteral("%1-window-%2.lock").arg(program, QString::number(slot))));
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
