/*
 * Runs the command-line tool. runCli handles --help, --version and --ipod, looks the command up in
 * a fixed table, opens and reads the device's database, and passes the remaining arguments to the
 * command's function with the two streams. Commands return an exit code: 0 on success, 1 on
 * failure, and 2 for a usage error, which also prints the usage text. Read-only commands mark the
 * database for viewing only and leave it to process end. Updating commands first pass the update
 * guard and print their UserMessage results on the error stream.
 */
#include "cli/clicommands.h"

#include "cli/cliitems.h"
#include "cli/cliplay.h"
#include "cli/copycommand.h"
#include "cli/m3ucommand.h"
#include "common/format.h"
#include "common/rounding.h"
#include "common/productinfo.h"
#include "common/progress.h"
#include "database/clsITunesDB.h"
#include "database/updateguard.h"
#include "platform/hugepages.h"
#include "platform/runtimefailure.h"
#include "shell/modMain.h"
#include "shell/startup.h"
#include "toipod/clsMP3File.h"
#include "toipod/copytoipodrun.h"
#include "toipod/duplicates.h"
#include "toipod/importlist.h"

#include <QFileInfo>
#include <QSet>

#include <functional>
#include <map>
#include <memory>

namespace {

// Printed by --help and after every usage error; its command list names the same nine commands as
// the table in commands().
const char *const kUsage =
    "usage: tarvex-cli [--ipod ROOT] COMMAND\n"
    "       tarvex-cli --help | --version\n"
    "  info       what the iPod's database holds\n"
    "  songs      one line per song: index, ID, title, artist, album, genre, length, size (MB),\n"
    "             track, rating, file type, file name, comment (tab-separated)\n"
    "  playlists  one line per playlist: slot, title, number of songs, song indices\n"
    "  remove INDEX...\n"
    "             deletes the songs at these song-table indices (as `songs` lists them)\n"
    "  add [--title T] [--artist A] [--album L] [--genre G] [--track N] [--length SECONDS]\n"
    "      [--bitrate KBPS] [--recursive] [--allow-duplicates] FILE|FOLDER...\n"
    "             copies music files (MP3, AAC and Apple Lossless .m4a/.m4b, WAV, AIFF) onto the\n"
    "             iPod with the values of their tags, or those given; a folder adds its music\n"
    "             files in name order (with --recursive, those of its subfolders too, the deepest\n"
    "             first); songs already on the iPod or named twice are skipped unless\n"
    "             --allow-duplicates\n"
    "  copy [--template T] [--existing skip|overwrite] [--itunes-xml] [--playlists] FOLDER ITEM...\n"
    "             copies songs (or whole playlists, into sub-folders) to FOLDER on this computer\n"
    "  m3u [--playlists] FILE ITEM...\n"
    "             writes an M3U playlist naming the songs' files on the iPod\n"
    "  play INDEX...\n"
    "             plays the songs one after another, printing each song's line and the time\n"
    "  sign       writes the database again with the signature the iPod needs (iPod Classic,\n"
    "             nano 3G and 4G), the previous one kept as the backup\n"
    "Without --ipod the iPod is the one the program lies on.\n";

// What the window would show in a message box goes to the error stream, one line per line of it.
void printMessage(QTextStream &err, const UserMessage &message)
{
    // An empty message prints nothing, not even a blank line.
    if (message.isEmpty())
        return;
    QString plain = message.text;
    // CRLF is replaced first, then any lone CR, so "a\r\nb" gives one line break, not two.
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    err << plain << Qt::endl;
}

// Prints the result's message (a failure's or a success's notice) and gives the exit code.
int finish(const UpdateResult &result, QTextStream &err)
{
    printMessage(err, result.message);
    // A success's message also goes to the error stream; only `succeeded` decides the code.
    return result.succeeded ? 0 : 1;
}

// One value per field: a tab, CR or LF inside it becomes a space.
QString field(QString value)
{
    // Keeps each record on one line with a fixed number of tab-separated fields: a title "A\tB"
    // prints as "A B".
    for (QChar &c : value) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return value;
}

void printInfo(clsITunesDB &db, QTextStream &out)
{
    // The play time and size printed are the totals of playlist 0.
    const clsPlaylist &allSongs = db.getPlaylist(0);
    out << "songs: " << db.nbrIPodSongs << '\n'
        << "playlists: " << db.nbrIPodPlaylists << '\n'
        << "play time: " << formatHMS(allSongs.totalLength) << '\n'
        << "size: " << allSongs.totalFileSize << " MB" << '\n'
        << "database version: " << db.dbVersion() << '\n';
    const DeviceSigning &signing = db.deviceSigning();
    // A database that refuses updates gives its own reason; otherwise the signing refusal is the
    // reason, and an empty reason prints "yes".
    const QString reason = !db.isUpdateAllowed() ? db.updateDisallowedReason() : signing.refusal;
    out << "updates allowed: " << (reason.isEmpty() ? "yes" : "no") << '\n';
    if (!reason.isEmpty())
        out << "reason: " << field(reason) << '\n';
    if (!signing.model.isEmpty())
        out << "model: " << signing.model << " (" << signing.modelNumber << ")\n";
    out << "signing: " << schemeName(signing.scheme);
    if (!signing.refusal.isEmpty())
        out << " (Tarvex cannot sign for this iPod)";
    out << '\n';
    // Stays None if the check throws, so the signature line is printed in every case.
    SignatureState state = SignatureState::None;
    try {
        state = checkDatabaseSignature(db.databasePath(), signing);
    } catch (const platform::RuntimeFailure &) {
        // The file went away since it was read: nothing to say about its signature.
    }
    out << "signature: " << signatureStateName(state) << '\n';
}

void printSongs(clsITunesDB &db, QTextStream &out)
{
    for (qint32 i = 0; i < db.nbrIPodSongs; ++i) {
        const clsSong &song = db.getSong(i);
        // The first field is the song-table index i; only text fields pass through field(), and
        // the size is in megabytes from songMegabytes.
        out << i << '\t' << song.ID << '\t' << field(song.Title) << '\t' << field(song.Artist) << '\t'
            << field(song.Album) << '\t' << field(song.Genre) << '\t' << song.lengthMinsSecs << '\t'
            << formatMegabytes(songMegabytes(song.filesize)) << '\t' << song.trackNbr << '\t' << song.rating << '\t'
            << field(song.fileType) << '\t' << field(song.filename) << '\t' << field(song.Comment) << '\n';
    }
}

void printPlaylists(clsITunesDB &db, QTextStream &out)
{
    for (qint32 slot = 0; slot < db.nbrIPodPlaylists; ++slot) {
        const clsPlaylist &playlist = db.getPlaylist(slot);
        // The count comes before the indices, so a playlist of n songs prints n + 3 fields.
        out << slot << '\t' << field(playlist.Title) << '\t' << playlist.songs.size();
        for (qint32 index : playlist.songs)
            out << '\t' << index;
        out << '\n';
    }
}

// The numbers `add` takes, each no larger than its field in the song record holds: the length is
// stored in milliseconds in 32 bits, the bit rate in the 16-bit field of the record in memory; the
// track number takes what the window's track number editor takes.
struct NumberOption {
    // Compared with the argument exactly, case included.
    const char *name;
    // Anything above this is a usage error, as is any negative value.
    qlonglong largest;
    // Stores the checked value in the song, narrowed to the field's type.
    void (*set)(clsSong &song, qlonglong value);
};

const NumberOption *numberOption(const QString &name)
{
    // Worked limits: 0xFFFFFFFF / 1000 = 4294967 seconds, the most whose milliseconds fit in 32
    // unsigned bits; 0x7FFF = 32767, the largest positive qint16.
    static const NumberOption options[] = {
        {"--track", 65535, [](clsSong &song, qlonglong value) { song.trackNbr = static_cast<qint32>(value); }},
        {"--length", 0xFFFFFFFFLL / 1000, [](clsSong &song, qlonglong value) { song.length = static_cast<qint32>(value); }},
        {"--bitrate", 0x7FFF, [](clsSong &song, qlonglong value) { song.bitrate = static_cast<qint16>(value); }},
    };
    for (const NumberOption &option : options) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    // Null means the name is not a number option; addSongs then reports it as unknown.
    return nullptr;
}

// The add command reports the files as they are copied, and no transfer report.
class SilentProgress : public IProgress {
public:
    // Every progress call is ignored; the file names are printed by the songFileCopying connection
    // instead.
    void BeginTransaction() override {}
    void SetupVars(qint32, const QString &) override {}
    void AddNewSection(const QString &) override {}
    void Increment(const QString &) override {}
    void EndTransaction(int, qint32, bool) override {}
};

int usageError(QTextStream &err, const QString &what)
{
    // The reason first, then the whole usage text; code 2 keeps usage errors apart from failures
    // (1).
    err << what << '\n' << kUsage;
    return 2;
}

int removeSongs(clsITunesDB &db, const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString error;
    // A malformed item list is a usage error carrying parseItems' own text.
    const std::optional<QList<qint32>> parsed = parseItems(db, args, false, &error);
    if (!parsed)
        return usageError(err, error);
    QList<qint32> indices = *parsed;
    // Refused before the guard, so an empty list locks and writes nothing.
    if (indices.isEmpty())
        return usageError(err, QStringLiteral("Name the songs to remove by their indices."));
    const UpdateResult guard = checkUpdateGuard(db, UpdateCommand::Delete);
    if (!guard.succeeded)
        return finish(guard, err);
    // Each deleted song's line goes to standard output as soon as the database reports it, flushed
    // by endl.
    QObject::connect(&db, &clsITunesDB::songDeleted, [&out](const QString &line) { out << line << Qt::endl; });
    const UpdateResult removed = db.removeSongsFromIPod(indices);
    if (!removed.succeeded)
        return finish(removed, err);
    printMessage(err, removed.message);
    // The songs are gone from the database, but a file that stayed on the iPod is a failure too.
    for (const QString &line : db.filesNotDeleted())
        err << field(line) << '\n';
    // Exit 1 when any file stayed behind, even though the database update itself succeeded.
    return db.filesNotDeleted().isEmpty() ? 0 : 1;
}

int signDatabase(clsITunesDB &db, const QStringList &, QTextStream &out, QTextStream &err)
{
    // Only resignDatabase's result decides the printed line and the exit code.
    const UpdateResult signedAgain = db.resignDatabase();
    if (signedAgain.succeeded)
        out << "The database was signed for this iPod." << Qt::endl;
    return finish(signedAgain, err);
}

int addSongs(clsITunesDB &db, const QStringList &args, QTextStream &out, QTextStream &err)
{
    // The values given on the command line replace those of every file's tags.
    clsSong fields;
    // Records which options appeared, so a tag value is replaced only then, even by an empty or
    // zero value: --title "" blanks every title.
    QSet<QString> given;
    bool recursive = false;
    bool allowDuplicates = false;
    QStringList named;
    // Anything not starting with "--" is a file or folder, wherever it stands; an option taking a
    // value consumes the next argument even if that starts with "--".
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (!arg.startsWith(QLatin1String("--"))) {
            named.append(arg);
            continue;
        }
        if (arg == QLatin1String("--recursive")) {
            recursive = true;
            continue;
        }
        if (arg == QLatin1String("--allow-duplicates")) {
            allowDuplicates = true;
            continue;
        }
        // Checked before the value is read, so "add x --title" ends as a usage error.
        if (i + 1 >= args.size())
            return usageError(err, QStringLiteral("%1 needs a value.").arg(arg));
        const QString value = args[++i];
        if (arg == QLatin1String("--title"))
            fields.Title = value;
        else if (arg == QLatin1String("--artist"))
            fields.Artist = value;
        else if (arg == QLatin1String("--album"))
            fields.Album = value;
        else if (arg == QLatin1String("--genre"))
            fields.Genre = value;
        else if (const NumberOption *option = numberOption(arg)) {
            bool ok = false;
            const qlonglong number = value.toLongLong(&ok);
            // For example, "--track 70000" fails as 70000 > 65535, and "--track -1" and "--track
            // 1.5" fail too.
            if (!ok || number < 0 || number > option->largest)
                return usageError(err, QStringLiteral("%1 takes a whole number from 0 to %2, not %3.")
                                           .arg(arg)
                                           .arg(option->largest)
                                           .arg(value));
            option->set(fields, number);
        } else
            return usageError(err, QStringLiteral("Unknown option %1.").arg(arg));
        // Reached only by options that set a field; a repeated option keeps its last value.
        given.insert(arg);
    }
    if (named.isEmpty())
        return usageError(err, QStringLiteral("Name the files to add."));
    // A folder stands for its MP3 files, the deepest folders' first with --recursive.
    QStringList files;
    // Every named path is checked before any file is read: one missing path or one file above
    // kLargestSongFile stops the command with nothing added.
    for (const QString &path : std::as_const(named)) {
        const QFileInfo info(path);
        if (info.isDir()) {
            // The folder's files are appended after those named before it, in the order
            // gatherMusicFiles gives.
            gatherMusicFiles(path, recursive, files);
            continue;
        }
        if (!info.isFile())
            return usageError(err, QStringLiteral("No such file: %1").arg(path));
        if (info.size() > clsITunesDB::kLargestSongFile)
            return usageError(err, QStringLiteral("%1 is too large for the iPod's database (at most %2 bytes).")
                                       .arg(path)
                                       .arg(clsITunesDB::kLargestSongFile));
        files.append(path);
    }
    // Checked only once the arguments are valid, so a usage error never reaches the guard.
    const UpdateResult guard = checkUpdateGuard(db, UpdateCommand::ToIPod);
    if (!guard.succeeded)
        return finish(guard, err);

    QStringList unreadable;
    QList<NewSong> songs;
    DuplicateFinder duplicates(db);
    // Each file is read once: unreadable ones are collected, duplicates are skipped with a line,
    // and the rest are queued for a single run.
    for (const QString &file : std::as_const(files)) {
        clsMP3File music;
        if (!music.getInfo(file)) {
            // When a reason is known, it follows the path in parentheses.
            unreadable.append(music.unreadableReason.isEmpty() ? file
                                                               : QStringLiteral("%1 (%2)").arg(file, music.unreadableReason));
            continue;
        }
        NewSong song;
        song.path = QFileInfo(file).absoluteFilePath();
        song.title = given.contains(QStringLiteral("--title")) ? fields.Title : music.Title;
        song.artist = given.contains(QStringLiteral("--artist")) ? fields.Artist : music.Artist;
        song.album = given.contains(QStringLiteral("--album")) ? fields.Album : music.Album;
        song.genre = given.contains(QStringLiteral("--genre")) ? fields.Genre : music.Genre;
        song.track = given.contains(QStringLiteral("--track")) ? fields.trackNbr : music.Track;
        song.length = given.contains(QStringLiteral("--length")) ? fields.length : music.length;
        song.bitrate = given.contains(QStringLiteral("--bitrate")) ? fields.bitrate : music.bitrate;
        song.size = music.filesize;
        song.facts = music.facts;
        // With --allow-duplicates no check is made at all.
        const DuplicateOf duplicate = allowDuplicates ? DuplicateOf::None : duplicates.check(song, music.head);
        if (duplicate != DuplicateOf::None) {
            err << "Skipped, " << DuplicateFinder::describe(duplicate) << ": " << file << Qt::endl;
            continue;
        }
        songs.append(song);
    }
    if (!unreadable.isEmpty()) {
        err << "The following files couldn't be read:" << '\n';
        for (const QString &file : std::as_const(unreadable))
            err << file << '\n';
        // Flushed so that the list comes out before any copying output.
        err.flush();
    }
    // Unreadable files make the exit code 1 even when the others are added.
    const int code = unreadable.isEmpty() ? 0 : 1;
    // Nothing to copy: with no files at all it is a failure with its own line; otherwise only
    // unreadable files decide, so a run of duplicates alone exits 0.
    if (songs.isEmpty()) {
        if (files.isEmpty()) {
            err << "No music files were found." << Qt::endl;
            return 1;
        }
        return code;
    }
    // The window's run: the same limits, the same checks, the same write.
    SilentProgress progress;
    CopyToIPodRun run(db, progress);
    // Each file's name goes to standard output when the database reports it copying.
    QObject::connect(&db, &clsITunesDB::songFileCopying, [&out](const QString &name) { out << name << Qt::endl; });
    const CopyToIPodOutcome outcome = run.run(songs);
    // A song that is refused is told; the others are added.
    for (const UserMessage &refusal : outcome.refusals)
        printMessage(err, refusal);
    if (!outcome.result.succeeded)
        return finish(outcome.result, err);
    printMessage(err, outcome.result.message);
    // A run that succeeds but writes nothing still exits with 1.
    if (!outcome.written)
        return 1;
    // Any refusal makes the exit code 1; without one, unreadable files decide.
    return outcome.refusals.isEmpty() ? code : 1;
}

using Command = std::function<int(clsITunesDB &, const QStringList &, QTextStream &, QTextStream &)>;

struct CommandEntry {
    // Gets the arguments that follow the command name.
    Command run;
    // When false, any argument after the command name is a usage error.
    bool takesArguments = true;
    bool onlyReads = false;  // shows what it read: updates nothing, holds no lock once done
};

// Wraps a print function as an entry that takes no arguments, only reads, and returns 0.
CommandEntry readOnly(void (*print)(clsITunesDB &, QTextStream &))
{
    return {[print](clsITunesDB &db, const QStringList &, QTextStream &out, QTextStream &) {
                print(db, out);
                return 0;
            },
            false, true};
}

const std::map<QString, CommandEntry> &commands()
{
    // Built on the first call; keys are exact command names, so lookup is case-sensitive.
    static const std::map<QString, CommandEntry> table = {
        {QStringLiteral("info"), readOnly(printInfo)},
        {QStringLiteral("songs"), readOnly(printSongs)},
        {QStringLiteral("playlists"), readOnly(printPlaylists)},
        {QStringLiteral("remove"), {removeSongs}},
        {QStringLiteral("add"), {addSongs}},
        {QStringLiteral("copy"), {copyCommand}},
        {QStringLiteral("m3u"), {m3uCommand}},
        {QStringLiteral("play"), {playSongs}},
        {QStringLiteral("sign"), {signDatabase, false}},
    };
    return table;
}

// The command's one read of a large database makes two small blocks per song: the heap is grown
// for them at once, in huge pages (the song table and the texts take about a third of the file).
void prepareHeapForRead(const clsITunesDB &db)
{
    // For example, a 90 MB database reserves 45 MB; a missing or empty file reserves nothing.
    const qint64 databaseBytes = QFileInfo(db.databasePath()).size();
    if (databaseBytes > 0)
        platform::reserveHeapForOneRead(static_cast<std::size_t>(databaseBytes / 2));
}

// A database that was only read is left to the end of the process, which takes all its memory
// back at once: freeing a big one's texts one by one is a tenth of the command's time.
void leaveToProcessEnd(std::unique_ptr<clsITunesDB> db)
{
    // Each call frees the database kept by the previous call and keeps the new one, so at most one
    // is held.
    static clsITunesDB *left = nullptr;  // still reachable, so no leak to a leak checker
    delete left;
    left = db.release();
}

}  // namespace

int runCli(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    // --help, -h and --version count only as the sole argument.
    if (args.size() == 1 && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))) {
        out << kUsage;
        return 0;
    }
    if (args.size() == 1 && args.first() == QLatin1String("--version")) {
        out << "tarvex-cli " << productinfo::kVersion << '\n';
        return 0;
    }
    QString root;
    // --ipod must come first; the next argument is the root and the command follows it.
    if (!args.isEmpty() && args.first() == QLatin1String("--ipod")) {
        if (args.size() < 2) {
            err << kUsage;
            return 2;
        }
        root = args.at(1);
        args = args.mid(2);
        // Named here: the search for the iPod that follows a wrong root tells about drives instead.
        if (!QFileInfo(root).isDir()) {
            err << "No such folder: " << root << '\n';
            return 1;
        }
    }
    if (args.isEmpty()) {
        err << kUsage;
        return 2;
    }
    // count() before at(), since at() throws on a name that is not in the table.
    if (!commands().count(args.first()))
        return usageError(err, QStringLiteral("unknown command: %1").arg(args.first()));
    const CommandEntry &command = commands().at(args.first());
    // "sign extra" is refused here, before any database is opened.
    if (!command.takesArguments && args.size() > 1)
        return usageError(err, QStringLiteral("%1 takes no arguments (options such as --ipod come first).").arg(args.first()));

    const MessageSink tell = [&err](const UserMessage &message) { printMessage(err, message); };
    setIPodRoot(root);
    auto db = std::make_unique<clsITunesDB>(getIPodRoot(false));
    // The global points at this database only while the command runs and is reset before the
    // database is released.
    currentITunesDB = db.get();
    if (command.onlyReads)
        db->setForViewingOnly();
    // Done before the read, so the reservation is there when the read needs it.
    prepareHeapForRead(*db);
    int result = 1;
    // If the read fails, the command never runs and the exit code stays 1; the failure is told
    // through `tell`.
    if (readDatabaseAtStartup(*db, tell)) {
        try {
            result = command.run(*db, args.mid(1), out, err);
        } catch (const platform::RuntimeFailure &failure) {
            // The database could not be read again after an update.
            handleStartupFailure(failure, {}, tell);
            result = 1;
        }
    }
    currentITunesDB = nullptr;
    out.flush();
    err.flush();
    // An updating command's database is destroyed when `db` goes out of scope on return.
    if (command.onlyReads)
        leaveToProcessEnd(std::move(db));
    return result;
}
