#pragma once

#include <QString>

#include <functional>

namespace platform {

// Every file operation that changes or reads the iPod passes through here, so that a test can
// make any one of them fail (see setFaultHook). Failures throw RuntimeFailure.
enum class FileOp { Open, Read, Write, Sync, Copy, Rename, Remove, MakeDir };
// The operation as a failure message or a trace names it: "open", "read", ..., "create folder".
QString opName(FileOp op);

// Called before each operation with the path it works on; returning true makes the operation fail
// with RuntimeFailure(DeviceIO). Copy and Rename ask about both of their paths, the source first;
// while a copy is written (platform/filecopy.h), Write (for each piece) and Sync ask about the
// destination too.
// Tests only; an empty hook (the default) fails nothing.
using FaultHook = std::function<bool(FileOp op, const QString &path)>;
void setFaultHook(FaultHook hook);
// Throws when the installed hook asks for a failure of `op` on `path`.
void checkFault(FileOp op, const QString &path);

bool fileExists(const QString &path);
bool folderExists(const QString &path);

// Renames within one file system, replacing `to` (rename(2): atomic).
void renameFile(const QString &from, const QString &to);
// Deletes a file, also when it is read-only. A missing file is not an error.
void removeFile(const QString &path);
// The same, and renameFile, where a failure does not matter: a clean-up that runs while another
// failure is being reported, or that the next update simply tries again. They never throw.
void removeFileQuietly(const QString &path);
void renameFileQuietly(const QString &from, const QString &to);
// Creates one folder; an existing folder is not an error.
void makeFolder(const QString &path);

// Which file a name stands for: the entry itself (a link is not followed). Two identities are equal
// when they name the same file with the same size and change time.
struct FileIdentity {
    bool exists = false;
    bool isLink = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 changedNs = 0;
    bool operator==(const FileIdentity &other) const = default;
    // The same file (device and inode), whatever its size now.
    bool sameFileAs(const FileIdentity &other) const
    {
        return exists && other.exists && device == other.device && inode == other.inode;
    }
};
FileIdentity identityOf(const QString &path);

// Exchanges the two names in one step (renameat2 with RENAME_EXCHANGE): each then names the other's
// file. False when the file system cannot (FAT); throws RuntimeFailure on any other failure.
bool exchangeFiles(const QString &first, const QString &second);
// exchangeFiles in two halves, for a caller whose last check must come right before the system
// call: prepareExchange asks the fault hook and encodes the names, exchangePrepared only makes the
// call.
struct PreparedNames {
    QString first, second;
    QByteArray nativeFirst, nativeSecond;
};
PreparedNames prepareExchange(const QString &first, const QString &second);
bool exchangePrepared(const PreparedNames &names);
// Renames `from` to `to` only when nothing has that name (RENAME_NOREPLACE). Where the file system
// cannot, it checks the name just before an ordinary rename. Throws RuntimeFailure, PathFileAccess
// when the name is taken.
void renameFileNew(const QString &from, const QString &to);
// The same without the fault hook, for a caller that asked it already: 0 when renamed, else the
// errno (EEXIST when the name is taken). Where the file system checks the name itself, the callers
// hold the update lock, so no update of ours takes the name in between.
int renameWithoutReplacing(const QString &from, const QString &to);

}  // namespace platform
