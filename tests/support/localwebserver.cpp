/*
 * Runs python3's http.server in a child process on a free local port and reports it ready only
 * once a TCP connection to that port succeeds. The destructor stops the child, and url() builds
 * addresses from the same port.
 */
#include "tests/support/localwebserver.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace testutil {

namespace {

// Port 0 lets the system choose a free port; the probe closes on return, which leaves the port for
// python3. Returns 0 when no port could be bound.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

}  // namespace

LocalWebServer::LocalWebServer(const QString &folder)
{
    m_port = freePort();
    // With no port or no started process, m_ready stays false and isReady() says so.
    if (m_port == 0)
        return;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(m_port),
                                                QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                                QStringLiteral("--directory"), folder});
    if (!m_process.waitForStarted())
        return;
    QElapsedTimer waited;
    waited.start();
    // Each try waits up to 200 ms for a connection, then sleeps 50 ms, for at most 10 s and only
    // while python3 still runs.
    while (waited.elapsed() < 10000 && m_process.state() == QProcess::Running) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (socket.waitForConnected(200)) {
            m_ready = true;
            return;
        }
        QThread::msleep(50);
    }
}

LocalWebServer::~LocalWebServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        // A polite terminate first, then kill if it has not ended within 3 s.
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

QString LocalWebServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

}  // namespace testutil
