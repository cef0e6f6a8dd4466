#include "shell/startup.h"

#include "common/productinfo.h"
#include "database/clsITunesDB.h"
#include "platform/desktop.h"
#include "platform/fileops.h"
#include "platform/ipodpath.h"
#include "platform/mounts.h"
#include "platform/runtimefailure.h"

namespace {

// Opens every removable FAT32 drive that holds an iPod in the file manager, so the user can copy
// the program onto it. Returns how many removable FAT32 drives there were, iPod or not.
int searchIPodDrives(const QList<platform::DriveInfo> &drives)
{
    int found = 0;
    for (const platform::DriveInfo &drive : drives) {
        if (drive.type != platform::DriveType::Removable || !drive.ready
            || drive.fileSystem.compare(QLatin1String("FAT32"), Qt::CaseInsensitive) != 0)
            continue;
        ++found;
        const auto control = platform::resolveIPodPath(drive.path, QStringLiteral("ipod_control"));
        if (control && platform::folderExists(*control))
            platform::desktop().open(drive.path);
    }
    return found;
}

}  // namespace

bool readDatabaseAtStartup(clsITunesDB &db, const MessageSink &tell)
{
    try {
        db.parseDBFile();
        return true;
    } catch (const platform::RuntimeFailure &failure) {
        QList<platform::DriveInfo> drives;
        if (failure.number() == platform::ErrorNumber::PathNotFound) {
            // Only FAT file systems can be an iPod's; the others are never touched, so a network
            // mount that hangs cannot hold up the search.
            QList<platform::MountEntry> fatMounts = platform::readMountTable();
            fatMounts.removeIf([](const platform::MountEntry &mount) {
                return platform::fileSystemName(mount.fsType).compare(QLatin1String("FAT32"), Qt::CaseInsensitive) != 0;
            });
            drives = platform::listDrives(fatMounts);
        }
        handleStartupFailure(failure, drives, tell);
        return false;
    }
}

void handleStartupFailure(const platform::RuntimeFailure &failure, const QList<platform::DriveInfo> &drives,
                          const MessageSink &tell)
{
    const QString description = failure.description();
    // A missing standard control library: the missing-file window takes over and the program ends.
    if (description.contains(QLatin1String("comdlg32"), Qt::CaseInsensitive)
        || description.contains(QLatin1String("mscomctl"), Qt::CaseInsensitive))
        return;

    if (failure.number() == platform::ErrorNumber::PathNotFound) {
        tell({MessageKind::Information,
              QStringLiteral("You should be running Tarvex from your iPod's drive. (This appears in My "
                             "Computer when the iPod is docked).\r\nTarvex will now attempt to find the "
                             "iPod drive for you. Simply copy Tarvex.exe into the drive which pops up!")});
        if (searchIPodDrives(drives) == 0)
            tell({MessageKind::Error,
                  QStringLiteral("Your iPod is not recognized by Windows as a proper hard drive. Make sure "
                                 "you have enabled 'Disk Mode' in iTunes.\r\nPlease plug in your iPod and "
                                 "restart Tarvex.")});
        return;
    }

    tell({MessageKind::Error,
          QStringLiteral("Warning: Tarvex encountered an error while loading!\r\n\r\nPlease see the FAQ on "
                         "the Tarvex website (")
              + QString(productinfo::kWebsite) + QStringLiteral(") for help.\r\r")
              + QStringLiteral("Please note: Error number: ") + QString::number(failure.number())
              + QStringLiteral("\r\nError description: ") + description});
}
