/*
 * Only builds the path from Qt's per-user configuration location; creates nothing.
 */
#include "releases/ConfigFolders.h"

#include <QStandardPaths>

QString UserConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/korvex");
}
