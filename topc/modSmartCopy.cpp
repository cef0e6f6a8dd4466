#include "topc/modSmartCopy.h"

#include "platform/fileops.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

bool g_overwriteAllChosen = false;
bool g_skipAllChosen = false;

QString errorLine(const QString &target, const QString &reason)
{
    return QStringLiteral(" - There was a problem writing file ") + target + QLatin1Char('(') + reason +
           QStringLiteral(")\r\n");
}

// Whether the file at `path` may be replaced: the program does not force a read-only file.
std::optional<QString> replaceRefusal(const QString &path)
{
    if (::access(QFile::encodeName(path).constData(), W_OK) == 0)
        return std::nullopt;
    return QString::fromLocal8Bit(std::strerror(errno));
}

void copyInto(const QString &source, const QString &target, const KeepResponsive &keepResponsive,
              SmartCopyResult &result)
{
    result.target = target;
    if (!platform::fileExists(source)) {
        result.copied = false;
        result.errors += missingSourceError(source);
        return;
    }
    if (const std::optional<QString> failure = copySongFile(source, target, keepResponsive)) {
        result.copied = false;
        result.errors += errorLine(target, *failure);
        return;
    }
    result.copied = true;
}

}  // namespace

bool isAcceptableRenameName(const QString &name)
{
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String("..")) && name != QLatin1String(".");
}

void resetSmartCopy()
{
    g_overwriteAllChosen = false;
    g_skipAllChosen = false;
}

bool overwriteAllChosen() { return g_overwriteAllChosen; }
bool skipAllChosen() { return g_skipAllChosen; }

SmartCopyResult smartCopy(const QString &source, const QString &startTarget, IFileExistsDialog &dialog,
                          const KeepResponsive &keepResponsive)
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
