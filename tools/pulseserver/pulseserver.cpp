/*
 * Runs a private pulseaudio process and points this process and chosen children at its socket. The
 * constructor builds the private folder and environment, starts the server, saves and replaces
 * PULSE_SERVER, then polls `pactl info` until it answers. The destructor stops the process first
 * and then puts PULSE_SERVER back as it was. pactl is the common way to query the server;
 * SinkRecorder runs parec on the null sink's monitor, and take() turns its byte stream into
 * samples, keeping an odd byte for the next call.
 */
#include "tools/pulseserver/pulseserver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <cstdlib>

namespace testutil {

PulseServer::PulseServer()
{
    // Without the folder nothing is started and m_ready stays false, so running() reports false.
    if (!m_dir.isValid())
        return;
    // Only the owner may enter the folder that holds the socket and the server's files.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_socket = m_dir.filePath(QStringLiteral("native"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The server's cookie, state and runtime files stay in the private folder.
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("pulse")));
    env.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.filePath(QStringLiteral("state")));
    m_server.setProcessEnvironment(env);
    m_server.setStandardOutputFile(QProcess::nullDevice());
    // The log stays in the private folder and goes with it.
    m_server.setStandardErrorFile(m_dir.filePath(QStringLiteral("server.log")));
    // -n loads no default configuration, so the server has only the modules given by -L: the null
    // sink, the native protocol on this socket with anonymous access, and module-always-sink.
    m_server.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                    QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
                    QStringLiteral("module-null-sink sink_name=nullsink"), QStringLiteral("-L"),
                    QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + m_socket,
                    QStringLiteral("-L"), QStringLiteral("module-always-sink")});
    if (!m_server.waitForStarted(5000))
        return;

    // The earlier value is kept so the destructor can restore it.
    m_hadPulseServer = qEnvironmentVariableIsSet("PULSE_SERVER");
    m_oldPulseServer = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", serverAddress().toLocal8Bit());
    // Polls every 50 ms for up to 10 s, and stops early if the server exits.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && m_server.state() == QProcess::Running) {
        if (pactl({QStringLiteral("info")})) {
            m_ready = true;
            break;
        }
        QThread::msleep(50);
    }
}

PulseServer::~PulseServer()
{
    // SIGTERM first for an orderly exit; SIGKILL only if the server is still there 5 s later.
    if (m_server.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(m_server.processId()), SIGTERM);
        if (!m_server.waitForFinished(5000)) {
            ::kill(static_cast<pid_t>(m_server.processId()), SIGKILL);
            m_server.waitForFinished(2000);
        }
    }
    if (m_hadPulseServer)
        qputenv("PULSE_SERVER", m_oldPulseServer);
    else
        qunsetenv("PULSE_SERVER");
}

QProcessEnvironment PulseServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), serverAddress());
    return env;
}

std::optional<QString> PulseServer::pactl(const QStringList &arguments) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral("pactl"), arguments);
    // A timeout, a crash and a nonzero exit all count as failure; the kill makes sure no pactl is
    // left running.
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

qint64 PulseServer::sinkVolume() const
{
    // "Volume: front-left: 64881 /  99% / -0.26 dB,   front-right: 64881 / ..."
    const QString text = pactl({QStringLiteral("get-sink-volume"), QStringLiteral("nullsink")}).value_or(QString());
    const qsizetype colon = text.indexOf(QLatin1String("front-left:"));
    if (colon < 0)
        return -1;
    bool ok = false;
    // "front-left:" is 11 characters, so the text after it is "64881 /  99% ..."; the part before
    // the first "/", trimmed, gives 64881.
    const qint64 value = text.mid(colon + 11).section(QLatin1Char('/'), 0, 0).trimmed().toLongLong(&ok);
    // -1 also when the sink is missing or the number does not parse.
    return ok ? value : -1;
}

SinkRecorder::SinkRecorder(const PulseServer &server)
{
    m_parec.setProcessEnvironment(server.environment());
    m_parec.start(QStringLiteral("parec"),
                  {QStringLiteral("--device=nullsink.monitor"), QStringLiteral("--format=s16le"),
                   QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=20")});
    m_started = m_parec.waitForStarted(5000);
}

SinkRecorder::~SinkRecorder()
{
    if (m_parec.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(m_parec.processId()), SIGTERM);
        // parec gets 3 s to end after SIGTERM before it is killed.
        if (!m_parec.waitForFinished(3000)) {
            m_parec.kill();
            m_parec.waitForFinished(1000);
        }
    }
}

QList<qint16> SinkRecorder::take()
{
    // Waits at most 50 ms for new data, then takes whatever is buffered, possibly nothing.
    m_parec.waitForReadyRead(50);
    QByteArray bytes = m_rest + m_parec.readAllStandardOutput();
    // With 5 bytes, the last one is kept and 4 bytes make 2 samples; the next call puts the kept
    // byte in front.
    m_rest = bytes.size() % 2 ? bytes.right(1) : QByteArray();  // half a sample waits for its other byte
    bytes.chop(m_rest.size());
    QList<qint16> samples(bytes.size() / 2);
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<qint16>(static_cast<quint8>(bytes[2 * i]) | (static_cast<quint8>(bytes[2 * i + 1]) << 8));
    return samples;
}

int peak(const QList<qint16> &samples)
{
    int highest = 0;
    for (qint16 s : samples)
        highest = std::max(highest, std::abs(static_cast<int>(s)));
    return highest;
}

}  // namespace testutil
