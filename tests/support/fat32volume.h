#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testutil {

// A real FAT32 file system for tests: a 64 MB image made with mkfs.vfat and mounted with fusefat
// in the foreground, so that the process is the test's own to stop. FAT finds names without regard
// to case, as an iPod's drive does; fusefat reports no sizes (statvfs gives 0). Unmounted, and the
// process ended, when the object goes, also after a failed assertion.
class Fat32Volume {
public:
    Fat32Volume();
    ~Fat32Volume();
    Fat32Volume(const Fat32Volume &) = delete;
    Fat32Volume &operator=(const Fat32Volume &) = delete;

    // Empty when fusefat can run here, else why not (no /dev/fuse, fusefat not installed).
    static QString unavailableReason();

    // Creates and formats the image and mounts it. Empty on success, else why it failed.
    QString create();
    // Mounts the image again after unmount(). Empty on success, else why not.
    QString mount(bool writable = true);
    // Unmounts; everything written is then in the image.
    void unmount();

    // The mount point's canonical path, as the mount table names it.
    QString mountPoint() const { return m_mountPoint; }
    QString image() const { return m_image; }

    // Unmounts and runs fsck.fat -n on the image: empty when the file system is clean, else its report.
    QString check();

private:
    QTemporaryDir m_dir;
    QString m_mountPoint;
    QString m_image;
    QProcess m_fusefat;
};

}  // namespace testutil
