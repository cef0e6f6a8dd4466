#include "browser/searchfilter.h"

#include "database/clsSong.h"

#include <algorithm>

bool SearchFilter::isEmpty() const
{
    return title.trimmed().isEmpty() && artist.trimmed().isEmpty() && album.trimmed().isEmpty()
           && genre.trimmed().isEmpty();
}

bool SearchFilter::passes(const clsSong &song) const { return SearchMatcher(*this).passes(song); }

QString withoutAccents(const QString &text)
{
    // Plain ASCII, the common case, has nothing to take off.
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return text;
    // Decomposed, "é" is "e" and a combining acute accent, "ﬁ" is "fi"; the marks go.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString plain;
    plain.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            plain += c;
    return plain;
}

SearchMatcher::SearchMatcher(const SearchFilter &filter)
{
    const QString *boxes[] = {&filter.title, &filter.artist, &filter.album, &filter.genre};
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        if (boxes[i]->trimmed().isEmpty())
            continue;
        const QString text = withoutAccents(*boxes[i]);
        m_boxes[i] = Box{text, QStringMatcher(text, Qt::CaseInsensitive)};
    }
}

bool SearchMatcher::passes(const clsSong &song) const
{
    // Title, Artist, Album, Genre in this order; the first box that fails decides.
    const QString *fields[] = {&song.Title, &song.Artist, &song.Album, &song.Genre};
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        if (!m_boxes[i])
            continue;
        const QString field = withoutAccents(*fields[i]);
        // A single character is found faster by a plain scan than by the prepared matcher.
        const bool found = m_boxes[i]->text.size() == 1 ? field.contains(m_boxes[i]->text, Qt::CaseInsensitive)
                                                        : m_boxes[i]->matcher.indexIn(field) >= 0;
        if (!found)
            return false;
    }
    return true;
}
