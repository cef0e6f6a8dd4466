#include "cli/clicommands.h"

#include "database/clsITunesDB.h"
#include "platform/messagebox.h"
#include "shell/modMain.h"
#include "shell/startup.h"

#include <functional>
#include <map>

namespace {

const char *const kUsage =
    "usage: tarvex-cli [--ipod ROOT] COMMAND\n"
    "  info       what the iPod's database holds\n"
    "  songs      one line per song: index, ID, title, artist, album, genre, length, size (MB),\n"
    "             track, rating, file type, file name, comment (tab-separated)\n"
    "  playlists  one line per playlist: slot, title, number of songs, song indices\n"
    "Without --ipod the iPod is the one the program lies on.\n";

// Messages meant for a message box are written to the error stream; questions are answered No.
class StreamMessageBox : public platform::IMessageBox {
public:
    explicit StreamMessageBox(QTextStream &err) : m_err(err) {}
    platform::MessageAnswer show(platform::MessageIcon, const QString &text, platform::MessageButtons buttons) override
    {
        QString plain = text;
        plain.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        m_err << plain << Qt::endl;
        return buttons == platform::MessageButtons::YesNo ? platform::MessageAnswer::No : platform::MessageAnswer::Ok;
    }

private:
    QTextStream &m_err;
};

class ScopedMessageBox {
public:
    explicit ScopedMessageBox(platform::IMessageBox *box) { platform::installMessageBox(box); }
    ~ScopedMessageBox() { platform::installMessageBox(nullptr); }
};

// One value per field: a tab, CR or LF inside it becomes a space.
QString field(QString value)
{
    for (QChar &c : value) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return value;
}

void printInfo(clsITunesDB &db, QTextStream &out)
{
    const clsPlaylist &allSongs = db.getPlaylist(0);
    out << "songs: " << db.nbrIPodSongs << '\n'
        << "playlists: " << db.nbrIPodPlaylists << '\n'
        << "play time: " << formatHMS(allSongs.totalLength) << '\n'
        << "size: " << allSongs.totalFileSize << " MB" << '\n'
        << "database version: " << db.dbVersion() << '\n'
        << "updates allowed: " << (db.isUpdateAllowed() ? "yes" : "no") << '\n';
    if (!db.isUpdateAllowed())
        out << "reason: " << field(db.updateDisallowedReason()) << '\n';
}

void printSongs(clsITunesDB &db, QTextStream &out)
{
    for (qint32 i = 0; i < db.nbrIPodSongs; ++i) {
        const clsSong &song = db.getSong(i);
        out << i << '\t' << song.ID << '\t' << field(song.Title) << '\t' << field(song.Artist) << '\t'
            << field(song.Album) << '\t' << field(song.Genre) << '\t' << song.lengthMinsSecs << '\t'
            << formatMegabytes(song.filesize) << '\t' << song.trackNbr << '\t' << song.rating << '\t'
            << field(song.fileType) << '\t' << field(song.filename) << '\t' << field(song.Comment) << '\n';
    }
}

void printPlaylists(clsITunesDB &db, QTextStream &out)
{
    for (qint32 slot = 0; slot < db.nbrIPodPlaylists; ++slot) {
        const clsPlaylist &playlist = db.getPlaylist(slot);
        out << slot << '\t' << field(playlist.Title) << '\t' << playlist.songs.size();
        for (qint32 index : playlist.songs)
            out << '\t' << index;
        out << '\n';
    }
}

using Command = std::function<int(clsITunesDB &, const QStringList &, QTextStream &, QTextStream &)>;

Command readOnly(void (*print)(clsITunesDB &, QTextStream &))
{
    return [print](clsITunesDB &db, const QStringList &, QTextStream &out, QTextStream &) {
        print(db, out);
        return 0;
    };
}

const std::map<QString, Command> &commands()
{
    static const std::map<QString, Command> table = {
        {QStringLiteral("info"), readOnly(printInfo)},
        {QStringLiteral("songs"), readOnly(printSongs)},
        {QStringLiteral("playlists"), readOnly(printPlaylists)},
    };
    return table;
}

}  // namespace

int runCli(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    QString root;
    if (!args.isEmpty() && args.first() == QLatin1String("--ipod")) {
        if (args.size() < 2) {
            err << kUsage;
            return 2;
        }
        root = args.at(1);
        args = args.mid(2);
    }
    if (args.isEmpty() || !commands().count(args.first())) {
        err << kUsage;
        return 2;
    }
    const Command &command = commands().at(args.first());

    StreamMessageBox box(err);
    ScopedMessageBox installed(&box);
    setIPodRoot(root);
    clsITunesDB db(getIPodRoot(false));
    currentITunesDB = &db;
    const int result = readDatabaseAtStartup(db) ? command(db, args.mid(1), out, err) : 1;
    currentITunesDB = nullptr;
    out.flush();
    err.flush();
    return result;
}
