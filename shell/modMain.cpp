/*
 * Keeps the run's iPod root and network-share answer in file-level globals. The root is either a
 * fixed override or derived from the program's folder and the mount table, and the derived root is
 * cached until setIPodRoot clears it. runningFromShare reads the mount table on every call unless
 * a test override answers.
 */
#include "shell/modMain.h"

#include "platform/ipodroot.h"
#include "platform/mounts.h"
#include "platform/programfolder.h"

#include <optional>

clsITunesDB *currentITunesDB = nullptr;

namespace {

std::optional<QString> g_rootOverride;
std::optional<QString> g_derivedRoot;  // the mount table is read once per run
std::optional<bool> g_runningFromShareOverride;

QString ipodRoot()
{
    if (g_rootOverride)
        return *g_rootOverride;
    if (!g_derivedRoot)
        g_derivedRoot = platform::findIPodRoot(platform::programFolder(), platform::readMountTable());
    return *g_derivedRoot;
}

}  // namespace

QString getIPodRoot(bool withTrailingBackslash)
{
    QString root = ipodRoot();
    // "/media/ipod/" gives "/media/ipod" without the slash, while "/" stays "/", so the root is
    // never emptied.
    if (withTrailingBackslash) {
        if (!root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
    } else if (root.endsWith(QLatin1Char('/')) && root.size() > 1) {
        root.chop(1);
    }
    return root;
}

void setIPodRoot(const QString &root)
{
    g_derivedRoot.reset();  // derived again from the program's folder, which a test may have moved
    if (root.isEmpty())
        g_rootOverride.reset();
    else
        g_rootOverride = root;
}

bool runningFromShare()
{
    if (g_runningFromShareOverride)
        return *g_runningFromShareOverride;
    return platform::isOnNetworkShare(platform::programFolder(), platform::readMountTable());
}

void setRunningFromShareOverride(std::optional<bool> value)
{
    g_runningFromShareOverride = value;
}
