/*
 * Holds the master-volume state for the whole run in three file-level variables. initVolume opens
 * the mixer and finds its control, and sliderMoved writes through them only once both are set. The
 * slider's 0..100 scale and the mixer's 0..65535 scale are converted both ways, with halves
 * rounded to even.
 */
#include "playback/volume.h"

#include "platform/messagebox.h"
#include "common/rounding.h"

#include <algorithm>

namespace volume {

namespace {

platform::IMixer *hMixer = nullptr;
std::optional<platform::MixerControl> volumeControl;
quint32 g_volumeValue = 0;

}  // namespace

quint32 sliderToVolume(int position)
{
    // Example: position 50 gives 0.5 × 65535 = 32767.5, which rounds to the even 32768. Positions
    // outside 0..100 are clamped first.
    return static_cast<quint32>(roundHalfEven(std::clamp(position, 0, 100) / 100.0 * 65535.0));
}

int volumeToSlider(quint32 value)
{
    // Example: 32768 gives 50.0008, which rounds to 50, so the example above comes back to the
    // same slider position.
    return static_cast<int>(roundHalfEven(std::min<quint32>(value, 65535) / 65535.0 * 100.0));
}

bool getVolumeControl(platform::IMixer &mixer, platform::MixerControl &control)
{
    const auto found = mixer.masterVolumeControl();
    if (!found)
        return false;
    control = *found;
    return true;
}

bool getVolumeValue(platform::IMixer &mixer, const platform::MixerControl &control, quint32 &value)
{
    const auto read = mixer.readVolume(control);
    if (!read)
        return false;
    value = *read;
    return true;
}

bool setVolumeValue(platform::IMixer &mixer, const platform::MixerControl &control, quint32 value)
{
    return mixer.writeVolume(control, value);
}

void initVolume(platform::IMixer &mixer, IVolumeSlider &slider)
{
    // Cleared first, so that after a failed open sliderMoved writes nothing.
    hMixer = nullptr;
    volumeControl.reset();
    if (!mixer.open()) {
        platform::showMessage(platform::MessageIcon::None, QStringLiteral("Couldn't open the mixer."));
        return;
    }
    hMixer = &mixer;
    platform::MixerControl control;
    if (!getVolumeControl(mixer, control)) {
        slider.setAvailable(false);
        return;
    }
    volumeControl = control;
    // A failed read leaves both the slider and g_volumeValue as they were.
    if (getVolumeValue(mixer, control, g_volumeValue))
        slider.setPosition(volumeToSlider(g_volumeValue));
}

void sliderMoved(int position)
{
    g_volumeValue = sliderToVolume(position);
    if (hMixer && volumeControl)
        setVolumeValue(*hMixer, *volumeControl, g_volumeValue);  // a failed write is not reported
}

quint32 volumeValue()
{
    return g_volumeValue;
}

void resetVolume()
{
    hMixer = nullptr;
    volumeControl.reset();
    g_volumeValue = 0;
}

}  // namespace volume
