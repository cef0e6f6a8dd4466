#pragma once

#include <QString>

struct clsSong;

// The four boxes of the search panel. A box is passed when it holds only blanks, or when its text
// as typed (blanks kept) occurs in the song's field without regard to case; a song must pass all four.
struct SearchFilter {
    QString title;
    QString artist;
    QString album;
    QString genre;

    bool isEmpty() const;
    bool passes(const clsSong &song) const;
};
