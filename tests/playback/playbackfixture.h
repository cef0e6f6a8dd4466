#pragma once

#include "database/clsITunesDB.h"
#include "playback/songlistsource.h"
#include "tests/support/testutil.h"

#include <QList>
#include <QString>

#include <memory>

namespace playbacktest {

// An iPod written by libgpod with `count` songs "Song 0".."Song n-1" by "Artist i" on "Album i",
// 100 + i seconds long, i % 6 stars, whose files are iPod_Control/Music/F00/S<i>.mp3. The files
// exist only when `files` holds data (the same bytes for each song).
class PlaybackIPod {
public:
    explicit PlaybackIPod(int count = 10, const QByteArray &files = QByteArray());
    ~PlaybackIPod();
    QString root() const { return m_ipod.root(); }
    QString songFile(int song) const;
    clsITunesDB &db() { return *m_db; }

private:
    testutil::TempIPod m_ipod;
    std::unique_ptr<clsITunesDB> m_db;
};

// The song list of a window, as the test sets it: the list shows every song in order unless
// `list` is set; the selection is given with its focused row.
class FakeSongList : public ISongListSource {
public:
    explicit FakeSongList(clsITunesDB *db) : m_db(db) {}

    void select(const QList<qint32> &songs, qint32 focusedRow)
    {
        selected = songs;
        focused = focusedRow;
    }

    QList<qint32> selectedSongs() const override { return selected; }
    QList<qint32> songsInList() const override;
    qint32 focusedRow() const override { return focused; }
    bool sidePanelShown() const override { return searchShown || playerShown; }
    void showPlayerPanel(bool visible) override
    {
        playerShown = visible;
        ++panelSwitches;
    }
    clsITunesDB *database() const override { return m_db; }

    QList<qint32> selected;
    QList<qint32> list;  // empty: every song of the database
    qint32 focused = 0;
    bool searchShown = false;
    bool playerShown = false;
    int panelSwitches = 0;

private:
    clsITunesDB *m_db;
};

// The song index in a song file's name (…/S7.mp3 gives 7); -1 for any other path.
int songOfPath(const QString &path);

// The MP3 bytes of a 440 Hz tone of `seconds`, made with sox and lame in a temporary folder.
QByteArray toneMp3(double seconds);

}  // namespace playbacktest
