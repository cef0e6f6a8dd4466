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
    // Writes `fldr` + "iTunes Import.xml" (`fldr` exists and ends in "/"), replacing an older one.
    // Throws platform::RuntimeFailure when it cannot be written.
    void createImportFile(const QString &fldr, const QList<clsExportedSong> &songList) const;

    // Every backslash made a "/"; nothing else is encoded.
    static QString URLEncode(const QString &strInput);

private:
    clsITunesDB &m_db;
};
