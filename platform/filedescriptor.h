#pragma once

#include <unistd.h>

namespace platform {

// Owns an open file descriptor and closes it when it goes (-1: none).
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { closeIfOpen(); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    // Hands the descriptor over: the caller closes it (and may then see close's own result).
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd)
    {
        closeIfOpen();
        m_fd = fd;
    }

private:
    void closeIfOpen()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int m_fd;
};

}  // namespace platform
