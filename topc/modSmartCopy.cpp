#include "topc/modSmartCopy.h"

#include "platform/filecopy.h"
#include "platform/filedescriptor.h"
#include "platform/runtimefailure.h"
#include "platform/systemerror.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool g_overwriteAllChosen = false;
bool g_skipAllChosen = false;

QString errorLine(const QString &target, const QString &reason)
{
    return QStringLiteral(" - There was a problem writing file ") + target + QLatin1Char('(') + reason +
           QStringLiteral(")\r\n");
}

// Whether the file at `path` may be replaced: the program does not force a read-only file. A file
// that grants nobody write permission is read-only (as FAT shows its read-only attribute), also to
// root, whom access() lets write anything; for the others access() decides as usual.
std::optional<QString> replaceRefusal(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return QString::fromLocal8Bit(std::strerror(EACCES));
    if (::access(name.constData(), W_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
}

class SourceFile {
public:
    explicit SourceFile(const SongSource &source) : m_fd(openSongSource(source)), m_error(m_fd.get() < 0 ? errno : 0) {}
    int fd() const { return m_fd.get(); }
    int error() const { return m_error; }

private:
    platform::FileDescriptor m_fd;
    int m_error;
};

void copyInto(const SongSource &source, const QString &target, const platform::KeepResponsive &keepResponsive,
              SmartCopyResult &result)
{
    result.target = target;
    result.copied = false;
    const SourceFile in(source);
    if (in.fd() < 0) {
        result.errors += isMissingSourceError(in.error())
                             ? missingSourceError(source.path)
                             : errorLine(target, QString::fromLocal8Bit(std::strerror(in.error())));
        return;
    }
    // Under a temporary name and renamed over `target` only when complete, so a failed or
    // interrupted copy leaves the file that stood there before (or none), never a truncated one.
    platform::CopyOptions options;
    options.keepResponsive = keepResponsive;
    options.flush = false;  // a copy to the PC, which no database points at
    try {
        result.bytesCopied = platform::copyOpenFile(in.fd(), source.path, target, options);
    } catch (const platform::RuntimeFailure &failure) {
        // The system's own words; a failure it gave none for is named by its kind.
        result.errors += errorLine(target, failure.reason().isEmpty() ? platform::errorTitle(failure.number()) : failure.reason());
        return;
    }
    result.copied = true;
}

}  // namespace

bool isAcceptableRenameName(const QString &name)
{
    const bool control = std::any_of(name.begin(), name.end(),
                                     [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    return !name.trimmed().isEmpty() && !control && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String("..")) && name != QLatin1String(".") &&
           name.toUtf8().size() <= 255;
}

void resetSmartCopy()
{
    g_overwriteAllChosen = false;
    g_skipAllChosen = false;
}

bool overwriteAllChosen() { return g_overwriteAllChosen; }
bool skipAllChosen() { return g_skipAllChosen; }

SmartCopyResult smartCopy(const SongSource &source, const QString &startTarget, IFileExistsDialog &dialog,
                          const platform::KeepResponsive &keepResponsive)
{
    SmartCopyResult result;
    QString target = startTarget;
    // Each pass meets a file at the target; a rename to a taken name comes round again.
    for (;;) {
        result.target = target;
        if (!QFileInfo::exists(target)) {
            copyInto(source, target, keepResponsive, result);
            return result;
        }
        if (g_skipAllChosen)
            return result;
        FileExistsAnswer answer;
        if (g_overwriteAllChosen) {
            answer.action = FileExistsAction::Overwrite;
        } else {
            answer = dialog.ask(QFileInfo(target).fileName());
            // A dialog that let a bad name through is asked again, like the window's own refusal.
            while (answer.action == FileExistsAction::Rename && !isAcceptableRenameName(answer.actionData))
                answer = dialog.ask(QFileInfo(target).fileName());
        }
        switch (answer.action) {
        case FileExistsAction::Skip:
            return result;
        case FileExistsAction::SkipAll:
            g_skipAllChosen = true;
            return result;
        case FileExistsAction::OverwriteAll:
            g_overwriteAllChosen = true;
            [[fallthrough]];
        case FileExistsAction::Overwrite:
            // The copy replaces the old file only once it is complete; a file that may not be
            // replaced ends this song's attempt.
            if (QFileInfo(target).isDir()) {
                result.errors += errorLine(target, QString::fromLocal8Bit(std::strerror(EISDIR)));
                return result;
            }
            if (const std::optional<QString> refusal = replaceRefusal(target)) {
                result.errors += errorLine(target, *refusal);
                return result;
            }
            copyInto(source, target, keepResponsive, result);
            return result;
        case FileExistsAction::Rename:
            target = QFileInfo(target).absolutePath() + QLatin1Char('/') + answer.actionData;
            break;
        }
    }
}

QString missingSourceError(const QString &source)
{
    return QStringLiteral("The source file ") + source + QStringLiteral(" couldn't be found on the iPod!\r\n");
}

QString smartCopyErrorMessage(const QString &errors)
{
    return QStringLiteral("Error(s) ocurred while transferring...\r\r") + errors;
}
