#pragma once

#include "platform/multimedia/qtaudiobackend.h"

#include <optional>

class MediaPlayerHookup;
class QWidget;

// The player's part of the start-up read, on the real system. The audio device is made in `audio`
// only when Qt's media back end loads: Qt would end the program when asked for a device without
// one. Without it the program goes on without playback. Either way every start of a song first
// makes sure the system can play, and where it cannot the missing-component window, modal over
// `owner`, names what it lacks.
void startPlayback(MediaPlayerHookup &player, std::optional<platform::QtAudioBackend> &audio, QWidget *owner);
