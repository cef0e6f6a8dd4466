#include "shell/clsIniFile.h"

#include "platform/fileops.h"
#include "platform/runtimefailure.h"

#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// The file as lines without their line ends; written back with the line end it came with.
struct IniDocument {
    QByteArray bom;
    QByteArrayList lines;
    QByteArray lineEnd = "\n";
};

// Where a key stands: its section's header line, its own line, and the section's last entry
// (after which a new key goes). -1 for what is not there.
struct KeyLocation {
    qsizetype sectionLine = -1;
    qsizetype keyLine = -1;
    qsizetype lastEntryLine = -1;
};

[[noreturn]] void failWith(const QString &description)
{
    throw platform::RuntimeFailure(platform::ErrorNumber::PathFileAccess, description);
}

std::optional<IniDocument> readDocument(const QString &path, QString *error = nullptr)
{
    IniDocument doc;
    QFile file(path);
    if (!file.exists())
        return doc;
    if (const QString problem = clsIniFile::unreadableBecause(path); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    QByteArray data = file.read(clsIniFile::kMostBytes + 1);
    if (data.size() > clsIniFile::kMostBytes || data.contains('\0')) {
        if (error)
            *error = QStringLiteral("not a settings file");
        return std::nullopt;
    }
    if (data.startsWith(kUtf8Bom)) {
        doc.bom = kUtf8Bom;
        data.remove(0, kUtf8Bom.size());
    }
    const qsizetype firstEnd = data.indexOf('\n');
    if (firstEnd > 0 && data.at(firstEnd - 1) == '\r')
        doc.lineEnd = "\r\n";
    doc.lines = data.split('\n');
    if (data.endsWith('\n') || data.isEmpty())
        doc.lines.removeLast();  // the empty piece after the last line end
    for (QByteArray &line : doc.lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return doc;
}

// The new text goes to a file created new beside the settings file, and is renamed over it when
// complete: a crash leaves the old or the new file, and a link standing at the name is replaced
// itself, never written through.
void writeDocument(const QString &path, const IniDocument &doc)
{
    QByteArray bytes = doc.bom;
    for (const QByteArray &line : doc.lines)
        bytes += line + doc.lineEnd;
    const QFileInfo info(path);
    struct stat existing {};
    const bool replacesFile = ::lstat(QFile::encodeName(path).constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".tarvex-XXXXXX"));
    if (!file.open())
        failWith(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0)
        failWith(file.errorString());
    // The temporary file is private: the settings file keeps its own mode, or gets a new file's.
    mode_t mode = existing.st_mode & 07777;
    if (!replacesFile) {
        mode = ::umask(0);
        ::umask(mode);
        mode = 0666 & ~mode;
    }
    ::fchmod(file.handle(), mode);
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        failWith(QString::fromLocal8Bit(std::strerror(errno)));
    file.setAutoRemove(false);
}

std::optional<QString> sectionName(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.startsWith('['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(']');
    const QByteArray name = close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1);
    return QString::fromUtf8(name.trimmed());
}

bool isComment(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    return trimmed.startsWith(';');
}

QString keyName(const QByteArray &line)
{
    const qsizetype equals = line.indexOf('=');
    return QString::fromUtf8((equals < 0 ? line : line.left(equals)).trimmed());
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

KeyLocation locate(const IniDocument &doc, const QString &section, const QString &key)
{
    KeyLocation where;
    const QString wantedKey = key.trimmed();
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const QByteArray &line = doc.lines.at(i);
        if (const std::optional<QString> name = sectionName(line)) {
            if (where.sectionLine >= 0)
                break;  // only the first section of that name counts
            if (sameName(*name, section.trimmed()))
                where.sectionLine = i;
            continue;
        }
        if (where.sectionLine < 0 || line.trimmed().isEmpty() || isComment(line))
            continue;
        where.lastEntryLine = i;
        if (where.keyLine < 0 && line.contains('=') && sameName(keyName(line), wantedKey))
            where.keyLine = i;
    }
    return where;
}

// The stored value: blanks around it and one pair of enclosing quotes removed.
std::optional<QString> storedValue(const QString &path, const QString &section, const QString &key)
{
    const std::optional<IniDocument> doc = readDocument(path);
    if (!doc)
        return std::nullopt;
    const KeyLocation where = locate(*doc, section, key);
    if (where.keyLine < 0)
        return std::nullopt;
    const QByteArray &line = doc->lines.at(where.keyLine);
    QString value = QString::fromUtf8(line.mid(line.indexOf('=') + 1).trimmed());
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

QString cutToCharacters(const QString &text, int maxCharacters)
{
    qsizetype end = 0;
    for (int count = 0; end < text.size() && count < maxCharacters; ++count)
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate()) ? 2 : 1;
    return text.left(end);
}

}  // namespace

void clsIniFile::Create(const QString &sFile_)
{
    m_path = sFile_;
}

QString clsIniFile::Text(const QString &sSection_, const QString &sKey_) const
{
    const std::optional<QString> value = storedValue(m_path, sSection_, sKey_);
    return value ? cutToCharacters(*value, kMaxValueLength) : QString();
}

void clsIniFile::setText(const QString &sSection_, const QString &sKey_, const QString &sText_)
{
    platform::checkFault(platform::FileOp::Write, m_path);
    QString readError;
    // A link at the settings file's name is not read through: it is replaced by the file written.
    std::optional<IniDocument> doc = QFileInfo(m_path).isSymLink() ? IniDocument{} : readDocument(m_path, &readError);
    if (!doc)
        failWith(readError);  // never replace a file we could not read

    const KeyLocation where = locate(*doc, sSection_, sKey_);
    if (where.keyLine >= 0) {
        const QByteArray &old = doc->lines.at(where.keyLine);
        doc->lines[where.keyLine] = old.left(old.indexOf('=') + 1) + sText_.toUtf8();
    } else {
        const QByteArray newLine = sKey_.toUtf8() + '=' + sText_.toUtf8();
        if (where.sectionLine >= 0) {
            doc->lines.insert(std::max(where.sectionLine, where.lastEntryLine) + 1, newLine);
        } else {
            if (!doc->lines.isEmpty() && !doc->lines.constLast().trimmed().isEmpty())
                doc->lines.append(QByteArray());
            doc->lines.append('[' + sSection_.toUtf8() + ']');
            doc->lines.append(newLine);
        }
    }
    writeDocument(m_path, *doc);
}

qint16 clsIniFile::Data(const QString &sSection_, const QString &sKey_) const
{
    const std::optional<QString> value = storedValue(m_path, sSection_, sKey_);
    if (!value || value->isEmpty())
        return -1;
    qsizetype pos = 0;
    bool negative = false;
    if (value->at(0) == QLatin1Char('-') || value->at(0) == QLatin1Char('+')) {
        negative = value->at(0) == QLatin1Char('-');
        ++pos;
    }
    qint64 number = 0;
    for (; pos < value->size() && value->at(pos) >= QLatin1Char('0') && value->at(pos) <= QLatin1Char('9'); ++pos)
        number = std::min<qint64>(number * 10 + (value->at(pos).unicode() - u'0'), 1 << 20);
    if (negative)
        number = -number;
    return static_cast<qint16>(std::clamp<qint64>(number, -32768, 32767));
}

void clsIniFile::setData(const QString &sSection_, const QString &sKey_, qint16 iData_)
{
    setText(sSection_, sKey_, QString::number(iData_));
}

QString clsIniFile::unreadableBecause(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    // A FIFO or a device would hold the program up or never end; a huge file is not ours.
    if (!info.isFile())
        return QStringLiteral("not a regular file");
    if (info.size() > kMostBytes)
        return QStringLiteral("larger than any settings file");
    return {};
}

bool clsIniFile::readable() const
{
    return QFileInfo(m_path).isFile() && readDocument(m_path).has_value();
}
