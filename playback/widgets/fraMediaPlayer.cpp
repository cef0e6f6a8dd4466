/*
 * Builds the player panel's widgets in the constructor and routes every button and timer tick
 * through act. act calls one PlayerPanelLogic operation, then showState copies the logic's texts
 * and timer flag onto the widgets. The player and the logic exist only after createPlayer; before
 * that act returns without effect. Play, Next, Previous and the Play command first pass the play
 * gate, while Stop and the timer do not. The volume slider writes the master volume on each value
 * change, and VolumeSlider sets it from the system with its signals blocked.
 */
#include "playback/widgets/fraMediaPlayer.h"

#include "playback/clsMP3Player.h"
#include "playback/playerpanellogic.h"
#include "playback/volume.h"
#include "ui/twips.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

// The slider as the volume module sets it: setting it from the system's volume is not a move, so
// it writes nothing back.
class fraMediaPlayer::VolumeSlider : public IVolumeSlider {
public:
    VolumeSlider(QLabel *label, QSlider *slider) : m_label(label), m_slider(slider) {}
    void setPosition(int position) override
    {
        // Blocking valueChanged keeps this setting from reaching volume::sliderMoved and writing
        // the value just read back to the mixer.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(position);
    }
    void setAvailable(bool available) override
    {
        m_slider->setVisible(available);
        m_slider->setEnabled(available);
        m_label->setVisible(available);
    }

private:
    QLabel *m_label;
    QSlider *m_slider;
};

namespace {

QPushButton *playerButton(const char *name, const char *caption, const char *toolTip, QWidget *parent)
{
    auto *button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromLatin1(toolTip));
    button->setFont(tahoma());
    button->setMinimumWidth(tw(540));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFocusPolicy(Qt::NoFocus);  // the list keeps the keyboard
    return button;
}

QLabel *boldLabel(const char *name, const char *text, QWidget *parent)
{
    auto *label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(tahoma(true));
    return label;
}

}  // namespace

fraMediaPlayer::fraMediaPlayer(ISongListSource &songs, QWidget *parent) : QWidget(parent), m_songs(songs)
{
    // The window's place for it carries the name fraMediaPlayer; this is what fills it.
    setObjectName(QStringLiteral("fraMediaPlayerControls"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(tw(120), tw(240), tw(90), tw(120));
    layout->setSpacing(tw(90));

    // The heading matches the search panel's, which shares this place.
    auto *heading = new QLabel(QStringLiteral("Player"), this);
    heading->setObjectName(QStringLiteral("Label6"));
    QFont headingFont(QStringLiteral("Verdana"));
    headingFont.setPointSize(18);
    heading->setFont(headingFont);
    heading->setStyleSheet(QStringLiteral("color: #0000ff"));
    layout->addWidget(heading);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(tw(30));
    m_cmdPrev = playerButton("cmdPrev", "<<", "Previous Track", this);
    m_cmdPlay = playerButton("cmdPlay", "> II", "Play / Pause", this);
    m_cmdStop = playerButton("cmdStop", "[ ]", "Stop", this);
    m_cmdNext = playerButton("cmdNext", ">>", "Next Track", this);
    for (QPushButton *button : {m_cmdPrev, m_cmdPlay, m_cmdStop, m_cmdNext})
        buttons->addWidget(button);
    layout->addLayout(buttons);

    m_lblPlayerStatus = boldLabel("lblPlayerStatus", "Status: Stopped", this);
    m_lblTrackTime = boldLabel("lblTrackTime", "[0:00]", this);
    layout->addWidget(m_lblPlayerStatus);
    layout->addWidget(m_lblTrackTime);

    m_txtSongInfo = new QPlainTextEdit(this);
    m_txtSongInfo->setObjectName(QStringLiteral("txtSongInfo"));
    m_txtSongInfo->setFont(tahoma());
    m_txtSongInfo->setReadOnly(true);
    m_txtSongInfo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_txtSongInfo->setMinimumHeight(tw(2400));
    layout->addWidget(m_txtSongInfo, 1);

    m_lblVolume = new QLabel(QStringLiteral("Volume:"), this);
    m_lblVolume->setObjectName(QStringLiteral("lblVolume"));
    m_lblVolume->setFont(tahoma());
    m_slideVol = new QSlider(Qt::Horizontal, this);
    m_slideVol->setObjectName(QStringLiteral("slideVol"));
    m_slideVol->setRange(0, 100);
    m_slideVol->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_lblVolume);
    layout->addWidget(m_slideVol);
    m_volumeSlider = std::make_unique<VolumeSlider>(m_lblVolume, m_slideVol);
    // Every move while it is dragged and every change after it: the same write.
    connect(m_slideVol, &QSlider::valueChanged, this, [](int value) { volume::sliderMoved(value); });

    m_tmrMediaPlayer = new QTimer(this);
    m_tmrMediaPlayer->setObjectName(QStringLiteral("tmrMediaPlayer"));
    m_tmrMediaPlayer->setInterval(1000);
    // showState starts and stops the timer from the logic's timerRunning flag, so each tick calls
    // timerStep once a second only while a song plays.
    connect(m_tmrMediaPlayer, &QTimer::timeout, this, [this] { act(&PlayerPanelLogic::timerStep); });
    // Pause and resume also pass through the gate, so while the gate answers false a playing song
    // cannot be paused with this button.
    connect(m_cmdPlay, &QPushButton::clicked, this, [this] {
        if (mayStartPlaying())
            act(&PlayerPanelLogic::cmdPlayClick);
    });
    // Stop is not gated, so once the player exists a song can always be stopped.
    connect(m_cmdStop, &QPushButton::clicked, this, [this] { act(&PlayerPanelLogic::cmdStopClick); });
    connect(m_cmdNext, &QPushButton::clicked, this, [this] {
        if (mayStartPlaying())
            act(&PlayerPanelLogic::cmdNextClick);
    });
    connect(m_cmdPrev, &QPushButton::clicked, this, [this] {
        if (mayStartPlaying())
            act(&PlayerPanelLogic::cmdPrevClick);
    });
}

fraMediaPlayer::~fraMediaPlayer()
{
    // The logic holds a reference to the player, so it is destroyed first.
    m_logic.reset();
    m_player.reset();  // stops the song
}

void fraMediaPlayer::createPlayer(platform::IAudioBackend &backend)
{
    // The old logic is destroyed before its player is replaced because it refers to that player.
    // Replacing the player destroys the old one, which stops its song. The new logic starts with
    // its offsets and texts at their defaults.
    m_logic.reset();
    m_player = std::make_unique<clsMP3Player>(backend);
    m_logic = std::make_unique<PlayerPanelLogic>(*m_player, m_songs);
}

void fraMediaPlayer::initVolume(platform::IMixer &mixer)
{
    volume::initVolume(mixer, *m_volumeSlider);
}

void fraMediaPlayer::act(void (PlayerPanelLogic::*operation)())
{
    // Before createPlayer there is no logic: nothing happens and the widgets keep what they show.
    if (!m_logic)
        return;
    ((*m_logic).*operation)();
    showState();
}

bool fraMediaPlayer::act(bool (PlayerPanelLogic::*operation)())
{
    // Without a logic the answer is false, as when no step is possible.
    if (!m_logic)
        return false;
    const bool result = ((*m_logic).*operation)();
    showState();
    return result;
}

void fraMediaPlayer::playSelectedSong()
{
    // Only this Play command is gated here; getNextSong and getPrevSong below go straight to the
    // logic.
    if (mayStartPlaying())
        act(&PlayerPanelLogic::playSelectedSong);
}

bool fraMediaPlayer::getNextSong()
{
    return act(&PlayerPanelLogic::getNextSong);
}

bool fraMediaPlayer::getPrevSong()
{
    return act(&PlayerPanelLogic::getPrevSong);
}

void fraMediaPlayer::showState()
{
    QString info = m_logic->songInfo();
    // The logic's text uses \r\n line ends. Converting them makes the comparison below match the
    // box's own plain text.
    info.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // The text is set only when it has changed, so the timer does not reset the box every second
    // and lose its scroll position and selection.
    if (m_txtSongInfo->toPlainText() != info)
        m_txtSongInfo->setPlainText(info);
    m_lblPlayerStatus->setText(m_logic->playerStatus());
    m_lblTrackTime->setText(m_logic->trackTime());
    // The timer is started or stopped only when its state differs, because starting a running
    // QTimer would push its next tick a full second back.
    if (m_logic->timerRunning() != m_tmrMediaPlayer->isActive()) {
        if (m_logic->timerRunning())
            m_tmrMediaPlayer->start();
        else
            m_tmrMediaPlayer->stop();
    }
}
