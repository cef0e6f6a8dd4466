/*
 * Loads and saves the application-wide settings held in appSettings(). loadConfig reads tarvex.ini
 * when it exists; otherwise it reads the legacy tarvex.cfg line file; otherwise it takes the
 * built-in defaults. The ini path reads each key from the one General section. The legacy path
 * applies the defaults first and then overwrites them from whichever lines exist. saveConfig
 * removes a legacy file and then writes every key to tarvex.ini. Column widths pass through the
 * shared columnwidth rule on every read, and only entries 0 to 9 are stored.
 */
#include "shell/config.h"

#include "platform/fileops.h"
#include "platform/hiddenattribute.h"
#include "platform/programfolder.h"
#include "platform/runtimefailure.h"
#include "shell/clsIniFile.h"
#include "shell/columnwidthrule.h"
#include "shell/modMain.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <optional>

namespace {

// Every key lives in this one section, which clsIniFile matches without regard to case.
const QString kSection = QStringLiteral("General");
const QString kIniFileName = QStringLiteral("tarvex.ini");
const QString kLegacyFileName = QStringLiteral("tarvex.cfg");

// The keys of tarvex.ini's section, each beside its default. They are stored in the users' files:
// do not change them.
const QString kExtractFormatKey = QStringLiteral("defaultExtractFormat");
const QString kDefaultExtractFormat = QStringLiteral("%a - %t");
const QString kExtractFolderKey = QStringLiteral("defaultExtractFolder");  // default: defaultExtractFolder()
const QString kPlaylistActionKey = QStringLiteral("defaultPlaylistAction");
const QString kDefaultPlaylistAction = QStringLiteral("view");
const QString kSongActionKey = QStringLiteral("defaultSongAction");
const QString kDefaultSongAction = QStringLiteral("play");
const QString kPlayListsViewKey = QStringLiteral("playListsView");
const QString kDefaultPlayListsView = QStringLiteral("icon");
const QString kAllowRemoteAccessKey = QStringLiteral("allowRemoteAccess");
constexpr bool kDefaultAllowRemoteAccess = false;
const QString kCreateITunesImportFilesKey = QStringLiteral("createITunesImportFiles");
constexpr bool kDefaultCreateITunesImportFiles = true;
const QString kShownColumnsKey = QStringLiteral("SelectedColumns");
// Title, Artist, Album, Genre and Length are shown until the user picks others.
constexpr int kDefaultShownColumnCount = 5;
const QString kColumnWidthsKey = QStringLiteral("ColumnWidths");
// Entry 0 Title to entry 10 Filename.
constexpr std::array<qint16, kSongColumnCount> kDefaultColumnWidths{150, 100, 100, 100, 50, 100, 60, 100, 100, 100, 100};
// Entries 0 to 9 are stored; the Filename column's width is not and starts at its default.
constexpr int kStoredColumnWidthCount = 10;

// Copies to this computer go to the user's home folder until the user picks another.
QString defaultExtractFolder()
{
    // Ends in "/", like the folders takeBrowsedFolder stores.
    return QDir::homePath() + QLatin1Char('/');
}

// Resets every field of appSettings(), so it also clears values left by an earlier load. Only the
// first five columns end up shown.
void applyDefaults()
{
    AppSettings &settings = appSettings();
    settings.defaultExtractFormat = kDefaultExtractFormat;
    settings.defaultExtractFolder = defaultExtractFolder();
    settings.defaultPlaylistAction = kDefaultPlaylistAction;
    settings.defaultSongAction = kDefaultSongAction;
    settings.playListsView = kDefaultPlayListsView;
    settings.allowRemoteAccess = kDefaultAllowRemoteAccess;
    settings.createITunesImportFiles = kDefaultCreateITunesImportFiles;
    settings.shownColumns.fill(false);
    for (int k = 0; k < kDefaultShownColumnCount; ++k)
        settings.shownColumns[k] = true;
    setDefaultColumnWidths();
}

bool flagFromText(const QString &text)
{
    // Only "True", in any case, counts. "1", "yes" or an empty text read as false, so a missing
    // key gives a clear flag.
    return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

QString flagText(bool flag)
{
    // Written capitalised; flagFromText reads either case.
    return flag ? QStringLiteral("True") : QStringLiteral("False");
}

// Each caption followed by its comma anywhere in the text sets that column's flag.
std::array<bool, kSongColumnCount> shownColumnsFromText(const QString &text)
{
    // Order and repeats in the text do not matter: "Artist,Title," and "Title,Artist,Title," both
    // show columns 0 and 1. A last caption without its comma is not matched.
    std::array<bool, kSongColumnCount> shown{};
    for (int k = 0; k < kSongColumnCount; ++k)
        shown[k] = text.contains(songColumnCaptions().at(k) + QLatin1Char(','), Qt::CaseInsensitive);
    return shown;
}

QString shownColumnsText(const std::array<bool, kSongColumnCount> &shown)
{
    QString text;
    // Captions go out in column order, each with a comma, e.g. "Title,Length," when only those two
    // are shown, the form shownColumnsFromText expects.
    for (int k = 0; k < kSongColumnCount; ++k) {
        if (shown[k])
            text += songColumnCaptions().at(k) + QLatin1Char(',');
    }
    return text;
}

QString columnWidthsText(const std::array<qint16, kSongColumnCount> &widths)
{
    QString text;
    // Entry 10 is skipped. The defaults give "150,100,100,100,50,100,60,100,100,100," with a
    // trailing comma, so splitting yields an eleventh empty piece that loadIniConfig never
    // reaches.
    for (int k = 0; k < kStoredColumnWidthCount; ++k)
        text += QString::number(widths[k]) + QLatin1Char(',');
    return text;
}

// A stored width follows the Options window's rule (blanks around it allowed); one that is not a
// number keeps the entry's default.
void setWidthIfValid(int entry, const QString &text)
{
    // A width below kNarrowest is stored raised, e.g. " 30 " becomes 50. "abc" or "" leaves the
    // entry as it was, so callers set defaults first.
    if (const std::optional<columnwidth::Width> width = columnwidth::accepted(text.trimmed()))
        appSettings().columnWidths[entry] = width->percentage;
}

// The legacy file's lines, without their line ends (CR LF as written, LF or CR alone accepted).
QStringList readLegacyLines(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives no lines, so loadLegacyConfig keeps every default.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most kMostBytes are read; anything past that is dropped without an error.
    QString text = QString::fromUtf8(file.read(clsIniFile::kMostBytes));
    // CR LF is folded first so it counts as one line end, not two; then each lone CR becomes LF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Both "a\nb\n" and "" would otherwise leave a trailing empty piece: the first yields two
    // lines and an empty file yields none.
    if (text.endsWith(QLatin1Char('\n')) || text.isEmpty())
        lines.removeLast();  // the empty piece after the last line end
    return lines;
}

// Lines: template, folder, playlist action, song action, playlist view, remote access, shown
// columns, then the widths of entries 0 to 9. A file that ends early keeps the defaults for the rest.
void loadLegacyConfig(const QString &path)
{
    applyDefaults();
    AppSettings &settings = appSettings();
    const QStringList lines = readLegacyLines(path);
    // Lines are numbered from 1, and line(n) is empty past the file's end. For example, a six-line
    // file sets remote access but keeps the default shown columns and widths.
    const auto line = [&lines](int number) -> std::optional<QString> {
        return number <= lines.size() ? std::optional<QString>(lines.at(number - 1)) : std::nullopt;
    };

    // The legacy album code %b, in either case, becomes %l; e.g. "%a - %B" becomes "%a - %l".
    static const QRegularExpression albumCode(QStringLiteral("%b"), QRegularExpression::CaseInsensitiveOption);
    if (const auto format = line(1))
        settings.defaultExtractFormat = QString(*format).replace(albumCode, QStringLiteral("%l"));
    if (const auto folder = line(2))
        settings.defaultExtractFolder = *folder;
    if (const auto action = line(3))
        settings.defaultPlaylistAction = *action;
    if (const auto action = line(4))
        settings.defaultSongAction = *action;
    if (const auto view = line(5))
        settings.playListsView = *view;
    if (const auto remote = line(6))
        settings.allowRemoteAccess = flagFromText(*remote);
    if (const auto shown = line(7))
        settings.shownColumns = shownColumnsFromText(*shown);
    for (int k = 0; k < kStoredColumnWidthCount; ++k) {
        if (const auto width = line(8 + k))
            setWidthIfValid(k, *width);
    }
    // The legacy file has no line for this flag, so it is always true after a legacy load.
    settings.createITunesImportFiles = true;
}

void writeIniConfig(const QString &path)
{
    const AppSettings &settings = appSettings();
    // Each setText replaces the whole file, creating it when absent, so this makes nine full
    // writes. A throw from any of them reaches saveConfig, and the keys written before it stay in
    // the file.
    clsIniFile ini;
    ini.Create(path);
    ini.setText(kSection, kExtractFormatKey, settings.defaultExtractFormat);
    ini.setText(kSection, kExtractFolderKey, settings.defaultExtractFolder);
    ini.setText(kSection, kPlaylistActionKey, settings.defaultPlaylistAction);
    ini.setText(kSection, kSongActionKey, settings.defaultSongAction);
    ini.setText(kSection, kPlayListsViewKey, settings.playListsView);
    ini.setText(kSection, kAllowRemoteAccessKey, flagText(settings.allowRemoteAccess));
    ini.setText(kSection, kCreateITunesImportFilesKey, flagText(settings.createITunesImportFiles));
    ini.setText(kSection, kShownColumnsKey, shownColumnsText(settings.shownColumns));
    ini.setText(kSection, kColumnWidthsKey, columnWidthsText(settings.columnWidths));
}

}  // namespace

AppSettings &appSettings()
{
    // One AppSettings for the run, built on first call; its texts are empty and its flags clear
    // until a load.
    static AppSettings settings;
    return settings;
}

const QStringList &songColumnCaptions()
{
    // Index k is entry k of shownColumns and columnWidths. These texts are what SelectedColumns
    // stores, so renaming one would unshow that column in existing files.
    static const QStringList captions{
        QStringLiteral("Title"),    QStringLiteral("Artist"),   QStringLiteral("Album"),    QStringLiteral("Genre"),
        QStringLiteral("Length"),   QStringLiteral("Filesize"), QStringLiteral("TrackNbr"), QStringLiteral("Comments"),
        QStringLiteral("Rating"),   QStringLiteral("Filetype"), QStringLiteral("Filename"),
    };
    return captions;
}

QString settingsFolder()
{
    const QString folder = platform::programFolder();
    // The "/" is added only when missing, so a file name can be appended directly.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void setDefaultColumnWidths()
{
    // Sets all eleven entries, including Filename, which no file stores.
    appSettings().columnWidths = kDefaultColumnWidths;
}

void loadConfig()
{
    const QString folder = settingsFolder();
    // An ini file wins even when a legacy file also exists.
    if (platform::fileExists(folder + kIniFileName)) {
        clsIniFile ini;
        ini.Create(folder + kIniFileName);
        // A damaged settings file (huge, binary) gives the defaults, as no file does.
        if (ini.readable())
            loadIniConfig(folder + kIniFileName);
        else
            applyDefaults();
        return;
    }
    if (platform::fileExists(folder + kLegacyFileName)) {
        loadLegacyConfig(folder + kLegacyFileName);
        return;
    }
    applyDefaults();
}

void loadIniConfig(const QString &path)
{
    AppSettings &settings = appSettings();
    clsIniFile ini;
    ini.Create(path);
    // A missing key leaves its text empty and its flag clear.
    settings.defaultExtractFormat = ini.Text(kSection, kExtractFormatKey);
    settings.defaultExtractFolder = ini.Text(kSection, kExtractFolderKey);
    settings.defaultPlaylistAction = ini.Text(kSection, kPlaylistActionKey);
    settings.defaultSongAction = ini.Text(kSection, kSongActionKey);
    settings.playListsView = ini.Text(kSection, kPlayListsViewKey);
    settings.allowRemoteAccess = flagFromText(ini.Text(kSection, kAllowRemoteAccessKey));
    settings.createITunesImportFiles = flagFromText(ini.Text(kSection, kCreateITunesImportFilesKey));
    settings.shownColumns = shownColumnsFromText(ini.Text(kSection, kShownColumnsKey));

    // Defaults come first because setWidthIfValid leaves any entry it rejects, and a shorter list
    // keeps the rest. For example, "120,abc" sets entry 0 to 120 and keeps entry 1 at 100.
    setDefaultColumnWidths();
    // A missing key gives an empty text, which splits into one empty piece that is then rejected.
    const QStringList widths = ini.Text(kSection, kColumnWidthsKey).split(QLatin1Char(','));
    for (int k = 0; k < kStoredColumnWidthCount && k < widths.size(); ++k)
        setWidthIfValid(k, widths.at(k));
}

UserMessage saveConfig()
{
    // When running from a share nothing is written and the user gets no message.
    if (runningFromShare())
        return {};
    const QString folder = settingsFolder();
    try {
        // Once tarvex.cfg is gone, later loads can only read tarvex.ini or the defaults.
        if (platform::fileExists(folder + kLegacyFileName))
            platform::removeFile(folder + kLegacyFileName);
        writeIniConfig(folder + kIniFileName);
        platform::setHiddenAttributeAlone(folder + kIniFileName);
    } catch (const platform::RuntimeFailure &failure) {
        // Both failure kinds give the same sentence with the failure's text quoted; what() is read
        // as local 8-bit text.
        return {MessageKind::Plain,
                QStringLiteral("Tarvex was unable to save the config file. The error was '") + failure.description()
                    + QLatin1Char('\'')};
    } catch (const std::exception &failure) {
        return {MessageKind::Plain, QStringLiteral("Tarvex was unable to save the config file. The error was '")
                                        + QString::fromLocal8Bit(failure.what()) + QLatin1Char('\'')};
    }
    // An empty message tells the caller there is nothing to show.
    return {};
}
