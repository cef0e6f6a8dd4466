/*
 * Holds one process-wide IDesktop: the installed one, or a fallback that prints each request to
 * stderr and refuses it. Also decides which strings may be opened at all.
 */
#include "platform/desktop.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QUrl>

namespace platform {

namespace {

class StderrDesktop : public IDesktop {
public:
    bool open(const QString &folderOrUrl) override
    {
        QTextStream(stderr) << "Not opened (no desktop): " << folderOrUrl << Qt::endl;
        return false;
    }
};

StderrDesktop g_stderrDesktop;
// Not owned. Installing nullptr brings the stderr fallback back.
IDesktop *g_installed = nullptr;

}  // namespace

IDesktop &desktop() { return g_installed ? *g_installed : g_stderrDesktop; }

void installDesktop(IDesktop *desktopToInstall) { g_installed = desktopToInstall; }

bool isOpenable(const QString &folderOrUrl)
{
    if (folderOrUrl.isEmpty())
        return false;
    // An absolute path must name an existing folder; any other string is accepted only as a web
    // address.
    if (QDir::isAbsolutePath(folderOrUrl))
        return QFileInfo(folderOrUrl).isDir();
    return isWebAddress(folderOrUrl);
}

bool isWebAddress(const QString &text)
{
    // StrictMode rejects malformed addresses. The scheme is lowercased, so "HTTPS" counts.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

}  // namespace platform
