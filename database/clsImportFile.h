#pragma once

#include <QString>

// One file queued for copying onto the iPod.
struct clsImportFile {
    QString filename;  // source file on the PC
    QString iPodFile;  // destination, e.g. <root>/iPod_Control/Music/F07/512.mp3
};
