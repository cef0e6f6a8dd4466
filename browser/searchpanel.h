#pragma once

#include "browser/searchfilter.h"

#include <QList>
#include <QWidget>

class QLineEdit;

// The search panel fraSearch: four boxes (txtTitle, txtArtist, txtAlbum, txtGenre) and "Clear
// Fields" (cmdClear). Every change of a box's text is a filterChanged, one per keystroke.
class SearchPanel : public QWidget {
    Q_OBJECT

public:
    explicit SearchPanel(QWidget *parent = nullptr);

    SearchFilter filter() const;
    // "Clear Fields": empties the boxes in the order Title, Album, Genre, Artist.
    void clearFields();
    // Puts the cursor in the Title box.
    void focusTitle();

signals:
    void filterChanged();

private:
    QList<QLineEdit *> m_boxes;  // Title, Artist, Album, Genre
};
