/*
 * Downloads synchronously by running a local event loop until the reply finishes, writing each
 * chunk to the target as it arrives. It then picks at most one failure reason and reports success
 * when there is none.
 */
#include "platform/download.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform {

namespace {

// A server that stops sending for this long is given up on.
constexpr int kTransferTimeoutMs = 30000;

}  // namespace

bool downloadToFile(const QUrl &url, QIODevice &target, QString *error)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply *reply = manager.get(request);

    // After the first short write, later chunks are still read from the reply but thrown away.
    bool written = true;
    QEventLoop loop;
    QObject::connect(reply, &QIODevice::readyRead, &loop, [&] {
        const QByteArray chunk = reply->readAll();
        if (written && target.write(chunk) != chunk.size())
            written = false;
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is skipped if the reply has already finished, since its finished signal would not
    // come again.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // Picks up any data that arrived after the last readyRead.
    const QByteArray rest = reply->readAll();
    if (written && target.write(rest) != rest.size())
        written = false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString reason;
    // Reasons are checked in this order: the network error, then the status (only for http
    // schemes, since other schemes give none), then a write failure.
    if (reply->error() != QNetworkReply::NoError)
        reason = reply->errorString();
    else if (url.scheme().startsWith(QLatin1String("http")) && (status < 200 || status > 299))
        reason = QStringLiteral("HTTP status %1").arg(status);
    else if (!written)
        reason = QStringLiteral("cannot write the downloaded data: ") + target.errorString();
    reply->deleteLater();
    // On success the error is set to an empty string.
    if (error)
        *error = reason;
    return reason.isEmpty();
}

}  // namespace platform
