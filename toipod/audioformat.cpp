#include "toipod/audioformat.h"

#include "database/songfilekind.h"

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
    case AudioFormat::MP3: return songtypetext::kMP3;
    case AudioFormat::AAC: return songtypetext::kAAC;
    case AudioFormat::AppleLossless: return songtypetext::kLossless;
    case AudioFormat::WAV: return songtypetext::kWAV;
    case AudioFormat::AIFF: return songtypetext::kAIFF;
    }
    return songtypetext::kMP3;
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
