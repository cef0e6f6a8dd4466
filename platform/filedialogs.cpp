/*
 * Chooses the dialogs the program uses and where they start. fileDialogs returns the installed
 * implementation, or a local one whose every method returns empty when none is installed, and
 * callers read empty as cancelled.
 */
#include "platform/filedialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {

// Without a window nobody can choose: every dialog is cancelled.
class CancellingFileDialogs : public IFileDialogs {
public:
    QString chooseFolder(QObject *, const QString &) override { return {}; }
    QStringList openFileNames(QObject *, const QStringList &) override { return {}; }
    QString saveFileName(QObject *, const QString &, const QString &, const QString &) override { return {}; }
};

CancellingFileDialogs g_cancelling;
IFileDialogs *g_installed = nullptr;

}  // namespace

QString dialogStartFolder(const QString &lastUsed, const QString &musicFolder, const QString &homeFolder)
{
    // Candidates are tried in order, and an empty or vanished folder is skipped: a deleted
    // lastUsed with an existing Music folder gives Music, and if neither is a folder the home
    // folder is used.
    for (const QString &folder : {lastUsed, musicFolder})
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    return homeFolder;
}

QString dialogStartFolder(const QString &lastUsed)
{
    return dialogStartFolder(lastUsed, QStandardPaths::writableLocation(QStandardPaths::MusicLocation), QDir::homePath());
}

IFileDialogs &fileDialogs() { return g_installed ? *g_installed : g_cancelling; }

void installFileDialogs(IFileDialogs *dialogs) { g_installed = dialogs; }

}  // namespace platform
