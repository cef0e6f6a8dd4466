#pragma once

#include "platform/keepresponsive.h"

#include <QByteArray>
#include <QString>

// The one way the program puts a file's bytes on a disk: song files to the PC and to the iPod, the
// database and its backup, the exports. Every failure throws RuntimeFailure (the system's own words
// in reason()), and nothing of an unfinished copy stays behind. The fault hook is asked about the
// source and the destination before anything happens (Copy when a file is copied, Open when bytes
// are written), about the destination before each piece (Write) and before the flush (Sync).

namespace platform {

// The name a copy has while it is written beside its destination: whatever still bears it after a
// crash is an unfinished copy that may go.
inline const QString kPartialCopyPrefix = QStringLiteral(".tarvex-copy-");

struct CopyOptions {
    // Called before each piece (a megabyte), also inside one large file, so a window stays responsive.
    KeepResponsive keepResponsive;
    // Written beside the destination under a kPartialCopyPrefix name, then renamed to it when
    // complete, so that a failed copy never leaves a truncated file. Otherwise written straight into
    // the destination, which must not exist: it is created new, never through a link, and removed
    // again on a failure.
    bool viaTemporary = true;
    // Whether the rename replaces a file that has the destination's name; when not, that file is
    // kept and the copy fails with PathFileAccess.
    bool replaceExisting = true;
    // Whether the bytes reach the disk (fsync) before the file takes its name: for what a database
    // will point at. A copy to the PC leaves that to the system.
    bool flush = true;
};

// Copies the file `source` (a link is followed: opening the file is the job) to `destination` and
// returns the bytes copied.
qint64 copyFile(const QString &source, const QString &destination, const CopyOptions &options = {});
// The same from a file already open for reading (it stays open; read from its start). `sourceName`
// names it to the fault hook and in failures.
qint64 copyOpenFile(int source, const QString &sourceName, const QString &destination, const CopyOptions &options = {});
// Writes `bytes` as the file `destination`, in the same way.
void writeFile(const QString &destination, const QByteArray &bytes, const CopyOptions &options = {});

}  // namespace platform
