/*
 * Maps a source file and the type text given for it to the SongFileKind the database records. A
 * missing type text is filled in first from the source's extension. The type text then picks the
 * copy's extension and the header values, and anything it does not recognise falls back to MP3.
 */
#include "database/songfilekind.h"

#include <QFileInfo>

namespace {

quint32 markerOf(const QString &extension)
{
    // Upper-cased and padded with spaces or cut to exactly four characters: "m4b" becomes "M4B ",
    // and "aiff" stays "AIFF".
    const QByteArray upper = extension.toUpper().toLatin1().leftJustified(4, ' ', true);
    return (quint32(quint8(upper[0])) << 24) | (quint32(quint8(upper[1])) << 16) | (quint32(quint8(upper[2])) << 8)
           | quint32(quint8(upper[3]));
}

}  // namespace

SongFileKind songFileKind(const QString &sourcePath, const QString &typeText)
{
    using namespace songtypetext;
    const QString source = QFileInfo(sourcePath).suffix().toLower();
    // The kind decides the copy's extension; the source's own is kept where it names that kind.
    QString text = typeText;
    if (text.isEmpty()) {
        // A caller that gives no kind: the one the source's extension names.
        if (source == QLatin1String("m4a") || source == QLatin1String("m4b"))
            text = kAAC;
        else if (source == QLatin1String("wav"))
            text = kWAV;
        else if (source == QLatin1String("aif") || source == QLatin1String("aiff"))
            text = kAIFF;
    }
    QString extension;
    // Lossless takes AAC's extension: .m4b is kept, and any other source, even a .mp3, gets .m4a.
    if (text == kAAC || text == kLossless)
        extension = source == QLatin1String("m4b") ? source : QStringLiteral("m4a");
    else if (text == kWAV)
        extension = QStringLiteral("wav");
    else if (text == kAIFF)
        extension = source == QLatin1String("aif") ? source : QStringLiteral("aiff");
    else {
        text = kMP3;
        extension = QStringLiteral("mp3");
    }
    const bool mp3 = text == kMP3;
    const bool aac = text == kAAC;
    // Only MP3 and AAC set these fields, so Lossless, WAV and AIFF get type2 0 and both unknown
    // fields 0.
    return {extension, text, markerOf(extension), quint8(mp3 ? 1 : 0), quint16(mp3 || aac ? 0xffff : 0),
            quint16(mp3 ? 0x000c : aac ? 0x0033 : 0)};
}
