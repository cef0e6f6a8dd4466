#pragma once

#include <QString>

#include <optional>

namespace platform {

// A volume control found on the mixer: which device it belongs to and how it is named there.
struct MixerControl {
    QString device;  // the sound server's sink, or the ALSA card
    QString name;    // "Master" on ALSA; the sink's name on the sound server
};

// The system's master volume, on the scale 0 to 65535. Opened once and kept open for the run.
// No call waits long: where no sound system answers, each gives up within a fraction of a second.
class IMixer {
public:
    virtual ~IMixer() = default;
    // False when there is no mixer to talk to at all (no sound server, no ALSA mixer).
    virtual bool open() = 0;
    // The master (speakers) volume control, or nullopt when the mixer has none.
    virtual std::optional<MixerControl> masterVolumeControl() = 0;
    virtual std::optional<quint32> readVolume(const MixerControl &control) = 0;
    // Sets every channel of the control to `value`.
    virtual bool writeVolume(const MixerControl &control, quint32 value) = 0;
};

}  // namespace platform
