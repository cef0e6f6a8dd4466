#include "database/songfilekind.h"

#include <QFileInfo>

namespace {

quint32 markerOf(const QString &extension)
{
    const QByteArray upper = extension.toUpper().toLatin1().leftJustified(4, ' ', true);
    return (quint32(quint8(upper[0])) << 24) | (quint32(quint8(upper[1])) << 16) | (quint32(quint8(upper[2])) << 8)
           | quint32(quint8(upper[3]));
}

}  // namespace

SongFileKind songFileKind(const QString &sourcePath, const QString &typeText)
{
    static const QString kMP3 = QStringLiteral("MPEG audio file");
    static const QString kAAC = QStringLiteral("AAC audio file");
    static const QString kLossless = QStringLiteral("Apple Lossless audio file");
    QString extension = QFileInfo(sourcePath).suffix().toLower();
    QString text;
    if (extension == QLatin1String("m4a") || extension == QLatin1String("m4b"))
        text = typeText == kLossless ? kLossless : kAAC;
    else if (extension == QLatin1String("wav"))
        text = QStringLiteral("WAV audio file");
    else if (extension == QLatin1String("aif") || extension == QLatin1String("aiff"))
        text = QStringLiteral("AIFF audio file");
    else {
        extension = QStringLiteral("mp3");
        text = kMP3;
    }
    const bool mp3 = text == kMP3;
    const bool aac = text == kAAC;
    return {extension, text, markerOf(extension), quint8(mp3 ? 1 : 0), quint16(mp3 || aac ? 0xffff : 0),
            quint16(mp3 ? 0x000c : aac ? 0x0033 : 0)};
}
