#include "browser/searchfilter.h"

#include "database/clsSong.h"

bool SearchFilter::isEmpty() const
{
    return title.trimmed().isEmpty() && artist.trimmed().isEmpty() && album.trimmed().isEmpty()
           && genre.trimmed().isEmpty();
}

bool SearchFilter::passes(const clsSong &song) const { return SearchMatcher(*this).passes(song); }

SearchMatcher::SearchMatcher(const SearchFilter &filter)
{
    const QString *boxes[] = {&filter.title, &filter.artist, &filter.album, &filter.genre};
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        if (!boxes[i]->trimmed().isEmpty())
            m_boxes[i] = Box{*boxes[i], QStringMatcher(*boxes[i], Qt::CaseInsensitive)};
    }
}

bool SearchMatcher::passes(const clsSong &song) const
{
    // Title, Artist, Album, Genre in this order; the first box that fails decides.
    const QString *fields[] = {&song.Title, &song.Artist, &song.Album, &song.Genre};
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        if (!m_boxes[i])
            continue;
        // A single character is found faster by a plain scan than by the prepared matcher.
        const bool found = m_boxes[i]->text.size() == 1 ? fields[i]->contains(m_boxes[i]->text, Qt::CaseInsensitive)
                                                        : m_boxes[i]->matcher.indexIn(*fields[i]) >= 0;
        if (!found)
            return false;
    }
    return true;
}
