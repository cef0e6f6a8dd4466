#include "topc/clsITunesExporter.h"

#include "database/clsITunesDB.h"
#include "platform/filecopy.h"
#include "platform/runtimefailure.h"
#include "platform/systemerror.h"

#include <QUrl>

#include <algorithm>

QString clsITunesExporter::URLEncode(const QString &strInput)
{
    QString path = strInput;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // RFC 3986: all but the unreserved characters and the path's own "/" as UTF-8 bytes in "%XX".
    return QString::fromLatin1(QUrl::toPercentEncoding(path, QByteArrayLiteral("/")));
}

QByteArray clsITunesExporter::importFileText(const QList<clsExportedSong> &songList) const
{
    QString text;
    const auto line = [&text](const QString &content) {
        text += content;
        text += QLatin1String("\r\n");
    };
    line(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"));
    line(QStringLiteral("<plist version=\"1.0\">"));
    line(QStringLiteral("<dict>"));
    line(QStringLiteral("<key>Tracks</key>"));
    line(QStringLiteral("<dict>"));
    qint32 number = 0;
    for (const clsExportedSong &exported : songList) {
        ++number;
        const clsSong &song = m_db.getSong(exported.songIndex);
        // iTunes keys its tracks by "Track ID" and rates them 0 to 100, 20 a star.
        line(QStringLiteral("<key>%1</key>").arg(number));
        line(QStringLiteral("<dict>"));
        line(QStringLiteral("<key>Track ID</key><integer>%1</integer>").arg(number));
        line(QStringLiteral("<key>Track Number</key><integer>%1</integer>").arg(song.trackNbr));
        // A damaged rating byte can read as more than five stars; iTunes takes 0 to 100.
        line(QStringLiteral("<key>Rating</key><integer>%1</integer>").arg(std::clamp(qint32(song.rating) * 20, 0, 100)));
        // Percent-encoded, the location holds no "]]>" and no control character; a Linux path
        // begins with "/" already.
        line(QStringLiteral("<key>Location</key><string><![CDATA[file://localhost") + URLEncode(exported.physicalLocation) +
             QStringLiteral("]]></string>"));
        line(QStringLiteral("</dict>"));
    }
    line(QStringLiteral("</dict>"));
    line(QStringLiteral("</dict>"));
    line(QStringLiteral("</plist>"));
    return text.toUtf8();
}

void clsITunesExporter::createImportFile(const QString &fldr, const QList<clsExportedSong> &songList) const
{
    // Written under a new name and renamed over the old file: a link standing there is replaced,
    // never written through.
    const QString path = fldr + QStringLiteral("iTunes Import.xml");
    try {
        platform::CopyOptions options;
        options.flush = false;  // an export, which nothing on the iPod points at
        platform::writeFile(path, importFileText(songList), options);
    } catch (const platform::RuntimeFailure &failure) {
        throw platform::makeFailure(platform::ErrorNumber::PathFileAccess, QStringLiteral("cannot write"), path,
                                    failure.reason().isEmpty() ? failure.description() : failure.reason());
    }
}
