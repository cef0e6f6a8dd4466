#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>

#include <array>
#include <vector>

class clsITunesDB;

// The rows of the main window's list: playlist-table indices in the playlist view, song-table
// indices in the song view. Cells are formatted from the database when they are drawn, so a list
// of 50,000 songs holds 50,000 numbers and no strings.
class MusicListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum class Content { Playlists, Songs };
    static constexpr int kSongColumns = 12;  // Title .. Filename, then the hidden Index
    static constexpr int kIndexColumn = 11;  // 0-based

    explicit MusicListModel(QObject *parent = nullptr);

    void setDatabase(clsITunesDB *db) { m_db = db; }

    // Rebuilding: startRows() removes every row, appendRow() adds one at the end (between the two
    // nothing is shown until finishRows(); outside them the row appears at once).
    void startRows(Content content);
    void appendRow(qint32 value);
    void finishRows();
    void clearRows();

    Content content() const { return m_content; }
    // The playlist or song index of a row (0-based).
    qint32 rowValue(int row) const { return m_rows.at(static_cast<size_t>(row)); }
    const std::vector<qint32> &rowValues() const { return m_rows; }

    // The column headers; none, the twelve song headers or the four playlist headers.
    void setHeaders(const QStringList &headers);
    const QStringList &headers() const { return m_headers; }
    // Playlist rows fill their three further cells only in the "columns" mode.
    void setPlaylistCellsFilled(bool filled) { m_playlistCells = filled; }
    // Playlist rows show the large picture (icon mode) or the small one.
    void setLargePictures(bool large);

    // The header that carries the sort picture (-1: none), ascending or descending.
    void setSortPicture(int column, Qt::SortOrder order);
    int sortPictureColumn() const { return m_sortColumn; }

    // Sorts the rows by the display texts of `column` (0-based) as the user's language orders
    // words, without regard to case (textorder.h); rows with equal texts keep their order.
    // Selections and the current row follow their rows.
    void sortRows(int column, Qt::SortOrder order);

    QString cellText(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString songCell(qint32 song, int column) const;
    QString playlistCell(qint32 playlist, int column) const;

    clsITunesDB *m_db = nullptr;
    Content m_content = Content::Playlists;
    std::vector<qint32> m_rows;
    QStringList m_headers;
    bool m_playlistCells = false;
    bool m_largePictures = false;
    bool m_rebuilding = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    // Drawn on first use, when a GUI application exists.
    mutable QIcon m_songPicture, m_playlistLarge, m_playlistSmall;
    mutable std::array<QIcon, 2> m_sortPictures;
};
