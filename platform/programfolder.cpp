#include "platform/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <optional>

namespace platform {

namespace {

std::optional<QString> g_override;

}  // namespace

QString programFolder()
{
    if (g_override)
        return *g_override;
    if (QCoreApplication::instance())
        return QDir::cleanPath(QCoreApplication::applicationDirPath());
    // Without an application object (early start, small tools) the kernel still knows the executable.
    return QDir::cleanPath(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath() + QStringLiteral("/.."));
}

void setProgramFolder(const QString &folder)
{
    if (folder.isEmpty())
        g_override.reset();
    else
        g_override = QDir::cleanPath(folder);
}

}  // namespace platform
