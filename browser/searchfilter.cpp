#include "browser/searchfilter.h"

#include "database/clsSong.h"

namespace {

bool boxPasses(const QString &box, const QString &field)
{
    if (box.trimmed().isEmpty())
        return true;
    return field.contains(box, Qt::CaseInsensitive);
}

}  // namespace

bool SearchFilter::isEmpty() const
{
    return title.trimmed().isEmpty() && artist.trimmed().isEmpty() && album.trimmed().isEmpty()
           && genre.trimmed().isEmpty();
}

bool SearchFilter::passes(const clsSong &song) const
{
    // Title, Artist, Album, Genre in this order; the first box that fails decides.
    return boxPasses(title, song.Title) && boxPasses(artist, song.Artist) && boxPasses(album, song.Album)
           && boxPasses(genre, song.Genre);
}
