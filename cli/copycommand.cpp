/*
 * Parses the copy command's options, checks the target folder and filename template, and then runs
 * a TransferRun. Every existing-file conflict gets the same fixed answer, and progress goes to the
 * command line. Options are read only until the first non-option argument; everything from there
 * on goes to `rest`, with the folder first and the items after it. The song observer prints each
 * song's outcome, and CliProgress prints the import-file section and the final report. The exit
 * code is 2 for usage errors, 1 when any song failed, and 0 otherwise, including when nothing was
 * transferred.
 */
#include "cli/copycommand.h"

#include "cli/cliitems.h"
#include "common/progress.h"
#include "common/transferreport.h"
#include "topc/filenametemplate.h"
#include "topc/transferrun.h"

#include <QDateTime>

namespace {

// The --existing answer, given at every conflict.
class FixedAnswer : public IFileExistsDialog {
public:
    explicit FixedAnswer(FileExistsAction action) : m_action(action) {}
    // Every conflict gets the same action with a default-constructed second field, whatever the
    // file name.
    FileExistsAnswer ask(const QString &) override { return {m_action, {}}; }

private:
    FileExistsAction m_action;
};

// The command line shows the lines about the import file and the report; the songs' own lines
// come from the run's song observer.
class CliProgress : public IProgress {
public:
    explicit CliProgress(QTextStream &out) : m_out(out) {}
    void BeginTransaction() override { m_start = transferClockNow(); }
    void SetupVars(qint32, const QString &) override {}
    void AddNewSection(const QString &section) override
    {
        // Only the import-file section turns on printing of step messages. Any other section turns
        // it off again, so the Increment calls of those sections print nothing.
        m_importSection = section == QLatin1String("Creating iTunes import file...");
        if (m_importSection)
            m_out << section << '\n';
    }
    void Increment(const QString &message) override
    {
        if (m_importSection)
            m_out << message.trimmed() << '\n';
    }
    void EndTransaction(int totalFiles, qint32 totalData, bool showReport) override
    {
        if (!showReport)
            return;
        // The time taken runs from the last BeginTransaction to now, in whole seconds.
        for (const QString &line : transferReportLines(totalFiles, totalData, secondsTaken(m_start, transferClockNow())))
            m_out << line << '\n';
    }

private:
    QTextStream &m_out;
    QDateTime m_start;
    bool m_importSection = false;
};

QString oneLine(QString text)
{
    // "\r\n" is replaced first, so a Windows line break becomes one space rather than two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
}

}  // namespace

int copyCommand(clsITunesDB &db, const QStringList &args, QTextStream &out, QTextStream &err)
{
    const auto usage = [&err](const QString &what) {
        err << what << '\n'
            << "usage: tarvex-cli [--ipod ROOT] copy [--template T] [--existing skip|overwrite] [--itunes-xml] "
               "[--playlists] FOLDER ITEM...\n";
        return 2;
    };
    QString format = kDefaultTemplate;
    FileExistsAction existing = FileExistsAction::Skip;
    bool importFile = false;
    bool playlists = false;
    QStringList rest;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // Once a non-option argument is seen, later arguments that start with "--" are taken as
        // the folder or items too.
        if (!rest.isEmpty() || !arg.startsWith(QLatin1String("--"))) {
            rest.append(arg);
        } else if (arg == QLatin1String("--itunes-xml")) {
            importFile = true;
        } else if (arg == QLatin1String("--playlists")) {
            playlists = true;
        } else if (arg == QLatin1String("--template") || arg == QLatin1String("--existing")) {
            if (i + 1 >= args.size())
                return usage(QStringLiteral("%1 needs a value.").arg(arg));
            // The next argument is taken as the value, whatever it starts with: "--template --x"
            // sets the template to "--x".
            const QString value = args[++i];
            if (arg == QLatin1String("--template"))
                format = value;
            else if (value == QLatin1String("skip"))
                existing = FileExistsAction::Skip;
            else if (value == QLatin1String("overwrite"))
                existing = FileExistsAction::Overwrite;
            else
                return usage(QStringLiteral("--existing takes skip or overwrite, not %1.").arg(value));
        } else {
            return usage(QStringLiteral("Unknown option %1.").arg(arg));
        }
    }
    if (rest.size() < 2)
        return usage(QStringLiteral("Name the folder and what to copy."));

    // An empty folder stays empty, so the check names it as missing rather than as the root.
    QString folder = rest.first().isEmpty() ? QString() : withTrailingSeparator(rest.first());
    // The playlist name tag is appended as a sub-folder, so the check and the run both see the
    // per-playlist folder.
    if (!folder.isEmpty() && playlists)
        folder += kPlaylistNameTag + QLatin1Char('/');
    const TransferCheck check = checkTransfer(folder, format, playlists);
    if (check != TransferCheck::Ok)
        return usage(transferCheckMessage(check));
    // This runs after the check, so the check sees the folder as it was given.
    removeInvalidChars(folder, true);

    QString error;
    const std::optional<QList<qint32>> items = parseItems(db, rest.mid(1), playlists, &error);
    if (!items)
        return usage(error);

    FixedAnswer answer(existing);
    CliProgress progress(out);
    TransferRun transfer(db, progress, answer);
    transfer.setSongObserver([&out](const SongTransferred &song) {
        if (song.copied)
            out << song.target << '\n';
        else if (!song.errors.isEmpty())
            out << "not copied: " << oneLine(song.errors) << '\n';
        else
            out << "not copied: " << song.target << " exists" << '\n';
    });
    const TransferTotals totals = transfer.run({folder, format, playlists, *items, importFile});
    // Nothing copied is not a failure: the message goes to err, but the exit code is 0.
    if (totals.totalFiles <= 0) {
        err << kNothingTransferredMessage << '\n';
        return 0;
    }
    return totals.failedSongs > 0 ? 1 : 0;
}
