#pragma once

#include "platform/playermodule.h"

#include <functional>

class QWidget;

// To be asked before a song is played. When the system lacks a part that playback needs (the
// player module, GStreamer, its MP3 decoder or its sound-server sink), the missing-component window
// names it, modal over `owner`, and false is returned: the song is not played and the program goes on without playback. Once playback was
// found possible the question is not asked again during the run.
bool ensurePlaybackComponents(QWidget *owner,
                              const std::function<QString()> &missingComponent = platform::missingPlaybackComponent);
