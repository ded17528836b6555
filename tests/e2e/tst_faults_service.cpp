/*
 * Runs a pass over three vehicles against a local fake service that answers the first distance
 * request well and then misbehaves in one chosen way. It checks that the pass ends with one SOAP
 * error line while keeping the first vehicle's reading. Each data row picks a Fault and, for
 * Fault::Canned, a whole raw HTTP response, which FaultServer writes to the wire as it stands. For
 * the three TLS faults, initTestCase has openssl make certificates in a temporary folder, and the
 * server swaps the good certificate for the faulty one after the first connection. TLS rows are
 * skipped when those certificates could not be made.
 */
#include "AppTestMain.h"
#include "PassRun.h"
#include "SoapTransport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// The run's fixed clock: the vehicles' earlier readings are dated from it, so every run sees the
// same dates.
const QDateTime kNow(QDate(2025, 3, 5), QTime(14, 7, 9));

// What the service does to the second and later calls; the first one is always answered well.
enum class Fault {
    Refused,
    Silent,
    ClosedMidReply,
    ClosedBeforeReply,
    Html500,
    Unavailable503,
    Soap11Envelope,
    Garbage,
    EmptyBody,
    TruncatedEnvelope,
    Huge,
    EntityBomb,
    UntrustedCertificate,
    OtherHostCertificate,
    ExpiredCertificate,
    Trickle, // a well-formed reply, one byte at a time, never silent long enough for the time-out
    Canned,  // the row's own reply
};

// Only these rows use https and certificates; every other fault is served over plain HTTP.
bool isTls(Fault f) {
    return f == Fault::UntrustedCertificate || f == Fault::OtherHostCertificate ||
           f == Fault::ExpiredCertificate;
}

// The result text is inserted raw, not escaped, so a row can put entity references into it, as
// EntityBomb does with "&a9;".
QByteArray envelope12(const QByteArray& result) {
    return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>"
           "<GetDistanceByIMEIResponse xmlns=\"http://tempuri.org/\"><GetDistanceByIMEIResult>" +
           result + "</GetDistanceByIMEIResult></GetDistanceByIMEIResponse></s:Body></s:Envelope>";
}

// Content-Length comes from the body's size, so the client knows where the body ends. Connection:
// close tells the client not to reuse the connection, and the TLS rows count connections to pick a
// certificate.
QByteArray response(int status, const QByteArray& reason, const QByteArray& type, const QByteArray& body) {
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: " + type +
           "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The type a SOAP 1.2 reply carries; the Html500 and Soap11Envelope faults send other types to be
// refused.
const QByteArray kSoap12Type = "application/soap+xml; charset=utf-8";

// The certificates a TLS row needs, made by openssl once per test run.
struct Certificates {
    // Empty when every step worked; otherwise the first failure, which the TLS rows report when
    // they skip.
    QString Error;
    QString TrustFile; // trusted: the good one, the other host's and the expired one
    // Keyed by the three TLS faults, and served on every connection after the first.
    QMap<Fault, std::pair<QSslCertificate, QSslKey>> Bad;
    // Served on the first connection, so the first vehicle's exchange succeeds.
    std::pair<QSslCertificate, QSslKey> Good;
};

bool runOpenssl(const QString& folder, const QStringList& args, QString& error) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("openssl"), args);
    // Waits up to 60 s; a time-out, a crash or a nonzero exit all count as failure, with openssl's
    // stderr kept as the error.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = QStringLiteral("openssl %1: %2")
                    .arg(args.join(u' '), QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    return true;
}

// Gives a pair of null objects when either file cannot be opened; callers detect this through
// isNull on the certificate.
std::pair<QSslCertificate, QSslKey> load(const QString& folder, const QString& name) {
    QFile c(folder + u'/' + name + QStringLiteral(".crt"));
    QFile k(folder + u'/' + name + QStringLiteral(".key"));
    if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly))
        return std::pair<QSslCertificate, QSslKey>();
    return {QSslCertificate(&c, QSsl::Pem), QSslKey(&k, QSsl::Rsa, QSsl::Pem)};
}

Certificates makeCertificates(const QString& folder) {
    Certificates out;
    // Each certificate is valid for 2 days, and -nodes leaves the key unencrypted so QSslKey can
    // read it without a passphrase.
    auto selfSigned = [&](const QString& name, const QString& cn, const QString& san) {
        return runOpenssl(folder,
                          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                           QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                           QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=") + cn,
                           QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + san,
                           QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                           name + QStringLiteral(".crt")},
                          out.Error);
    };
    if (!selfSigned(QStringLiteral("good"), QStringLiteral("127.0.0.1"), QStringLiteral("IP:127.0.0.1")) ||
        !selfSigned(QStringLiteral("stranger"), QStringLiteral("127.0.0.1"),
                    QStringLiteral("IP:127.0.0.1")) ||
        !selfSigned(QStringLiteral("otherhost"), QStringLiteral("other.example"),
                    QStringLiteral("DNS:other.example")))
        return out;
    // openssl req cannot date a certificate in the past; openssl ca can.
    QFile cnf(folder + QStringLiteral("/ca.cnf"));
    if (!cnf.open(QIODevice::WriteOnly))
        return out.Error = QStringLiteral("cannot write ca.cnf"), out;
    // The smallest ca setup: a database file, a serial file and a policy that needs only a
    // commonName. copy_extensions=copy carries the request's subjectAltName into the certificate.
    cnf.write(
        "[ca]\ndefault_ca=d\n[d]\ndatabase=index.txt\nnew_certs_dir=.\nserial=serial\ndefault_md=sha256\n"
        "policy=p\ncopy_extensions=copy\n[p]\ncommonName=supplied\n");
    cnf.close();
    // openssl ca needs the database file to exist; an empty file is an empty database.
    QFile(folder + QStringLiteral("/index.txt")).open(QIODevice::WriteOnly);
    QFile serial(folder + QStringLiteral("/serial"));
    // Serial numbering starts at 01; anything other than the full 3 bytes written counts as
    // failure.
    if (!serial.open(QIODevice::WriteOnly) || serial.write("01\n") != 3)
        return out.Error = QStringLiteral("cannot write serial"), out;
    serial.close();
    if (!runOpenssl(folder,
                    {QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-newkey"),
                     QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
                     QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                     QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                     QStringLiteral("expired.key"), QStringLiteral("-out"), QStringLiteral("expired.csr")},
                    out.Error) ||
        !runOpenssl(folder,
                    {QStringLiteral("ca"), QStringLiteral("-batch"), QStringLiteral("-config"),
                     QStringLiteral("ca.cnf"), QStringLiteral("-selfsign"), QStringLiteral("-keyfile"),
                     QStringLiteral("expired.key"), QStringLiteral("-in"), QStringLiteral("expired.csr"),
                     QStringLiteral("-out"), QStringLiteral("expired.crt"), QStringLiteral("-notext"),
                     QStringLiteral("-startdate"), QStringLiteral("20200101000000Z"),
                     QStringLiteral("-enddate"), QStringLiteral("20200102000000Z")},
                    out.Error))
        return out;
    out.Good = load(folder, QStringLiteral("good"));
    out.Bad[Fault::UntrustedCertificate] = load(folder, QStringLiteral("stranger"));
    out.Bad[Fault::OtherHostCertificate] = load(folder, QStringLiteral("otherhost"));
    out.Bad[Fault::ExpiredCertificate] = load(folder, QStringLiteral("expired"));
    // The trust file holds good, otherhost and expired but not stranger. Each bad certificate then
    // has one fault only: stranger is untrusted, otherhost names the wrong host, and expired is
    // out of date.
    out.TrustFile = folder + QStringLiteral("/trusted.pem");
    QFile trust(out.TrustFile);
    if (!trust.open(QIODevice::WriteOnly))
        return out.Error = QStringLiteral("cannot write the trust file"), out;
    for (const QString& n :
         {QStringLiteral("good"), QStringLiteral("otherhost"), QStringLiteral("expired")}) {
        QFile c(folder + u'/' + n + QStringLiteral(".crt"));
        // The open is not checked; a missing file adds nothing to the trust file.
        c.open(QIODevice::ReadOnly);
        trust.write(c.readAll());
    }
    // Only the good and the expired certificates are checked for nulls here.
    if (out.Good.first.isNull() || out.Bad[Fault::ExpiredCertificate].first.isNull())
        out.Error = QStringLiteral("a certificate cannot be read");
    return out;
}

// A service on 127.0.0.1 that answers the first call with a distance and then misbehaves.
class FaultServer final : public QTcpServer {
public:
    // Port 0 lets the system pick a free port, which Url reads back; the test checks isListening
    // in case listen failed.
    FaultServer(Fault fault, const Certificates* certificates, QByteArray canned = {})
        : FFault(fault), FCertificates(certificates), FCanned(std::move(canned)) {
        listen(QHostAddress::LocalHost, 0);
    }
    QString Url() const {
        return QStringLiteral("%1://127.0.0.1:%2/TrackGPS.WCFService/TrackGPSWs.svc")
            .arg(isTls(FFault) ? u"https" : u"http")
            .arg(serverPort());
    }
    // Counts complete requests on all connections together; the test checks it against the number
    // of questions sent.
    int Requests = 0;

protected:
    void incomingConnection(qintptr descriptor) override {
        // The first connection gets the good certificate; any later one gets the faulty
        // certificate for FFault.
        ++FConnections;
        QTcpSocket* socket = nullptr;
        if (isTls(FFault)) {
            auto* tls = new QSslSocket(this);
            tls->setSocketDescriptor(descriptor);
            const auto& [cert, key] = FConnections == 1 ? FCertificates->Good : FCertificates->Bad[FFault];
            tls->setLocalCertificate(cert);
            tls->setPrivateKey(key);
            // The client is not asked for a certificate.
            tls->setPeerVerifyMode(QSslSocket::VerifyNone);
            connect(tls, &QSslSocket::sslErrors, tls, [] {});
            tls->startServerEncryption();
            socket = tls;
        } else {
            socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
        }
        // Each connection has its own buffer, owned jointly by the readyRead handler, so partial
        // reads add up across calls.
        auto buffer = std::make_shared<QByteArray>();
        // A socket deletes itself once the peer or the server disconnects; any left are children
        // of the server and go with it.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            // A request can arrive in several pieces; it counts only once the text "Envelope>" has
            // arrived, as the closing envelope tag supplies it.
            if (!buffer->contains("Envelope>"))
                return;
            // Cleared so that a later request on the same connection is counted on its own.
            buffer->clear();
            ++Requests;
            Answer(socket);
        });
    }

private:
    void Answer(QTcpSocket* s) {
        // The first request always gets 12.5, which the test expects as "KM returnati : 12,500".
        // TLS rows answer every request well, because their fault is in the handshake, and a
        // failed handshake delivers no request.
        if (Requests == 1 || isTls(FFault)) {
            s->write(response(200, "OK", kSoap12Type, envelope12("12.5")));
            s->disconnectFromHost();
            // Refused stops listening after the first answer, so the next connection to the port
            // is refused.
            if (FFault == Fault::Refused)
                close();
            return;
        }
        switch (FFault) {
        case Fault::Canned:
            s->write(FCanned);
            break;
        case Fault::Silent:
            // Silent writes nothing and keeps the connection open, leaving the client's 0.7 s
            // transfer time-out to end the exchange.
            return;
        case Fault::Trickle: {
            // Headers go out at once and the body follows one byte every 50 ms. Each gap stays
            // under the 0.7 s transfer time-out, but a body of a few hundred bytes takes several
            // seconds, well past the 1.5 s total bound.
            const QByteArray whole = response(200, "OK", kSoap12Type, envelope12("99"));
            const qsizetype head = whole.indexOf("\r\n\r\n") + 4;
            s->write(whole.left(head));
            auto rest = std::make_shared<QByteArray>(whole.mid(head));
            auto* drip = new QTimer(s);
            // The timer and the handler belong to the socket, so the drip stops when the socket is
            // deleted.
            connect(drip, &QTimer::timeout, s, [s, rest] {
                if (rest->isEmpty())
                    return;
                s->write(rest->left(1));
                rest->remove(0, 1);
            });
            drip->start(50);
            return;
        }
        case Fault::ClosedMidReply: {
            const QByteArray whole = response(200, "OK", kSoap12Type, envelope12("12.5"));
            // Stops 40 bytes short of the Content-Length just sent. flush pushes those bytes out
            // before abort resets the connection.
            s->write(whole.left(whole.size() - 40));
            s->flush();
            s->abort();
            return;
        }
        case Fault::ClosedBeforeReply:
            // Aborts after the request was counted, so Requests is 2; the row expects the client
            // not to send it again.
            s->abort();
            return;
        case Fault::Html500:
            s->write(response(500, "Internal Server Error", "text/html",
                              "<html><body><h1>Server Error in '/' Application.</h1></body></html>"));
            break;
        case Fault::Unavailable503:
            s->write(response(503, "Service Unavailable", "text/plain", "down for maintenance"));
            break;
        case Fault::Soap11Envelope:
            s->write(
                response(200, "OK", "text/xml; charset=utf-8",
                         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                         "<GetDistanceByIMEIResponse xmlns=\"http://tempuri.org/\"><GetDistanceByIMEIResult>"
                         "99</GetDistanceByIMEIResult></GetDistanceByIMEIResponse></s:Body></s:Envelope>"));
            break;
        case Fault::Garbage: {
            QByteArray junk;
            // 4096 bytes from a fixed formula, the same on every run and not XML.
            for (int i = 0; i < 4096; ++i)
                junk.append(char((i * 7919 + 13) % 256));
            s->write(response(200, "OK", kSoap12Type, junk));
            break;
        }
        case Fault::EmptyBody:
            s->write(response(200, "OK", kSoap12Type, {}));
            break;
        case Fault::TruncatedEnvelope:
            // Keeps the first 150 bytes, cutting inside the envelope; the row's message expects
            // column 150.
            s->write(response(200, "OK", kSoap12Type, envelope12("99").left(150)));
            break;
        case Fault::Huge: {
            QByteArray body = envelope12("99");
            // 20 MiB of spaces before <s:Body> is legal whitespace, but it pushes the reply past
            // the 16 MiB limit the row's message names.
            body.insert(body.indexOf("<s:Body>"), QByteArray(20 * 1024 * 1024, ' '));
            s->write(response(200, "OK", kSoap12Type, body));
            break;
        }
        case Fault::EntityBomb: {
            // a0 holds 10 characters and each later entity is ten references to the one before. a9
            // would therefore expand to 10^10 characters; the row expects the DTD itself to be
            // refused.
            QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE s:Envelope [<!ENTITY a0 \"9999999999\">";
            for (int i = 1; i < 10; ++i)
                dtd += "<!ENTITY a" + QByteArray::number(i) + " \"" +
                       QByteArray("&a" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
            dtd += "]>";
            s->write(response(200, "OK", kSoap12Type, dtd + envelope12("&a9;")));
            break;
        }
        default:
            break;
        }
        // Every case that does not return here ends with disconnectFromHost, which closes only
        // after the written bytes have been sent.
        s->disconnectFromHost();
    }

    Fault FFault;
    const Certificates* FCertificates;
    QByteArray FCanned;
    int FConnections = 0;
};

// The provider's fault for refused credentials.
QByteArray TestFaultBody() {
    // The 400, 403 and 401 rows send this body to show that a fault body under those statuses is
    // not what gets reported.
    return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><s:Fault><s:Code>"
           "<s:Value>s:Receiver</s:Value></s:Code><s:Reason><s:Text xml:lang=\"en-US\">Invalid username or "
           "password</s:Text></s:Reason></s:Fault></s:Body></s:Envelope>";
}

// Vehicles 1 to 3 each have one reading dated the day before the run: 1000, 2000 and 3000. Vehicle
// 2's 2000 is the "last reading" that the overflow messages quote.
TFleetDescription threeVehicles() {
    TFleetDescription d;
    d.Company = QStringLiteral("ACME");
    const QString yesterday = PassRun::DateText(kNow.addDays(-1));
    for (int i = 1; i <= 3; ++i)
        d.Vehicles << PassRun::Vehicle(i, QStringLiteral("B-0%1-ABC").arg(i), QStringLiteral("11%1").arg(i),
                                       {{yesterday, 1000 * i}});
    return d;
}

} // namespace

class TestFaultsService final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void faultEndsThePassKeepingEarlierReadings_data();
    void faultEndsThePassKeepingEarlierReadings();

private:
    // Holds the certificate files for the whole test case.
    QTemporaryDir FCertDir;
    Certificates FCerts;
};

// Runs once before all rows: it shortens the transport time-outs and makes the certificates.
void TestFaultsService::initTestCase() {
    TSoapTransportOptions o = TSoapTransportOptions::Default();
    // A silent service is given up on quickly here; the program's own default is much longer.
    o.TransferTimeout = std::chrono::milliseconds(700);
    // So is one that answers too slowly: 1.5 s for one exchange, not two minutes.
    o.TotalTimeout = std::chrono::milliseconds(1500);
    // Set before any row runs, so the expected messages can quote 0.7 and 1.5 seconds.
    TSoapTransportOptions::SetDefault(o);
    FCerts = makeCertificates(FCertDir.path());
}

void TestFaultsService::faultEndsThePassKeepingEarlierReadings_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QByteArray>("reply"); // for Fault::Canned: the whole HTTP response
    QTest::addColumn<QString>("message");  // the logged error after its prefix; empty: any
    // In each expected message, %1 is replaced by the server's URL when the test compares.
    QTest::newRow("connection refused") << Fault::Refused << QByteArray() << "Connection refused";
    QTest::newRow("no answer within the time-out")
        << Fault::Silent << QByteArray()
        << "The service at %1 did not answer within 0.7 seconds; the exchange was abandoned.";
    QTest::newRow("connection closed mid-reply")
        << Fault::ClosedMidReply << QByteArray() << "Connection closed";
    QTest::newRow("HTTP 500 with an HTML page")
        << Fault::Html500 << QByteArray()
        << "The service answered with content of type \"text/html\" instead of a SOAP message "
           "(\"application/soap+xml\").";
    QTest::newRow("HTTP 503") << Fault::Unavailable503 << QByteArray() << "Service Unavailable (503) - '%1'";
    QTest::newRow("SOAP 1.1 envelope") << Fault::Soap11Envelope << QByteArray()
                                       << "The reply is not a SOAP 1.2 message: expected the element "
                                          "{http://www.w3.org/2003/05/soap-envelope}Envelope, found "
                                          "{http://schemas.xmlsoap.org/soap/envelope/}Envelope.";
    QTest::newRow("binary garbage")
        << Fault::Garbage << QByteArray()
        << "The reply is not a well-formed XML document: Start tag expected. (line 2, column 1)";
    QTest::newRow("empty body") << Fault::EmptyBody << QByteArray() << "The reply is empty.";
    QTest::newRow("truncated envelope")
        << Fault::TruncatedEnvelope << QByteArray()
        << "The reply is not a well-formed XML document: Premature end of document. (line 1, column 150)";
    QTest::newRow("20 MiB reply") << Fault::Huge << QByteArray()
                                  << "The reply from %1 is larger than 16 MiB and was refused.";
    QTest::newRow("DTD entity bomb")
        << Fault::EntityBomb << QByteArray()
        << "The reply contains a document type declaration (DTD); it was refused.";
    QTest::newRow("self-signed certificate not trusted")
        << Fault::UntrustedCertificate << QByteArray() << QString();
    QTest::newRow("certificate for another host") << Fault::OtherHostCertificate << QByteArray() << QString();
    QTest::newRow("expired certificate") << Fault::ExpiredCertificate << QByteArray() << QString();

    // Replies that read well as SOAP but hold no distance the odometer can take.
    auto distance = [](const QByteArray& text) { return response(200, "OK", kSoap12Type, envelope12(text)); };
    // The answer is quoted as the service wrote it.
    const QString notADistance = QStringLiteral("The service returned \"%1\", which is not a distance.");
    QTest::newRow("distance INF") << Fault::Canned << distance("INF") << notADistance.arg("INF");
    QTest::newRow("distance -INF") << Fault::Canned << distance("-inf") << notADistance.arg("-inf");
    QTest::newRow("distance NaN") << Fault::Canned << distance("NaN") << notADistance.arg("NaN");
    // The padding spaces do not appear in the expected message, so the service's text is quoted
    // trimmed.
    QTest::newRow("distance 1e400, beyond a double")
        << Fault::Canned << distance(" 1e400 ") << notADistance.arg("1e400");
    // What the next run reads back is a 32-bit integer: anything beyond would stop it at this vehicle.
    const QString tooLarge = QStringLiteral(
        "The service returned \"%1\"; added to the last reading (2000) it gives an odometer value "
        "outside what a reading can hold (-2147483648 to 2147483647).");
    // Every overflow row goes through the second vehicle, whose last reading is 2000.
    QTest::newRow("distance 1e300") << Fault::Canned << distance("1e300") << tooLarge.arg("1e300");
    QTest::newRow("distance 3,000,000,000 km")
        << Fault::Canned << distance("3000000000") << tooLarge.arg("3000000000");
    // 2147481648 + 2000 = 2147483648, one more than the largest 32-bit value.
    QTest::newRow("one kilometre beyond the largest value")
        << Fault::Canned << distance("2147481648") << tooLarge.arg("2147481648");
    // -2147485649 + 2000 = -2147483649, one less than the smallest 32-bit value.
    QTest::newRow("below the smallest value")
        << Fault::Canned << distance("-2147485649") << tooLarge.arg("-2147485649");
    // Each question is sent once, whatever the connection does.
    QTest::newRow("connection closed before any byte of the reply")
        << Fault::ClosedBeforeReply << QByteArray()
        << "The service at %1 closed the connection before replying; the request was not sent again.";
    // Only status 500 carries a fault; others say what the status line says.
    const QByteArray fault = TestFaultBody();
    QTest::newRow("HTTP 400 with a fault body")
        << Fault::Canned << response(400, "Bad Request", kSoap12Type, fault) << "Bad Request (400) - '%1'";
    QTest::newRow("HTTP 403 with a fault body")
        << Fault::Canned << response(403, "Forbidden", kSoap12Type, fault) << "Forbidden (403) - '%1'";
    // Qt would send the body again for these and cannot; the status is what is reported.
    auto withHeader = [](QByteArray reply, const QByteArray& header) {
        // Puts the header right after the status line, before Content-Type.
        return reply.insert(reply.indexOf("\r\n") + 2, header + "\r\n");
    };
    // The Location points at port 1; the row expects the status to be reported and no request sent
    // there.
    const QByteArray moved = "Location: http://127.0.0.1:1/elsewhere";
    QTest::newRow("HTTP 307") << Fault::Canned
                              << withHeader(response(307, "Temporary Redirect", "text/html", "moved"), moved)
                              << "Temporary Redirect (307) - '%1'";
    QTest::newRow("HTTP 308") << Fault::Canned
                              << withHeader(response(308, "Permanent Redirect", "text/html", "moved"), moved)
                              << "Permanent Redirect (308) - '%1'";
    QTest::newRow("HTTP 401 asking for NTLM")
        << Fault::Canned
        << withHeader(response(401, "Unauthorized", "text/html", "login"), "WWW-Authenticate: NTLM")
        << "Unauthorized (401) - '%1'";
    // The reason phrase sent is "Access Denied", yet the expected message reads "Unauthorized
    // (401)", so the report names the status code's own text.
    QTest::newRow("HTTP 401 asking for Negotiate or NTLM, with a fault body")
        << Fault::Canned
        << withHeader(response(401, "Access Denied", kSoap12Type, fault),
                      "WWW-Authenticate: Negotiate\r\nWWW-Authenticate: NTLM")
        << "Unauthorized (401) - '%1'";
    QTest::newRow("HTTP 401 asking for Basic")
        << Fault::Canned
        << withHeader(response(401, "Unauthorized", "text/html", "login"),
                      "WWW-Authenticate: Basic realm=\"x\"")
        << "Unauthorized (401) - '%1'";
    // A server error is no answer unless it is a fault.
    QTest::newRow("HTTP 500 with a distance and no fault")
        << Fault::Canned << response(500, "Internal Server Error", kSoap12Type, envelope12("12.5"))
        << "Internal Server Error (500) - '%1'";
    QTest::newRow("HTTP 500 with an empty body")
        << Fault::Canned << response(500, "Internal Server Error", kSoap12Type, {})
        << "Internal Server Error (500) - '%1'";
    // Uses Fault::Trickle: each byte comes within the transfer time-out, so only the 1.5 s bound
    // on one exchange ends it.
    QTest::newRow("a reply trickled past the bound of one exchange")
        << Fault::Trickle << QByteArray()
        << "The exchange with %1 took longer than 1.5 seconds from request to end of reply, the limit for "
           "one exchange; it was abandoned.";
    // No silent zero: a reply without the operation's own result is an error.
    auto body = [](const QByteArray& content) {
        return response(200, "OK", kSoap12Type,
                        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>" + content +
                            "</s:Body></s:Envelope>");
    };
    const QString noResult = QStringLiteral(
        "The reply holds no result: {http://tempuri.org/}GetDistanceByIMEIResponse has no element "
        "{http://tempuri.org/}GetDistanceByIMEIResult.");
    QTest::newRow("result absent") << Fault::Canned
                                   << body("<GetDistanceByIMEIResponse xmlns=\"http://tempuri.org/\"/>")
                                   << noResult;
    QTest::newRow("result nil")
        << Fault::Canned
        << body("<GetDistanceByIMEIResponse xmlns=\"http://tempuri.org/\"><GetDistanceByIMEIResult "
                "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" i:nil=\"true\"/>"
                "</GetDistanceByIMEIResponse>")
        << "The reply's result {http://tempuri.org/}GetDistanceByIMEIResult is nil instead of a value.";
    QTest::newRow("result in a foreign namespace")
        << Fault::Canned
        << body("<GetDistanceByIMEIResponse xmlns=\"http://tempuri.org/\"><x:GetDistanceByIMEIResult "
                "xmlns:x=\"urn:elsewhere\">99</x:GetDistanceByIMEIResult></GetDistanceByIMEIResponse>")
        << noResult;
    // Only the response element's name is wrong; the result inside still holds 99.
    QTest::newRow("another operation's response")
        << Fault::Canned
        << body("<GetDistanceResponse xmlns=\"http://tempuri.org/\"><GetDistanceResult>99</GetDistanceResult>"
                "</GetDistanceResponse>")
        << "The reply holds {http://tempuri.org/}GetDistanceResponse instead of the response "
           "{http://tempuri.org/}GetDistanceByIMEIResponse.";

    // 9007199254739000 + 2000 = 9007199254741000, above 2^53 (9007199254740992), the point beyond
    // which a double no longer holds every integer.
    QTest::newRow("distance beyond 2^53 once added")
        << Fault::Canned << distance("9007199254739000") << tooLarge.arg("9007199254739000");
}

void TestFaultsService::faultEndsThePassKeepingEarlierReadings() {
    QFETCH(Fault, fault);
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    // Only TLS rows depend on the certificates; the other rows run even when openssl failed.
    if (isTls(fault) && !FCerts.Error.isEmpty())
        QSKIP(qPrintable(FCerts.Error));
    FaultServer server(fault, &FCerts, reply);
    QVERIFY(server.isListening());
    PassRun run(kNow);
    QStringList extra;
    if (isTls(fault))
        extra << QStringLiteral("TrackGPSCaFile=") + FCerts.TrustFile;
    run.Prepare(threeVehicles(), server.Url(), extra);
    QVERIFY(run.Run());

    const QStringList m = run.Messages();
    // The pass still ends normally, and the error is the line just before the final one.
    QCOMPARE(m.last(), QStringLiteral("Final Update Kilometri bord"));
    const QString error = m.value(m.size() - 2);
    qInfo("%s", qPrintable(error));
    QVERIFY2(error.startsWith(QStringLiteral("Eroare server SOAP : ")) &&
                 error.size() > QStringLiteral("Eroare server SOAP : ").size(),
             qPrintable(m.join(u'\n')));
    // Rows with an empty message check only that some text follows the prefix; this covers the TLS
    // rows, whose wording is not fixed here.
    if (!message.isEmpty())
        QCOMPARE(error, QStringLiteral("Eroare server SOAP : ") + message.arg(server.Url()));
    // Only the first vehicle's distance, 12.5, is reported.
    QCOMPARE(m.filter(QStringLiteral("KM returnati : ")),
             QStringList{QStringLiteral("KM returnati : 12,500")});
    // Two vehicles were asked: the first, which succeeded, and the second, which failed.
    QCOMPARE(m.filter(QStringLiteral("Interogare pentru autovehicol ")).size(), 2);

    // The first vehicle's reading was committed; none for the one that failed; the third was never asked.
    QList<Reading> all = run.Readings();
    // Three earlier readings plus the one committed for the first vehicle.
    QCOMPARE(all.size(), 3 + 1);
    const QList<Reading> asked = run.Readings(all.last().Vehicle);
    QCOMPARE(asked.size(), 2);
    // The new reading is the old one plus 12, the whole part of 12.5.
    QCOMPARE(asked.last().Km.toLongLong(), asked.first().Km.toLongLong() + 12);
    // Never a question sent twice: one for the first vehicle, at most one for the second.
    QVERIFY(server.Requests <= 2);
    // For these faults the second request reached the server before it failed; for others, such as
    // Refused, it may never arrive.
    if (fault == Fault::ClosedBeforeReply || fault == Fault::Canned)
        QCOMPARE(server.Requests, 2);

    // A pass ended by a service fault still closes the window and writes the log file.
    QVERIFY(!run.Window->isVisible());
    QVERIFY(QFile::exists(run.Window->LogFileName()));
}

ODOLINK_TEST_MAIN(TestFaultsService)
#include "tst_faults_service.moc"
