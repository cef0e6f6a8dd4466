/*
 * Opens a folder or an address with the desktop's handler once isOpenable accepts it. Absolute
 * paths become file URLs; anything else is parsed strictly as a URL.
 */
#include "platform/qt/qtdesktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace platform {

bool QtDesktop::open(const QString &folderOrUrl)
{
    if (!isOpenable(folderOrUrl))
        return false;
    const QUrl url = QDir::isAbsolutePath(folderOrUrl) ? QUrl::fromLocalFile(folderOrUrl)
                                                       : QUrl(folderOrUrl, QUrl::StrictMode);
    return QDesktopServices::openUrl(url);
}

}  // namespace platform
