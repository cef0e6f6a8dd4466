#pragma once

#include <QString>

// One song copied to the PC, for the iTunes import file.
struct clsExportedSong {
    qint32 songIndex = 0;
    QString physicalLocation;
};
