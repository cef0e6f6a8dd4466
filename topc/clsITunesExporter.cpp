#include "topc/clsITunesExporter.h"

#include "database/clsITunesDB.h"
#include "platform/runtimefailure.h"
#include "platform/systemerror.h"

#include <QSaveFile>

QString clsITunesExporter::URLEncode(const QString &strInput)
{
    QString encoded = strInput;
    return encoded.replace(QLatin1Char('\\'), QLatin1Char('/'));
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
        line(QStringLiteral("<key>Rating</key><integer>%1</integer>").arg(qint32(song.rating) * 20));
        // A Linux path begins with "/" already.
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
    const QString path = fldr + QStringLiteral("iTunes Import.xml");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(importFileText(songList)) < 0 || !file.commit())
        throw platform::makeFailure(platform::ErrorNumber::PathFileAccess, QStringLiteral("cannot write"), path,
                                    file.errorString());
}
