/*
 * Finds the built player module through an environment variable and makes a copy of it whose core
 * GStreamer dependency names a missing path, rewriting the copy with patchelf. It returns the
 * copy's path, or an empty text with the reason.
 */
#include "tests/support/brokenplayermodule.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace testutil {

QString builtPlayerModule()
{
    return qEnvironmentVariable("TARVEX_PLAYER_MODULE");
}

QString makePlayerModuleWithoutGStreamer(const QString &folder, QString *error)
{
    const QString original = builtPlayerModule();
    // The copy keeps the module's file name; when the variable is unset, original is empty and the
    // check below fails before any copy is tried.
    const QString copy = folder + QLatin1Char('/') + QFileInfo(original).fileName();
    if (original.isEmpty() || !QFile::copy(original, copy)) {
        *error = QStringLiteral("cannot copy the player module '%1' to %2").arg(original, copy);
        return QString();
    }
    // A needed library named by a path is looked for there only.
    QProcess patchelf;
    patchelf.start(QStringLiteral("patchelf"), {QStringLiteral("--replace-needed"), QStringLiteral("libgstreamer-1.0.so.0"),
                                               QStringLiteral("/nonexistent/libgstreamer-1.0.so.0"), copy});
    // A timeout, a crash or a non-zero exit all count as failure; the copy is then left in the
    // folder.
    if (!patchelf.waitForFinished(30000) || patchelf.exitStatus() != QProcess::NormalExit || patchelf.exitCode() != 0) {
        *error = QStringLiteral("patchelf failed: %1").arg(QString::fromLocal8Bit(patchelf.readAllStandardError()));
        return QString();
    }
    // An empty return always means failure, so callers can test the result alone.
    return copy;
}

}  // namespace testutil
