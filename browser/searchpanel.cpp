/*
 * Builds the search panel by hand at fixed positions: a picture and a heading, a sunken rule, then
 * four labelled line edits. Every text change of any box is passed on as filterChanged. filter()
 * reads the boxes back by position in Title, Artist, Album, Genre order, the member order of
 * SearchFilter, and clearFields and focusTitle reach the boxes through the same list.
 */
#include "browser/searchpanel.h"

#include "ui/pictures.h"
#include "ui/twips.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

SearchPanel::SearchPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fraSearch"));
    auto *picture = new QLabel(this);
    picture->setPixmap(pictures::searchPanel());
    picture->setGeometry(tw(120), tw(240), tw(960), tw(960));
    auto *heading = new QLabel(QStringLiteral("Search"), this);
    QFont headingFont(QStringLiteral("Verdana"));
    headingFont.setPointSize(18);
    heading->setFont(headingFont);
    heading->setStyleSheet(QStringLiteral("color: #0000ff"));
    heading->setGeometry(tw(1200), tw(480), tw(1300), tw(600));
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(tw(120), tw(1310), tw(2280), 3);

    const char *captions[] = {"Title", "Artist", "Album", "Genre"};
    const char *names[] = {"txtTitle", "txtArtist", "txtAlbum", "txtGenre"};
    // Each box sits 840 units below the one before; its label takes the first 240 of them and its
    // edit starts right after, at 1920 + 840 × box.
    for (int box = 0; box < 4; ++box) {
        auto *label = new QLabel(QString::fromLatin1(captions[box]), this);
        label->setFont(tahoma(true));
        label->setGeometry(tw(120), tw(1680 + box * 840), tw(2295), tw(240));
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(names[box]));
        edit->setFont(tahoma());
        // The height is kept at 21 pixels or more, so a small result of tw still leaves room for a
        // line of text.
        edit->setGeometry(tw(120), tw(1920 + box * 840), tw(2295), std::max(tw(285), 21));
        connect(edit, &QLineEdit::textChanged, this, &SearchPanel::filterChanged);
        m_boxes << edit;
    }
    auto *clear = new QPushButton(QStringLiteral("Clear Fields"), this);
    clear->setObjectName(QStringLiteral("cmdClear"));
    clear->setFont(tahoma());
    clear->setGeometry(tw(480), tw(5040), tw(1455), tw(375));
    connect(clear, &QPushButton::clicked, this, &SearchPanel::clearFields);
}

SearchFilter SearchPanel::filter() const
{
    return {m_boxes[0]->text(), m_boxes[1]->text(), m_boxes[2]->text(), m_boxes[3]->text()};
}

void SearchPanel::clearFields()
{
    // Each clear() can fire textChanged and so filterChanged, one box at a time in this order.
    for (int box : {0, 2, 3, 1})  // Title, Album, Genre, Artist
        m_boxes[box]->clear();
}

void SearchPanel::focusTitle()
{
    m_boxes[0]->setFocus(Qt::ShortcutFocusReason);
    m_boxes[0]->selectAll();
}
