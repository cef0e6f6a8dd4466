// The duplicate check's content rule: the same size and the same first 64 KB, whether the heads
// come from the tag reader or are read from the disk, against the list and the iPod's files.
#include "database/clsITunesDB.h"
#include "tests/support/testutil.h"
#include "toipod/copytoipodrun.h"
#include "toipod/duplicates.h"
#include "toipod/filehead.h"
#include "tools/gpodpeer/gpodpeer.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kSize = 100 * 1024;

QByteArray randomBytes(qint64 size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = static_cast<char>(random.bounded(256));
    return bytes;
}

QByteArray changedAt(QByteArray bytes, qint64 at)
{
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
    return bytes;
}

// An iPod whose one song's file holds `ipodBytes`, and a folder for the new files.
class DuplicatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString music = m_ipod.path() + QStringLiteral("/iPod_Control/Music/F00");
        ASSERT_TRUE(QDir().mkpath(music));
        testutil::writeFile(music + QStringLiteral("/ABCD.mp3"), m_ipodBytes);
        gpodpeer::PeerDatabase peer;
        gpodpeer::PeerSong song;
        song.title = QStringLiteral("On the iPod");
        song.ipodPath = QStringLiteral(":iPod_Control:Music:F00:ABCD.mp3");
        song.sizeBytes = static_cast<quint32>(m_ipodBytes.size());
        song.lengthMs = 200000;
        peer.songs.append(song);
        QString error;
        ASSERT_TRUE(gpodpeer::writeDatabase(m_ipod.path(), peer, {}, &error)) << error.toStdString();
        m_db = std::make_unique<clsITunesDB>(m_ipod.path());
        m_db->parseDBFile();
        ASSERT_EQ(m_db->nbrIPodSongs, 1);
    }

    // A new song of its own title, its file holding `bytes`.
    NewSong newSong(const QString &name, const QByteArray &bytes)
    {
        NewSong song;
        song.path = m_pc.path() + QLatin1Char('/') + name;
        if (!QFile::exists(song.path))
            testutil::writeFile(song.path, bytes);
        song.title = name;
        song.length = 100;
        song.size = bytes.size();
        return song;
    }

    const QByteArray m_a = randomBytes(kSize, 1);
    const QByteArray m_ipodBytes = randomBytes(kSize, 2);
    QTemporaryDir m_ipod;
    QTemporaryDir m_pc;
    std::unique_ptr<clsITunesDB> m_db;
};

struct Step {
    const char *name;
    QByteArray bytes;
    DuplicateOf expected;
};

// Each row is a list added in order; each file is checked once with the head its tag reader kept
// and once without it, which reads the disk.
TEST_F(DuplicatesTest, SameSizeAndSameFirst64KB)
{
    const QByteArray small = randomBytes(3000, 3);
    const struct {
        const char *what;
        QList<Step> steps;
    } lists[] = {
        {"a change past 64 KB is a duplicate; within 64 KB or the first bytes, or another size, is not",
         {{"a", m_a, DuplicateOf::None},
          {"change at 10 KB", changedAt(m_a, 10 * 1024), DuplicateOf::None},
          {"change at 100 B", changedAt(m_a, 100), DuplicateOf::None},
          {"change at 70 KB", changedAt(m_a, 70 * 1024), DuplicateOf::InList},
          {"shorter", m_a.left(kSize - 1), DuplicateOf::None}}},
        {"the third of three heads that start alike",
         {{"change at 10 KB", changedAt(m_a, 10 * 1024), DuplicateOf::None},
          {"change at 20 KB", changedAt(m_a, 20 * 1024), DuplicateOf::None},
          {"change at 70 KB", changedAt(m_a, 70 * 1024), DuplicateOf::None},
          {"a", m_a, DuplicateOf::InList}}},
        {"the same file named twice", {{"a", m_a, DuplicateOf::None}, {"a", m_a, DuplicateOf::InList}}},
        {"files smaller than 4 KB", {{"small", small, DuplicateOf::None}, {"small copy", small, DuplicateOf::InList},
                                     {"small changed", changedAt(small, 2999), DuplicateOf::None}}},
        {"the iPod's file, and a file that starts like it",
         {{"starts like the iPod's", changedAt(m_ipodBytes, 5000), DuplicateOf::None},
          {"copy of the iPod's", changedAt(m_ipodBytes, 90 * 1024), DuplicateOf::OnIPod}}},
    };
    for (const bool readerHeads : {true, false}) {
        for (const auto &list : lists) {
            SCOPED_TRACE(std::string(list.what) + (readerHeads ? ", heads from the reader" : ", heads read"));
            DuplicateFinder finder(*m_db);
            for (const Step &step : list.steps) {
                const NewSong song = newSong(QString::fromLatin1(step.name), step.bytes);
                const QByteArray head = readerHeads ? step.bytes.left(filehead::lengthFor(song.size)) : QByteArray();
                EXPECT_EQ(finder.check(song, head), step.expected) << step.name;
            }
        }
    }
}

// Title, artist and album alike but for case and surrounding spaces, lengths at most 2 s apart;
// the files all differ.
TEST_F(DuplicatesTest, SameTagsAndNearLength)
{
    const auto tagged = [this](const char *file, const QString &title, const QString &album, qint32 length, quint32 seed) {
        NewSong song = newSong(QString::fromLatin1(file), randomBytes(1000 + seed, seed));
        song.title = title;
        song.album = album;
        song.length = length;
        return song;
    };
    const struct {
        NewSong song;
        DuplicateOf expected;
    } steps[] = {
        {tagged("1", QStringLiteral(" ON THE IPOD"), {}, 202, 11), DuplicateOf::OnIPod},
        {tagged("2", QStringLiteral("On the iPod"), {}, 205, 12), DuplicateOf::None},
        {tagged("3", QStringLiteral("On the iPod"), QStringLiteral("Album"), 200, 13), DuplicateOf::None},
        // Non-ASCII letters fold too, the Kelvin sign to a plain k.
        {tagged("4", QStringLiteral("Caf\u00e9 \u212Aelvin Stra\u00dfe"), {}, 60, 14), DuplicateOf::None},
        {tagged("5", QStringLiteral("CAF\u00c9 kelvin STRA\u00dfE "), {}, 58, 15), DuplicateOf::InList},
        {tagged("6", QStringLiteral("Caf\u00e9 kelvin Strasse"), {}, 60, 16), DuplicateOf::None},
    };
    DuplicateFinder finder(*m_db);
    for (const auto &step : steps)
        EXPECT_EQ(finder.check(step.song), step.expected) << step.song.title.toStdString();
}

}  // namespace
