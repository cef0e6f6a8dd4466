#pragma once

#include <QByteArray>
#include <QString>

#include <taglib/tiostream.h>

// A read-only TagLib stream over one music file that reads the file's first 64 KB in one go and
// answers TagLib's many small reads of tags and headers from them; reads past the head go to the
// file. The head stays available after the read, for the duplicate check.
class HeadBufferedStream final : public TagLib::IOStream {
public:
    explicit HeadBufferedStream(const QString &path);
    ~HeadBufferedStream() override;
    HeadBufferedStream(const HeadBufferedStream &) = delete;
    HeadBufferedStream &operator=(const HeadBufferedStream &) = delete;

    // The file's first bytes, as many as filehead::lengthFor(its size); fewer when it could not
    // be read that far.
    const QByteArray &head() const { return m_head; }

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector &data) override;
    void insert(const TagLib::ByteVector &data, unsigned long start, unsigned long replace) override;
    void removeBlock(unsigned long start, unsigned long length) override;
    bool readOnly() const override;
    bool isOpen() const override;
    void seek(long offset, Position p) override;
    long tell() const override;
    long length() override;
    void truncate(long length) override;

private:
    QByteArray m_name;
    int m_fd = -1;
    long m_length = 0;
    long m_position = 0;
    QByteArray m_head;
};
