#include "app/playbackstart.h"

#include "app/mediaplayerhookup.h"
#include "platform/playermodule.h"
#include "playback/formatcheckedaudio.h"
#include "playback/widgets/fraMediaPlayer.h"
#include "shell/widgets/frmFileNeeded.h"
#include "shell/widgets/playbackcheck.h"

#include <QPointer>
#include <QTimer>

void startPlayback(MediaPlayerHookup &player, std::unique_ptr<platform::IAudioBackend> &audio, QWidget *owner)
{
    player.createNoPlayer();
    player.panel()->setPlayGate([&player, &audio, owner] {
        if (!ensurePlaybackComponents(owner))
            return false;
        if (!audio) {
            std::unique_ptr<platform::IAudioBackend> device = platform::PlayerModule::program().createBackend();
            if (!device)
                return false;
            // A song of a kind the system cannot play (an AAC song without FFmpeg's plug-in) names
            // what is missing once the player has gone on; the window opens after the step, not
            // inside it.
            const auto tell = [owner = QPointer<QWidget>(owner)](const QString &missing) {
                QTimer::singleShot(0, [owner, missing] {
                    frmFileNeeded window(missing, owner);
                    window.exec();
                });
            };
            audio = std::make_unique<FormatCheckedAudio>(
                std::move(device),
                [](platform::AudioFormat format) { return platform::PlayerModule::program().missingComponent(format); },
                tell);
            player.createPlayer(*audio);
        }
        return true;
    });
}
