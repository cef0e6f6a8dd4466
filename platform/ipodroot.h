#pragma once

#include "platform/mounts.h"

#include <QString>

namespace platform {

// The nearest folder, from `programFolder` up to the mount point that holds it, that contains an
// "iPod_Control" folder (letters in any case); when none does, that mount point. No trailing slash
// except for "/".
QString findIPodRoot(const QString &programFolder, const QList<MountEntry> &mounts);

// True when `folder` lies on a network file system.
bool isOnNetworkShare(const QString &folder, const QList<MountEntry> &mounts);

}  // namespace platform
