#include "toipod/audioformat.h"

#include <QStringList>

namespace {

const QStringList &musicExtensions()
{
    static const QStringList extensions = {QStringLiteral(".mp3"), QStringLiteral(".m4a"), QStringLiteral(".m4b"),
                                           QStringLiteral(".wav"), QStringLiteral(".aif"), QStringLiteral(".aiff"),
                                           QStringLiteral(".m4p")};
    return extensions;
}

}  // namespace

QString audioFormatTypeText(AudioFormat format)
{
    switch (format) {
    case AudioFormat::MP3: return QStringLiteral("MPEG audio file");
    case AudioFormat::AAC: return QStringLiteral("AAC audio file");
    case AudioFormat::AppleLossless: return QStringLiteral("Apple Lossless audio file");
    case AudioFormat::WAV: return QStringLiteral("WAV audio file");
    case AudioFormat::AIFF: return QStringLiteral("AIFF audio file");
    }
    return QStringLiteral("MPEG audio file");
}

bool isMusicFileName(const QString &name)
{
    for (const QString &extension : musicExtensions()) {
        if (name.endsWith(extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool containsMusicExtension(const QString &path)
{
    for (const QString &extension : musicExtensions()) {
        if (path.contains(extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QStringList musicFileDialogFilters()
{
    return {QStringLiteral("Music files (*.mp3 *.m4a *.m4b *.wav *.aif *.aiff)"), QStringLiteral("MP3 files (*.mp3)")};
}
