#pragma once

#include <QProcess>
#include <QString>

namespace testutil {

// A local web server (python3 -m http.server) serving `folder` on a free port of 127.0.0.1, for
// tests of downloads. Started and ready when made; stopped by its own process when destroyed.
class LocalWebServer {
public:
    explicit LocalWebServer(const QString &folder);
    ~LocalWebServer();
    LocalWebServer(const LocalWebServer &) = delete;
    LocalWebServer &operator=(const LocalWebServer &) = delete;

    bool isReady() const { return m_ready; }
    // "http://127.0.0.1:PORT" followed by `path` (which starts with "/").
    QString url(const QString &path) const;

private:
    QProcess m_process;
    quint16 m_port = 0;
    bool m_ready = false;
};

}  // namespace testutil
