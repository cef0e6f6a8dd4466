#include "app/playbackstart.h"

#include "app/mediaplayerhookup.h"
#include "platform/playermodule.h"
#include "playback/widgets/fraMediaPlayer.h"
#include "shell/widgets/playbackcheck.h"

void startPlayback(MediaPlayerHookup &player, std::unique_ptr<platform::IAudioBackend> &audio, QWidget *owner)
{
    player.createNoPlayer();
    player.panel()->setPlayGate([&player, &audio, owner] {
        if (!ensurePlaybackComponents(owner))
            return false;
        if (!audio) {
            audio = platform::PlayerModule::program().createBackend();
            if (!audio)
                return false;
            player.createPlayer(*audio);
        }
        return true;
    });
}
