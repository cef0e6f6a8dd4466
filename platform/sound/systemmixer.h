#pragma once

#include "platform/mixer.h"

#include <memory>

namespace platform {

// The desktop's master volume: the sound server's default sink through libpulse (PulseAudio, and
// PipeWire through its PulseAudio service), or, where no sound server answers, ALSA's "Master"
// control on the "default" device.
class SystemMixer : public IMixer {
public:
    SystemMixer();
    ~SystemMixer() override;
    SystemMixer(const SystemMixer &) = delete;
    SystemMixer &operator=(const SystemMixer &) = delete;

    bool open() override;
    std::optional<MixerControl> masterVolumeControl() override;
    std::optional<quint32> readVolume(const MixerControl &control) override;
    bool writeVolume(const MixerControl &control, quint32 value) override;

    // Which of the two the mixer talks to once opened: "pulse", "alsa" or empty.
    QString kind() const;

    class Backend;

private:
    std::unique_ptr<Backend> m_backend;
};

// The sound server's volume scale (100 % is 65536) and ours (65535), each way to the nearest.
quint32 fromPulseVolume(quint32 pulse);
quint32 toPulseVolume(quint32 value);

}  // namespace platform
