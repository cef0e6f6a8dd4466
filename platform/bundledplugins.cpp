/*
 * Adds the program folder's plugins directory to Qt's library paths, but only when it holds a
 * platforms subfolder.
 */
#include "platform/bundledplugins.h"

#include "platform/programfolder.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace platform {

void useBundledPlugins()
{
    const QString plugins = programFolder() + QStringLiteral("/plugins");
    if (QFileInfo(plugins + QStringLiteral("/platforms")).isDir())
        QCoreApplication::addLibraryPath(plugins);
}

}  // namespace platform
