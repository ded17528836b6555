/*
 * Sends one SOAP request by HTTP POST and blocks the caller on a local event loop until the reply
 * finishes, collecting the body as it arrives. Process-wide default options sit behind a mutex and
 * are copied in and out; each transport keeps its own copy. Post builds the request with peer
 * verification, an optional extra CA file and manual redirects. It connects signals that enforce
 * the size limit, keep TLS errors and note a login challenge, and arms a timer for the whole
 * exchange. It then turns the outcome into a returned status and body or an EZeltError, checking
 * causes in a fixed order.
 */
#include "SoapTransport.h"

#include "ZeltError.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Function-local statics are created on first use, so the defaults exist before any caller touches
// them.
std::mutex& defaultLock() {
    static std::mutex m;
    return m;
}

TSoapTransportOptions& defaultOptions() {
    static TSoapTransportOptions options;
    return options;
}

// Whole mebibytes read better: the default 16777216 gives "16 MiB", while 1000000 gives "1000000
// bytes".
QString sizeText(qint64 bytes) {
    if (bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    return QStringLiteral("%1 bytes").arg(bytes);
}

// The request body as Qt's HTTP stack reads it: once, front to back. Qt sends a POST again when the
// server closes the connection before any byte of the reply, which it does by rewinding the body;
// this body cannot be rewound, so the call ends with ContentReSendError instead of a second request
// to a rate-limited service.
class TOnceReadBody final : public QIODevice {
public:
    // Opened read-only at once, because Qt reads the device it is handed.
    explicit TOnceReadBody(QByteArray data) : FData(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    // Unread bytes of FData plus whatever QIODevice still holds in its own buffer.
    qint64 bytesAvailable() const override { return FData.size() - FPos + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // Returns zero once every byte is read, which marks the end of the body.
        const qint64 n = std::min(maxSize, qint64(FData.size()) - FPos);
        std::memcpy(data, FData.constData() + FPos, size_t(n));
        FPos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray FData;
    qint64 FPos = 0;
};

// Errors below 100 are those of the connection itself; above, the server did answer.
bool isConnectionError(QNetworkReply::NetworkError e) {
    return e != QNetworkReply::NoError && e < 100;
}

} // namespace

TSoapTransportOptions TSoapTransportOptions::Default() {
    // Returns a copy made under the lock, so a concurrent SetDefault never yields half-updated
    // options.
    std::lock_guard lock(defaultLock());
    return defaultOptions();
}

void TSoapTransportOptions::SetDefault(const TSoapTransportOptions& options) {
    std::lock_guard lock(defaultLock());
    defaultOptions() = options;
}

TSoapHttpTransport::TSoapHttpTransport(TSoapTransportOptions options) : FOptions(std::move(options)) {}

TSoapHttpReply TSoapHttpTransport::Post(const QUrl& url, const QByteArray& contentType,
                                        const QByteArray& body) const {
    // Relative addresses and schemes other than http and https, in any case, are refused before
    // any network work.
    if (!url.isValid() || url.isRelative() ||
        (url.scheme().compare(u"http", Qt::CaseInsensitive) != 0 &&
         url.scheme().compare(u"https", Qt::CaseInsensitive) != 0))
        throw EZeltError(QStringLiteral("The service address \"%1\" is not a valid HTTP or HTTPS address.")
                             .arg(url.toString()));

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // A 3xx comes back as-is; the body is never posted to another address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Milliseconds; zero turns Qt's transfer time-out off.
    request.setTransferTimeout(int(FOptions.TransferTimeout.count()));
    if (url.scheme().compare(u"https", Qt::CaseInsensitive) == 0) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Peer verification is set here even if the application's default configuration lowered
        // it.
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!FOptions.CaFile.isEmpty()) {
            // An unreadable file and a file with no PEM certificate both give an empty list and
            // are refused alike.
            const QList<QSslCertificate> cas = QSslCertificate::fromPath(FOptions.CaFile, QSsl::Pem);
            if (cas.isEmpty())
                throw EZeltError(
                    QStringLiteral("The CA certificate file \"%1\" cannot be read or holds no PEM "
                                   "certificate.")
                        .arg(FOptions.CaFile));
            tls.addCaCertificates(cas);
        }
        request.setSslConfiguration(tls);
    }

    // A manager made here is destroyed when Post returns.
    std::unique_ptr<QNetworkAccessManager> own;
    QNetworkAccessManager* manager = FOptions.Manager;
    if (!manager) {
        own = std::make_unique<QNetworkAccessManager>();
        manager = own.get();
    }

    // The body device is sequential, so Qt learns its size only from this header.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    // Qt reads straight from the device instead of keeping its own copy, so it has nothing to
    // rewind and send again.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* upload = new TOnceReadBody(body);
    QPointer<QNetworkReply> reply = manager->post(request, upload);
    // Qt reads the body until the reply has finished; it goes with the reply.
    upload->setParent(reply);
    QByteArray received;
    bool tooLarge = false;
    QList<QSslError> sslErrors;
    const qint64 limit = FOptions.MaxReplyBytes;
    QEventLoop loop;
    // Aborts once, on the first size over the limit. A limit of zero or less turns the check off.
    auto refuseIfTooLarge = [&](qint64 size) {
        if (limit > 0 && size > limit && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    };
    // A Content-Length already over the limit aborts before any of the body is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            refuseIfTooLarge(length.toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (tooLarge)
            return;
        // Reads at most limit+1 minus what is held, so the buffer stays within limit+1 bytes. With
        // limit 100 and 60 held, at most 41 are read; reaching 101 trips the check.
        received += reply->read(limit > 0 ? limit + 1 - received.size() : reply->bytesAvailable());
        refuseIfTooLarge(received.size() + reply->bytesAvailable());
    });
    // Only the last batch is kept, to be added to the error text.
    QObject::connect(reply, &QNetworkReply::sslErrors, &loop,
                     [&](const QList<QSslError>& errors) { sslErrors = errors; });
    // Qt reports a 401 whose challenge it could answer itself only through this signal: no status
    // reaches the reply. No credentials are given, so the exchange ends here.
    bool challenged = false;
    QObject::connect(manager, &QNetworkAccessManager::authenticationRequired, &loop,
                     [&](QNetworkReply* r, QAuthenticator*) {
                         // The manager may be shared, so only this reply's challenge counts.
                         if (r == reply)
                             challenged = true;
                     });
    bool overTotal = false;
    QTimer total;
    total.setSingleShot(true);
    QObject::connect(&total, &QTimer::timeout, &loop, [&] {
        overTotal = true;
        reply->abort();
    });
    // Started only for a positive limit.
    if (FOptions.TotalTimeout.count() > 0)
        total.start(FOptions.TotalTimeout);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The reply may already have finished, and then finished would not fire again.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!reply->isFinished()) {
        // The application is quitting: every event loop of the thread was told to end.
        reply->abort();
        reply->deleteLater();
        throw EZeltError(QStringLiteral("The exchange with %1 was interrupted.").arg(url.toString()));
    }

    // Picks up bytes left after the last readyRead, unless the exchange was aborted for size.
    if (!tooLarge && reply->isOpen())
        received += reply->readAll();
    // Catches a body that passed the limit only in that final read.
    refuseIfTooLarge(received.size());
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    TSoapHttpReply out;
    // The status is 0 when no HTTP status line arrived.
    out.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.StatusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    out.ContentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    reply->deleteLater();

    if (out.Status == 0 && challenged) {
        out.Status = 401;
        out.StatusText = QStringLiteral("Unauthorized");
    }
    // A failure status the server sent says what happened, before anything that followed from it
    // (Qt answering a 307, a 308 or a login challenge by sending the body again, which it cannot).
    if (out.Status >= 300) {
        // A failure body over the limit is dropped, but its status is still returned.
        out.Body = tooLarge ? QByteArray() : std::move(received);
        return out;
    }
    if (tooLarge)
        throw EZeltError(QStringLiteral("The reply from %1 is larger than %2 and was refused.")
                             .arg(url.toString(), sizeText(limit)));
    if (overTotal)
        throw EZeltError(
            QStringLiteral("The exchange with %1 took longer than %2 seconds from request to end of reply, "
                           "the limit for one exchange; it was abandoned.")
                .arg(url.toString())
                .arg(double(FOptions.TotalTimeout.count()) / 1000.0));
    // abort() also gives OperationCanceledError, but the size and total-time cases returned or
    // threw above, so what remains here is Qt's transfer time-out.
    if (error == QNetworkReply::OperationCanceledError)
        throw EZeltError(
            QStringLiteral("The service at %1 did not answer within %2 seconds; the exchange was "
                           "abandoned.")
                .arg(url.toString())
                .arg(double(FOptions.TransferTimeout.count()) / 1000.0));
    if (error == QNetworkReply::ContentReSendError)
        throw EZeltError(
            QStringLiteral("The service at %1 closed the connection before replying; the request "
                           "was not sent again.")
                .arg(url.toString()));
    // Any other connection-level error, or a reply with no status. Each TLS error not already in
    // Qt's text is appended after it.
    if (isConnectionError(error) || out.Status == 0) {
        QString text = errorText;
        for (const QSslError& e : sslErrors)
            if (!text.contains(e.errorString()))
                text += QStringLiteral("; ") + e.errorString();
        throw EZeltError(text.isEmpty() ? QStringLiteral("The exchange with %1 failed.").arg(url.toString())
                                        : text);
    }
    // Status below 300 and no connection error: the body is handed back whole.
    out.Body = std::move(received);
    return out;
}
