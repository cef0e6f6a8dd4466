#pragma once

#include <string>

// libgpod's own parse of one iTunesDB file (itdb_parse_file), kept apart from the Qt side because
// glib's headers and Qt's keyword macros do not mix.
class LibgpodDatabase {
public:
    LibgpodDatabase() = default;
    ~LibgpodDatabase();
    LibgpodDatabase(const LibgpodDatabase &) = delete;
    LibgpodDatabase &operator=(const LibgpodDatabase &) = delete;

    // Parses the file; false with `error` set when libgpod refuses it.
    bool parse(const char *databasePath, std::string *error);
    // Writes the parsed database to `databasePath` (itdb_write_file); false with `error` set on failure.
    bool write(const char *databasePath, std::string *error);
    long trackCount() const;
    long playlistCount() const;

private:
    void *m_itdb = nullptr;  // Itdb_iTunesDB
};
