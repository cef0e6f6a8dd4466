/*
 * Makes a copy of Qt's installed GStreamer multimedia plug-in whose dependency on the GStreamer GL
 * library points at a path that does not exist. It first copies the file, then rewrites the copy
 * with patchelf; a failure at either step is reported through the error text.
 */
#include "tests/support/brokenmediaplugin.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>

namespace testutil {

bool makeMediaPluginWithoutGStreamerGl(const QString &pluginFolder, QString *error)
{
    const QString name = QStringLiteral("/multimedia/libgstreamermediaplugin.so");
    const QString original = QLibraryInfo::path(QLibraryInfo::PluginsPath) + name;
    const QString copy = pluginFolder + name;
    // QFile::copy does not overwrite, so a copy already in the folder makes this step fail.
    if (!QDir().mkpath(pluginFolder + QStringLiteral("/multimedia")) || !QFile::copy(original, copy)) {
        *error = QStringLiteral("cannot copy %1 to %2").arg(original, copy);
        return false;
    }
    // A needed library named by a path is looked for there only.
    QProcess patchelf;
    patchelf.start(QStringLiteral("patchelf"), {QStringLiteral("--replace-needed"), QStringLiteral("libgstgl-1.0.so.0"),
                                               QStringLiteral("/nonexistent/libgstgl-1.0.so.0"), copy});
    // A timeout, a crash or a non-zero exit all count as failure; the error text then holds what
    // patchelf wrote to standard error.
    if (!patchelf.waitForFinished(30000) || patchelf.exitStatus() != QProcess::NormalExit || patchelf.exitCode() != 0) {
        *error = QStringLiteral("patchelf failed: %1").arg(QString::fromLocal8Bit(patchelf.readAllStandardError()));
        return false;
    }
    return true;
}

}  // namespace testutil
