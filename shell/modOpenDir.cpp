/*
 * Remembers the chooser's last answer in one global that the next browseForFolder starts from; a
 * cancel stores the empty text.
 */
#include "shell/modOpenDir.h"

#include "platform/filedialogs.h"

namespace {

QString g_lastBrowsedFolder;

}  // namespace

QString browseForFolder(QObject *owner)
{
    g_lastBrowsedFolder = platform::fileDialogs().chooseFolder(owner, g_lastBrowsedFolder);
    return g_lastBrowsedFolder;
}

QString lastBrowsedFolder() { return g_lastBrowsedFolder; }

void setLastBrowsedFolder(const QString &folder) { g_lastBrowsedFolder = folder; }
