#pragma once

#include "platform/audiobackend.h"

#include <memory>

class MediaPlayerHookup;
class QWidget;

// The player's part of the start-up read, on the real system. Nothing of the sound system is
// loaded at the start: the Play command becomes available, and the first song played loads the
// player module and makes the audio device in `audio`. Every start of a song first makes sure the
// system can play; where it cannot, the missing-component window, modal over `owner`, names what
// it lacks, nothing is played and the program goes on without playback.
void startPlayback(MediaPlayerHookup &player, std::unique_ptr<platform::IAudioBackend> &audio, QWidget *owner);
