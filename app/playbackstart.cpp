#include "app/playbackstart.h"

#include "app/mediaplayerhookup.h"
#include "platform/multimedia/playbacksupport.h"
#include "playback/widgets/fraMediaPlayer.h"
#include "shell/widgets/playbackcheck.h"

void startPlayback(MediaPlayerHookup &player, std::optional<platform::QtAudioBackend> &audio, QWidget *owner)
{
    if (platform::missingMediaBackend().isEmpty())
        player.createPlayer(audio.emplace());
    else
        player.createNoPlayer();
    player.panel()->setPlayGate([owner] { return ensurePlaybackComponents(owner); });
}
