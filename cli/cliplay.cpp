/*
 * Plays songs named by index through the same player, song list and panel logic the window uses,
 * driven by a local event loop. The arguments are parsed first. Then every audio format among the
 * songs is checked for a missing component before any song starts. A one-second timer advances the
 * panel, reports playback errors, and prints each new song's line or a changed track time. The
 * loop ends when the panel's timer stops, and the exit code is 1 if any song failed.
 */
#include "cli/cliplay.h"

#include "cli/cliitems.h"
#include "database/clsITunesDB.h"
#include "platform/playermodule.h"
#include "playback/clsMP3Player.h"
#include "playback/playerpanellogic.h"
#include "playback/songlistsource.h"

#include <QEventLoop>
#include <QTimer>

namespace {

// Prints one tab-separated line per song: index, title, artist, album and length. Line breaks
// inside the fields become spaces, so each song stays on one output line.
QString songLine(clsITunesDB &db, qint32 index)
{
    const clsSong &song = db.getSong(index);
    QString line = QStringLiteral("%1\t%2\t%3\t%4\t%5").arg(index).arg(song.Title, song.Artist, song.Album, song.lengthMinsSecs);
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}

}  // namespace

int playSongs(clsITunesDB &db, const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString error;
    const std::optional<QList<qint32>> parsed = parseItems(db, args, false, &error);
    if (!parsed) {
        err << error << Qt::endl;
        return 2;
    }
    const QList<qint32> &songs = *parsed;
    if (songs.isEmpty()) {
        err << "Name the songs to play by their indices." << Qt::endl;
        return 2;
    }

    // The player module, and GStreamer with it, is loaded here: the other commands never load it.
    platform::PlayerModule &module = platform::PlayerModule::program();
    std::unique_ptr<platform::IAudioBackend> audio;
    // Every kind of song named must be playable (an AAC song needs more than an MP3), before any is.
    QList<platform::AudioFormat> formats{platform::AudioFormat::Mp3};
    for (const qint32 index : songs) {
        const platform::AudioFormat format = platform::audioFormatOfFile(db.getSong(index).filename);
        if (!formats.contains(format))
            formats.append(format);
    }
    QString missing;
    for (const platform::AudioFormat format : formats) {
        // Only the first missing component is kept, so the message names one of them.
        if (missing.isEmpty())
            missing = module.missingComponent(format);
    }
    // The backend is created only when nothing is missing. The assignment inside the condition
    // keeps it in `audio` for the rest of the function.
    if (!missing.isEmpty() || !(audio = module.createBackend())) {
        err << QStringLiteral("Songs cannot be played on this system: %1 is missing.").arg(missing) << Qt::endl;
        return 1;
    }
    platform::IAudioBackend &backend = *audio;
    clsMP3Player player(backend);
    FixedSongList list(db, songs);  // the songs named stand for the window's selection
    PlayerPanelLogic panel(player, list);
    bool allPlayed = true;
    qint32 shownSong = -1;
    QString shownTime;
    // A new song prints its line; a timer step within the same song prints its time when it changed.
    const auto report = [&] {
        if (panel.currentSong() != shownSong) {
            shownSong = panel.currentSong();
            shownTime.clear();
            if (shownSong >= 0)
                out << songLine(db, shownSong) << Qt::endl;
        } else if (panel.trackTime() != shownTime && !panel.trackTime().isEmpty()) {
            shownTime = panel.trackTime();
            out << shownTime << Qt::endl;
        }
    };

    QEventLoop loop;
    QTimer tmrMediaPlayer;
    tmrMediaPlayer.setInterval(1000);
    QObject::connect(&tmrMediaPlayer, &QTimer::timeout, &loop, [&] {
        // These checks come before timerStep and report, so shownSong is still the song that
        // failed when the message names it.
        if (backend.mode() == platform::AudioMode::Stopped && !backend.lastError().isEmpty()) {
            err << QStringLiteral("Song %1 could not be played: %2").arg(shownSong).arg(backend.lastError()) << Qt::endl;
            allPlayed = false;
        } else if (backend.mode() == platform::AudioMode::NotOpen && player.state == clsMP3Player::Playing) {
            err << QStringLiteral("Song %1 lies outside the iPod and was not played.").arg(shownSong) << Qt::endl;
            allPlayed = false;
        }
        panel.timerStep();
        report();
        if (!panel.timerRunning())
            loop.quit();
    });
    // Starts the first song and prints its line at once, so the output does not wait a full second
    // for the first tick.
    panel.playSelectedSong();
    report();
    tmrMediaPlayer.start();
    loop.exec();
    return allPlayed ? 0 : 1;
}
