#pragma once

#include "platform/audiobackend.h"
#include "platform/audioformat.h"

#include <QLibrary>
#include <QString>

#include <memory>

namespace platform {

// The player module: the shared library that holds the audio device over GStreamer. The programs
// link neither it nor GStreamer; it is loaded when something is first played, so that a program
// that only reads the iPod starts as fast as a QtCore program can, and so that a PC without
// GStreamer still runs everything but playback.
class PlayerModule {
public:
    // The program's own module: the file TARVEX_PLAYER_MODULE names, else the first that exists of
    // lib/tarvex/ beside the program (the portable folder), ../lib/tarvex/ (the build tree) and the
    // installed one.
    static PlayerModule &program();

    explicit PlayerModule(const QString &file);

    // What playing songs of `format` lacks, as a user looks for it: the Debian package of a
    // library the module cannot load, what the module finds missing in GStreamer (see
    // missingGStreamerComponent), or the module's own file name where it is not there or damaged.
    // Empty when songs of that format can be played. Loads the module on first use.
    QString missingComponent(AudioFormat format = AudioFormat::Mp3);

    // A new audio device, or null where missingComponent() names something.
    std::unique_ptr<IAudioBackend> createBackend();

    QString file() const { return m_library.fileName(); }

private:
    bool load();

    QLibrary m_library;
    bool m_tried = false;
    QString m_loadFailure;
    using MissingFunction = void (*)(int, QString *);
    using CreateFunction = IAudioBackend *(*)();
    MissingFunction m_missing = nullptr;
    CreateFunction m_create = nullptr;
};

// The program's module's answer for MP3 files: what the missing-component window names.
QString missingPlaybackComponent();

// The name for the failure of loading the module `moduleFile` from the loader's error text: the
// Debian package of a missing GStreamer library, else the missing library's file name, else the
// module's own file name.
QString componentForLoadError(const QString &error, const QString &moduleFile);

}  // namespace platform
