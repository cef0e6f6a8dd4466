#pragma once

#include "database/clsITunesDB.h"
#include "tests/support/testutil.h"
#include "tools/gpodpeer/gpodpeer.h"

#include <QString>

#include <memory>

namespace topctest {

// A small iPod written by libgpod for the copy tests; every song has a file of its own content:
//   0 "Hello"         Artist "  Beat  "     Album "Jamboree"   track 7    rating 3  F01/HELO.mp3
//   1 "AC/DC: Live?"  "R*E*M"               "Vol...3"          track 112  rating 5  F02/ACDC.mp3
//   2 "?"             ""                    ""                 track 0    rating 0  F03/QQQQ.mp3
//   3 "Tune"          "Band"                "Long"             track 5    rating 1  f04/tune.M4A  (an m4a)
//   4 "Ghost"         "Nobody"              "Gone"             track 1    no file on the iPod
// Playlists: "Road Trip" (0, 3), "../x" (1), "Rock/Pop" (0), "Empty" ().
class TopcIPod {
public:
    TopcIPod();
    QString root() const { return m_ipod.root(); }
    QString songFile(int song) const;
    QByteArray songBytes(int song) const;
    clsITunesDB &db() { return *m_db; }
    // The playlist table's slot of playlist `title`; -1 when none.
    qint32 playlistSlot(const QString &title);

private:
    testutil::TempIPod m_ipod;
    gpodpeer::PeerDatabase m_peer;
    std::unique_ptr<clsITunesDB> m_db;
};

}  // namespace topctest
