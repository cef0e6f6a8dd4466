#pragma once

#include <QString>
#include <QtGlobal>

// One INI file, read and written the way the Windows profile functions do it: section and key
// names match without regard to case, a key's line is updated where it stands, every other line
// (comments, other sections, blank lines) is kept, and the file, section and key are created as
// needed. Values are trimmed of surrounding blanks (and one pair of enclosing quotes) on read.
// Texts are UTF-8. Every write replaces the whole file through a temporary file beside it, so a
// crash leaves either the old or the new file, and a link at the file's name is replaced, not
// written through.
class clsIniFile {
public:
    // A read returns at most this many characters, as through a 255-character buffer.
    static constexpr int kMaxValueLength = 254;

    // A settings file is small text: a larger one, or one holding NUL bytes, is read as unreadable.
    static constexpr qint64 kMostBytes = 1 << 20;
    // Why the file at `path` is not read at all (not a regular file, too large); empty when it is.
    static QString unreadableBecause(const QString &path);
    // The file exists and reads as a settings file.
    bool readable() const;

    // Remembers the path; touches no file.
    void Create(const QString &sFile_);
    const QString &path() const { return m_path; }

    // The key's value, cut to kMaxValueLength characters; empty when the file, section or key is
    // missing or the file cannot be read.
    QString Text(const QString &sSection_, const QString &sKey_) const;
    // Writes the key. Throws platform::RuntimeFailure when the file cannot be read or written.
    void setText(const QString &sSection_, const QString &sKey_, const QString &sText_);

    // The value's leading number (an optional sign and decimal digits; 0 when there are none),
    // held to the 16-bit range; -1 when the key is missing or its value empty.
    qint16 Data(const QString &sSection_, const QString &sKey_) const;
    void setData(const QString &sSection_, const QString &sKey_, qint16 iData_);

private:
    QString m_path;
};
