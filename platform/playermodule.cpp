/*
 * Finds and loads, on first use, the shared library that holds the audio device, and reaches it
 * through two exported functions. program() builds a single PlayerModule for the file
 * programModuleFile() picks. load() runs once and keeps either both resolved functions or a
 * failure name, which missingComponent() and createBackend() then act on. A library the loader
 * cannot open is named through componentForLoadError, as a Debian package for GStreamer's
 * libraries.
 */
#include "platform/playermodule.h"

#include "platform/programfolder.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace platform {

namespace {

const QString kModuleFile = QStringLiteral("libtarvex-player.so");

QString programModuleFile()
{
    // The environment variable wins even when it names a file that does not exist.
    if (const QString named = qEnvironmentVariable("TARVEX_PLAYER_MODULE"); !named.isEmpty())
        return named;
    const QString folder = programFolder();
    const QStringList candidates{
        folder + QStringLiteral("/lib/tarvex/") + kModuleFile,
        folder + QStringLiteral("/../lib/tarvex/") + kModuleFile,
        QStringLiteral(TARVEX_INSTALLED_PLAYER_MODULE),
    };
    for (const QString &candidate : candidates)
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
    // With no candidate present, the first path is kept, so load() fails and names
    // libtarvex-player.so.
    return candidates.first();
}

// GStreamer's libraries by the Debian package that holds them; the rest are named by file.
QString packageOfLibrary(const QString &file)
{
    // "libgstbase-1.0.so.0" captures "gstbase", which is core, giving libgstreamer1.0-0.
    static const QRegularExpression gstLibrary(QStringLiteral("^lib(gst[a-z0-9]+)-1\\.0\\.so"));
    const QRegularExpressionMatch match = gstLibrary.match(file);
    if (!match.hasMatch())
        return file;
    const QString library = match.captured(1);
    static const QStringList core{QStringLiteral("gstreamer"), QStringLiteral("gstbase"), QStringLiteral("gstcheck"),
                                  QStringLiteral("gstcontroller"), QStringLiteral("gstnet")};
    if (core.contains(library))
        return QStringLiteral("libgstreamer1.0-0");
    if (library == QLatin1String("gstgl"))
        return QStringLiteral("libgstreamer-gl1.0-0");
    return QStringLiteral("libgstreamer-plugins-base1.0-0");
}

}  // namespace

AudioFormat audioFormatOfFile(const QString &path)
{
    static const QStringList mp4{QStringLiteral("m4a"), QStringLiteral("m4b"), QStringLiteral("m4p"),
                                 QStringLiteral("mp4"), QStringLiteral("aac")};
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (mp4.contains(suffix))
        return AudioFormat::Mp4;
    if (suffix == QLatin1String("wav"))
        return AudioFormat::Wav;
    if (suffix == QLatin1String("aif") || suffix == QLatin1String("aiff"))
        return AudioFormat::Aiff;
    // Any other suffix, or none, counts as MP3.
    return AudioFormat::Mp3;
}

PlayerModule &PlayerModule::program()
{
    // Made on first call; the library itself loads only when missingComponent() or createBackend()
    // asks.
    static PlayerModule module(programModuleFile());
    return module;
}

PlayerModule::PlayerModule(const QString &file) : m_library(file) {}

bool PlayerModule::load()
{
    // Later calls repeat the first answer without retrying. After any failure this is false, since
    // at least one function is null.
    if (m_tried)
        return m_missing && m_create;
    m_tried = true;
    if (!QFileInfo(m_library.fileName()).isFile()) {
        m_loadFailure = QFileInfo(m_library.fileName()).fileName();
        return false;
    }
    if (!m_library.load()) {
        m_loadFailure = componentForLoadError(m_library.errorString(), QFileInfo(m_library.fileName()).fileName());
        return false;
    }
    // Both exported functions must resolve. A library lacking either is named by its own file
    // name, as a damaged module.
    m_missing = reinterpret_cast<MissingFunction>(m_library.resolve("tarvex_player_missing_component"));
    m_create = reinterpret_cast<CreateFunction>(m_library.resolve("tarvex_player_create"));
    if (!m_missing || !m_create) {
        m_loadFailure = QFileInfo(m_library.fileName()).fileName();
        return false;
    }
    return true;
}

QString PlayerModule::missingComponent(AudioFormat format)
{
    if (!load())
        return m_loadFailure;
    QString missing;
    // The module writes its answer into the QString it is given; the format goes across as its int
    // value.
    m_missing(static_cast<int>(format), &missing);
    return missing;
}

std::unique_ptr<IAudioBackend> PlayerModule::createBackend()
{
    if (!load())
        return nullptr;
    // The caller owns the device the module creates.
    return std::unique_ptr<IAudioBackend>(m_create());
}

QString missingPlaybackComponent()
{
    return PlayerModule::program().missingComponent(AudioFormat::Mp3);
}

QString componentForLoadError(const QString &error, const QString &moduleFile)
{
    // "Cannot load library …/libtarvex-player.so: (libgstreamer-1.0.so.0: cannot open shared object file: …)"
    static const QRegularExpression missingLibrary(QStringLiteral("([^\\s():]+): cannot open shared object file"));
    const QRegularExpressionMatch match = missingLibrary.match(error);
    if (match.hasMatch()) {
        const QString library = QFileInfo(match.captured(1)).fileName();
        if (library != moduleFile)
            return packageOfLibrary(library);
    }
    return moduleFile;
}

}  // namespace platform
