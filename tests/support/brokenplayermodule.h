#pragma once

#include <QString>

namespace testutil {

// The player module that the tests load (TARVEX_PLAYER_MODULE, set for every test by the build).
QString builtPlayerModule();

// Puts into `folder` a copy of the player module that needs GStreamer's core library from a folder
// that does not exist: as on a PC without libgstreamer1.0-0, the module is found but does not
// load. Returns the copy's path, or an empty text (with the reason in `error`).
QString makePlayerModuleWithoutGStreamer(const QString &folder, QString *error);

}  // namespace testutil
