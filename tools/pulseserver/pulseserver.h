#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace testutil {

// A PulseAudio server of the test's own, with one null sink "nullsink" as its default output,
// listening on a socket in a private folder (so tests running side by side never meet). While it
// lives, this process's sound clients (libpulse, GStreamer) talk to it through PULSE_SERVER.
// It is stopped by its process id when the object goes.
class PulseServer {
public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer &) = delete;
    PulseServer &operator=(const PulseServer &) = delete;

    bool running() const { return m_ready; }
    QString serverAddress() const { return QStringLiteral("unix:") + m_socket; }
    // The environment of a child process that should play through this server.
    QProcessEnvironment environment() const;

    // Runs pactl against this server; its standard output, or nullopt when it failed.
    std::optional<QString> pactl(const QStringList &arguments) const;
    // The null sink's volume as pactl reports it (the server's scale, 65536 for 100 %); -1 on failure.
    qint64 sinkVolume() const;

private:
    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_server;
    QByteArray m_oldPulseServer;
    bool m_hadPulseServer = false;
    bool m_ready = false;
};

// Records what the null sink plays (its monitor, 16-bit stereo at 44.1 kHz) while it lives.
class SinkRecorder {
public:
    explicit SinkRecorder(const PulseServer &server);
    ~SinkRecorder();
    bool started() const { return m_started; }
    // The samples recorded since the last call (all channels, in order).
    QList<qint16> take();

private:
    QProcess m_parec;
    QByteArray m_rest;
    bool m_started = false;
};

// The largest absolute sample value; 0 for none.
int peak(const QList<qint16> &samples);

}  // namespace testutil
