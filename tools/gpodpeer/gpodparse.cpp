/*
 * Holds one libgpod database behind an opaque pointer: parse loads a file with itdb_parse_file and
 * keeps the result, write saves that same database with itdb_write_file, and the two counts read
 * it. write needs a successful parse first, the counts give 0 without one, and the destructor
 * frees whatever parse produced.
 */
#include <gpod/itdb.h>

#include "tools/gpodpeer/gpodparse.h"

namespace {

Itdb_iTunesDB *itdbOf(void *handle) { return static_cast<Itdb_iTunesDB *>(handle); }

}  // namespace

LibgpodDatabase::~LibgpodDatabase()
{
    if (m_itdb)
        itdb_free(itdbOf(m_itdb));
}

bool LibgpodDatabase::parse(const char *databasePath, std::string *error)
{
    GError *gerror = nullptr;
    m_itdb = itdb_parse_file(databasePath, &gerror);
    if (m_itdb)
        return true;
    *error = gerror ? gerror->message : "unknown libgpod failure";
    if (gerror)
        g_error_free(gerror);
    return false;
}

bool LibgpodDatabase::write(const char *databasePath, std::string *error)
{
    if (!m_itdb) {
        *error = "nothing parsed";
        return false;
    }
    GError *gerror = nullptr;
    if (itdb_write_file(itdbOf(m_itdb), databasePath, &gerror))
        return true;
    *error = gerror ? gerror->message : "unknown libgpod failure";
    if (gerror)
        g_error_free(gerror);
    return false;
}

long LibgpodDatabase::trackCount() const { return m_itdb ? static_cast<long>(itdb_tracks_number(itdbOf(m_itdb))) : 0; }

long LibgpodDatabase::playlistCount() const
{
    return m_itdb ? static_cast<long>(itdb_playlists_number(itdbOf(m_itdb))) : 0;
}
