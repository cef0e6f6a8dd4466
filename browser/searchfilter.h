#pragma once

#include <QString>
#include <QStringMatcher>

#include <array>
#include <optional>

struct clsSong;

// `text` with its accents taken off: decomposed (compatibility forms too), the combining marks
// dropped. "Café" gives "Cafe", "Ｂｅｅ" "Bee".
QString withoutAccents(const QString &text);

// The four boxes of the search panel. A box is passed when it holds only blanks, or when its text
// as typed (blanks kept) occurs in the song's field without regard to case or accents ("cafe"
// finds "Café", as the list's sort puts them side by side); a song must pass all four.
struct SearchFilter {
    QString title;
    QString artist;
    QString album;
    QString genre;

    bool isEmpty() const;
    bool passes(const clsSong &song) const;
};

// A filter made ready for a whole list: which boxes take part is decided once, and each box's
// text is searched for with a prepared matcher rather than anew for every song.
class SearchMatcher {
public:
    explicit SearchMatcher(const SearchFilter &filter = {});
    bool passes(const clsSong &song) const;

private:
    struct Box {
        QString text;
        QStringMatcher matcher;  // prepared for texts of two characters and more
    };
    std::array<std::optional<Box>, 4> m_boxes;  // Title, Artist, Album, Genre
};
