#pragma once

#include <QList>

class clsITunesDB;

// What the player panel asks of the window that shows the song list. Both lists are asked for
// afresh at every step, so a selection changed during playback changes where the next step goes.
class ISongListSource {
public:
    virtual ~ISongListSource() = default;
    // The selected songs and all songs of the shown list, as song-table indices in display order.
    virtual QList<qint32> selectedSongs() const = 0;
    virtual QList<qint32> songsInList() const = 0;
    // The row number (from 1) of the list's focused row; 0 when no row has the focus.
    virtual qint32 focusedRow() const = 0;
    // Whether a side panel (the search panel or the player panel) is shown, and the switch that
    // shows or hides the player panel.
    virtual bool sidePanelShown() const = 0;
    virtual void showPlayerPanel(bool visible) = 0;
    // The database the indices belong to; null before it has been read.
    virtual clsITunesDB *database() const = 0;
};

// A fixed list of songs that is both the selection and the shown list, with the panel always
// shown: songs played without the window (the command line, the benchmark). One song plays alone,
// several play through in the order given.
class FixedSongList : public ISongListSource {
public:
    FixedSongList(clsITunesDB &db, const QList<qint32> &songs) : m_db(db), m_songs(songs) {}
    QList<qint32> selectedSongs() const override { return m_songs; }
    QList<qint32> songsInList() const override { return m_songs; }
    qint32 focusedRow() const override { return 1; }
    bool sidePanelShown() const override { return true; }
    void showPlayerPanel(bool) override {}
    clsITunesDB *database() const override { return &m_db; }

private:
    clsITunesDB &m_db;
    QList<qint32> m_songs;
};
