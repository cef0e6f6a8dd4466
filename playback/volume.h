#pragma once

#include "platform/mixer.h"

#include <optional>

// The volume slider as the master-volume module sees it: a position from 0 to 100 that it sets
// once at start, and hides when there is no volume to set.
class IVolumeSlider {
public:
    virtual ~IVolumeSlider() = default;
    virtual void setPosition(int position) = 0;
    virtual void setAvailable(bool available) = 0;  // shown and enabled, or hidden and disabled
};

// The module `volume`: the slider sets the system's master volume. Its state lives for the whole
// run: the mixer (kept open), the volume control found on it, and the value last read or written.
namespace volume {

// Finds the master volume control once, when the main window loads, and sets `slider` from it.
// No mixer at all: the message "Couldn't open the mixer.", and the slider stays as it is.
void initVolume(platform::IMixer &mixer, IVolumeSlider &slider);

bool getVolumeControl(platform::IMixer &mixer, platform::MixerControl &control);
bool getVolumeValue(platform::IMixer &mixer, const platform::MixerControl &control, quint32 &value);
bool setVolumeValue(platform::IMixer &mixer, const platform::MixerControl &control, quint32 value);

// The slider has moved to `position`: the master volume follows. Writes nothing before
// initVolume has found a control.
void sliderMoved(int position);

// Slider 0..100 and volume 0..65535, each way to the nearest (halves to even).
quint32 sliderToVolume(int position);
int volumeToSlider(quint32 value);

// The value last read or written.
quint32 volumeValue();

// Forgets the mixer and control (tests; the program keeps them to the end).
void resetVolume();

}  // namespace volume
