#pragma once

#include "database/clsExportedSong.h"

#include <QList>
#include <QString>

class clsITunesDB;

// Writes "iTunes Import.xml": a property list that iTunes imports (File, Import) to add the
// copies of a transfer to its library.
class clsITunesExporter {
public:
    explicit clsITunesExporter(clsITunesDB &db) : m_db(db) {}

    // The file's whole text: UTF-8, every line ended by CR LF.
    QByteArray importFileText(const QList<clsExportedSong> &songList) const;
    // Writes `fldr` + "iTunes Import.xml" (`fldr` exists and ends in "/"), replacing an older one
    // (or a link of that name, which is not followed).
    // Throws platform::RuntimeFailure when it cannot be written.
    void createImportFile(const QString &fldr, const QList<clsExportedSong> &songList) const;

    // The path as a URL's path: backslashes made "/", every byte but the unreserved characters of
    // RFC 3986 and "/" percent-encoded, so a reader gets the path back exactly ("100%20Pure.mp3"
    // stays so, "A b" is "A%20b").
    static QString URLEncode(const QString &strInput);

private:
    clsITunesDB &m_db;
};
