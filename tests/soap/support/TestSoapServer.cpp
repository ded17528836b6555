/*
 * Provides a loopback HTTP/1.1 server that tests drive from their own event loop, and a helper
 * that makes a self-signed certificate with openssl. Each accepted connection, plain or TLS, goes
 * to Serve, which buffers bytes until a whole request (head plus Content-Length body) has arrived,
 * records it in FRequests, then answers with the single Reply set by SetReply, or stays silent or
 * aborts as that Reply asks. EnableTls must come before clients connect, because
 * incomingConnection reads FTls per connection and Url follows it. One Reply serves every request
 * until it is replaced.
 */
#include "TestSoapServer.h"

#include <QFile>
#include <QProcess>
#include <QSslSocket>

TestSoapServer::TestSoapServer(QObject* parent) : QTcpServer(parent) {
    // Port 0 lets the system pick a free port, which Url reads back through serverPort; a failed
    // listen is not reported here.
    listen(QHostAddress::LocalHost, 0);
}

TestSoapServer::~TestSoapServer() = default;

QByteArray TestSoapServer::Request::Header(const QByteArray& name) const {
    const QList<QByteArray> lines = Head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    // An absent header gives a null array, which Serve turns into a body length of 0.
    return {};
}

void TestSoapServer::EnableTls(const QSslCertificate& certificate, const QSslKey& key) {
    FTls = true;
    FCertificate = certificate;
    FKey = key;
}

QUrl TestSoapServer::Url(const QString& path) const {
    return QUrl(
        QStringLiteral("%1://127.0.0.1:%2%3").arg(FTls ? u"https" : u"http").arg(serverPort()).arg(path));
}

QByteArray TestSoapServer::Envelope(const QByteArray& bodyContent) {
    return R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body>)" + bodyContent +
           "</s:Body></s:Envelope>";
}

void TestSoapServer::incomingConnection(qintptr socketDescriptor) {
    QTcpSocket* socket = nullptr;
    if (FTls) {
        auto* tls = new QSslSocket(this);
        tls->setSocketDescriptor(socketDescriptor);
        tls->setLocalCertificate(FCertificate);
        tls->setPrivateKey(FKey);
        // VerifyNone means the server asks the client for no certificate of its own.
        tls->setPeerVerifyMode(QSslSocket::VerifyNone);
        // A client that refuses the certificate simply goes away.
        connect(tls, &QSslSocket::sslErrors, tls, [] {});
        // The handshake runs in the background; readyRead in Serve only brings decrypted request
        // bytes.
        tls->startServerEncryption();
        socket = tls;
    } else {
        socket = new QTcpSocket(this);
        socket->setSocketDescriptor(socketDescriptor);
    }
    Serve(socket);
}

void TestSoapServer::Serve(QTcpSocket* socket) {
    // One buffer per connection, captured by the lambda, so a request split over several readyRead
    // signals is pieced together.
    auto buffer = std::make_shared<QByteArray>();
    // The socket frees itself when it closes, whether the peer leaves or disconnectFromHost
    // finishes after the reply.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        Request request;
        request.Head = buffer->left(headEnd);
        // A missing or unreadable Content-Length gives 0, so the request ends at the blank line.
        // Example: a head ending at index 100 with length 50 waits until 154 bytes (100 + 4 + 50)
        // are buffered.
        const qsizetype length = request.Header("Content-Length").toLongLong();
        if (buffer->size() < headEnd + 4 + length)
            return;
        request.Body = buffer->mid(headEnd + 4, length);
        // Consumed bytes are removed so any request that follows on the buffer starts at index 0.
        buffer->remove(0, headEnd + 4 + length);
        // Recorded before the reply options are checked, so requests met with NeverAnswer or
        // CloseWithoutAnswer still appear in Requests().
        FRequests.append(request);
        if (FReply.NeverAnswer)
            return;
        if (FReply.CloseWithoutAnswer) {
            socket->abort();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(FReply.Status) + ' ' + FReply.Reason + "\r\n";
        if (!FReply.ContentType.isEmpty())
            out += "Content-Type: " + FReply.ContentType + "\r\n";
        if (FReply.SendContentLength)
            out += "Content-Length: " + QByteArray::number(FReply.Body.size()) + "\r\n";
        // Connection: close and the disconnect after writing keep one answered request per
        // connection; when Content-Length is left out, the client sees the body end at that close.
        out += "Connection: close\r\n\r\n" + FReply.Body;
        socket->write(out);
        socket->disconnectFromHost();
    });
}

TestCertificate TestCertificate::Make(const QString& folder) {
    TestCertificate out;
    out.CertificateFile = folder + QStringLiteral("/server.pem");
    const QString keyFile = folder + QStringLiteral("/server.key");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), keyFile, QStringLiteral("-out"), out.CertificateFile});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        out.Error =
            QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
        return out;
    }
    QFile cert(out.CertificateFile);
    QFile key(keyFile);
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
        out.Error = QStringLiteral("openssl wrote no certificate");
        return out;
    }
    out.Certificate = QSslCertificate(&cert, QSsl::Pem);
    out.Key = QSslKey(&key, QSsl::Rsa, QSsl::Pem);
    // Error stays empty only when both the certificate and the key parsed.
    if (out.Certificate.isNull() || out.Key.isNull())
        out.Error = QStringLiteral("the certificate or key cannot be read");
    return out;
}
