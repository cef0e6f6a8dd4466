#pragma once

#include <functional>

#include <QWidget>

#include <memory>

class clsMP3Player;
class ISongListSource;
class PlayerPanelLogic;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTimer;
namespace platform {
class IAudioBackend;
class IMixer;
}

// The player panel of the main window: the buttons, the song's details, the track time and the
// master-volume slider. The stepping lives in PlayerPanelLogic; this widget shows its state.
class fraMediaPlayer : public QWidget {
    Q_OBJECT

public:
    explicit fraMediaPlayer(ISongListSource &songs, QWidget *parent = nullptr);
    ~fraMediaPlayer() override;

    // The player, made once the database has been read; until then the buttons do nothing.
    void createPlayer(platform::IAudioBackend &backend);
    // Sets the volume slider from the system's master volume (the window's load step).
    void initVolume(platform::IMixer &mixer);

    // Asked before a song is started (Play, Next, Previous, the Play command): when it answers
    // false, nothing is started. The program's start sets it to the check of what playback needs
    // from the system; without one every start goes ahead.
    void setPlayGate(std::function<bool()> gate) { m_playGate = std::move(gate); }

    // The Play command.
    void playSelectedSong();
    bool getNextSong();
    bool getPrevSong();

    PlayerPanelLogic *logic() const { return m_logic.get(); }
    clsMP3Player *player() const { return m_player.get(); }
    QPushButton *cmdPrev() const { return m_cmdPrev; }
    QPushButton *cmdPlay() const { return m_cmdPlay; }
    QPushButton *cmdStop() const { return m_cmdStop; }
    QPushButton *cmdNext() const { return m_cmdNext; }
    QLabel *lblPlayerStatus() const { return m_lblPlayerStatus; }
    QLabel *lblTrackTime() const { return m_lblTrackTime; }
    QPlainTextEdit *txtSongInfo() const { return m_txtSongInfo; }
    QSlider *slideVol() const { return m_slideVol; }
    QTimer *tmrMediaPlayer() const { return m_tmrMediaPlayer; }

private:
    class VolumeSlider;
    // Runs one operation of the logic, then shows its state.
    void act(void (PlayerPanelLogic::*operation)());
    bool act(bool (PlayerPanelLogic::*operation)());
    void showState();

    bool mayStartPlaying() const { return !m_playGate || m_playGate(); }

    std::function<bool()> m_playGate;
    ISongListSource &m_songs;
    std::unique_ptr<clsMP3Player> m_player;
    std::unique_ptr<PlayerPanelLogic> m_logic;
    std::unique_ptr<VolumeSlider> m_volumeSlider;

    QPushButton *m_cmdPrev;
    QPushButton *m_cmdPlay;
    QPushButton *m_cmdStop;
    QPushButton *m_cmdNext;
    QLabel *m_lblPlayerStatus;
    QLabel *m_lblTrackTime;
    QPlainTextEdit *m_txtSongInfo;
    QLabel *m_lblVolume;
    QSlider *m_slideVol;
    QTimer *m_tmrMediaPlayer;
};
