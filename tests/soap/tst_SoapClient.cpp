/*
 * Drives THTTPRIO end to end against a local TestSoapServer, whose Reply sets the status, content
 * type and body, or a misbehaviour such as never answering or closing early. Each test starts a
 * server, sets its reply, points a client at server.Url(), and then compares either the decoded
 * value or the error text, mostly through call(), which turns an EZeltError into its message.
 * Requests() records what arrived, so tests can check the wire form and that nothing was sent
 * twice. Tests run in the order declared, and the quit test has to stay last because it ends the
 * application's event loop.
 */
#include "SoapClient.h"
#include "SoapFault.h"
#include "TestContract.h"
#include "TestSoapServer.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace TestContract;

namespace {

using Reply = TestSoapServer::Reply;

// A SOAP body whose GetValueResult holds 12.5; every success row expects the text "12.5" back from
// call().
const QByteArray valueBody =
    R"(<GetValueResponse xmlns="urn:test:fleet"><GetValueResult>12.5</GetValueResult>)"
    R"(</GetValueResponse>)";
// A SOAP 1.2 Fault whose reason text is "Unknown device", the message expected wherever the fault
// itself is what gets reported.
const QByteArray faultBody = R"(<s:Fault><s:Code><s:Value>s:Sender</s:Value></s:Code><s:Reason>)"
                             R"(<s:Text xml:lang="en">Unknown device</s:Text></s:Reason></s:Fault>)";
// A complete envelope in the SOAP 1.1 namespace, sent as it stands rather than through
// TestSoapServer::Envelope, so the client meets the wrong envelope element.
const QByteArray soap11 = R"(<e:Envelope xmlns:e="http://schemas.xmlsoap.org/soap/envelope/"><e:Body>)"
                          R"(</e:Body></e:Envelope>)";
// An internal DTD whose entities nest, each repeating the one before it; it is put in front of an
// otherwise valid envelope, and the reply must be refused because of the declaration.
const QByteArray laughsDtd =
    "<!DOCTYPE s:Envelope [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">"
    "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>";

// Builds a Reply by moving each byte array into its field; flags such as NeverAnswer,
// CloseWithoutAnswer and SendContentLength keep whatever defaults Reply gives them.
Reply reply(int status, QByteArray reason, QByteArray contentType, QByteArray body) {
    Reply r;
    r.Status = status;
    r.Reason = std::move(reason);
    r.ContentType = std::move(contentType);
    r.Body = std::move(body);
    return r;
}

// The content type of a SOAP 1.2 reply; httpForm expects the request's Content-Type to begin with
// the same text.
const QByteArray soapType = "application/soap+xml; charset=utf-8";

// Options that keep the tests quick: a 2 s transfer timeout and a reply limit of 64 * 1024 = 65536
// bytes, the number that appears in the size-limit messages.
TSoapTransportOptions quickOptions() {
    TSoapTransportOptions o;
    o.TransferTimeout = std::chrono::milliseconds(2000);
    o.MaxReplyBytes = 64 * 1024;
    return o;
}

// One GetValue call; the error text, or the value as text.
QString call(const QUrl& url, const TSoapTransportOptions& options = quickOptions()) {
    THTTPRIO rio(Interface, options);
    rio.SetURL(url.toString());
    const QString name = QStringLiteral("n");
    try {
        // The second argument is passed as std::monostate, the empty alternative, and the third as
        // a 32-bit integer; std::get<double> expects GetValue to return a double.
        const TSoapValue v = rio.Invoke(QStringLiteral("GetValue"), {&name, std::monostate{}, qint32(1)});
        return QString::number(std::get<double>(v));
    } catch (const EZeltError& e) {
        // Status, fault, transport and parse failures all reach the tests as this text, so one
        // comparison covers every outcome.
        return e.Message();
    }
}

} // namespace

class TestSoapClient final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Register(); }

    void httpForm() {
        TestSoapServer server;
        server.SetReply(reply(200, "OK", soapType, TestSoapServer::Envelope(valueBody)));
        THTTPRIO rio(Interface, quickOptions());
        rio.SetURL(server.Url().toString());
        QString hookMethod;
        // The hook receives the operation name and the request after the client has serialized it;
        // assigning to request replaces what is sent, and the server's recorded body shows the
        // replacement arrived byte for byte.
        rio.SetOnBeforeExecute([&](const QString& method, QByteArray& request) {
            hookMethod = method;
            QVERIFY(request.contains("<GetValue xmlns=\"urn:test:fleet\">"));
            request = "replaced \xC8\x99";
        });
        const QString name = QStringLiteral("n");
        QCOMPARE(
            std::get<double>(rio.Invoke(QStringLiteral("GetValue"), {&name, std::monostate{}, qint32(1)})),
            12.5);
        QCOMPARE(hookMethod, QStringLiteral("GetValue"));
        QCOMPARE(server.Requests().size(), 1);
        const TestSoapServer::Request& r = server.Requests().first();
        // Only the request line is compared, meaning the part of the recorded head before the
        // first CRLF: method POST, the service path and HTTP/1.1.
        QCOMPARE(r.Head.left(r.Head.indexOf("\r\n")),
                 QByteArray("POST /TrackGPS.WCFService/TrackGPSWs.svc HTTP/1.1"));
        // The SOAP 1.2 form: the action travels as a parameter of Content-Type, and no SOAPAction
        // header is sent at all.
        QCOMPARE(r.Header("Content-Type"),
                 QByteArray("application/soap+xml; charset=utf-8;action=\"urn:test:fleet/IFleet/GetValue\""));
        QVERIFY(r.Header("SOAPAction").isNull());
        QCOMPARE(r.Body, QByteArray("replaced \xC8\x99"));
    }

    // Each row pairs one server Reply with the exact text call() must return; together the rows
    // settle which signal wins when the status, content type and body disagree.
    void outcomes_data() {
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<QString>("result"); // "%1" stands for the address
        QTest::newRow("value") << reply(200, "OK", soapType, TestSoapServer::Envelope(valueBody)) << "12.5";
        QTest::newRow("fault with status 500")
            << reply(500, "Internal Server Error", soapType, TestSoapServer::Envelope(faultBody))
            << "Unknown device";
        // For 400 and 403 the HTTP status is reported even though the body holds a well-formed
        // fault, whereas the rows with 500 and 200 let the fault's reason through.
        QTest::newRow("fault with status 400: the status, not the fault")
            << reply(400, "Bad Request", soapType, TestSoapServer::Envelope(faultBody))
            << "Bad Request (400) - '%1'";
        QTest::newRow("fault with status 403: the status, not the fault")
            << reply(403, "Forbidden", soapType, TestSoapServer::Envelope(faultBody))
            << "Forbidden (403) - '%1'";
        QTest::newRow("fault with status 200")
            << reply(200, "OK", soapType, TestSoapServer::Envelope(faultBody)) << "Unknown device";
        QTest::newRow("not found") << reply(404, "Not Found", "text/html", "<html>gone</html>")
                                   << "Not Found (404) - '%1'";
        // A 302 ends the call with its status as the error; no second request goes to another
        // address.
        QTest::newRow("redirect is not followed")
            << reply(302, "Found", "text/html", "") << "Found (302) - '%1'";
        QTest::newRow("status 400 without a fault")
            << reply(400, "Bad Request", "application/xml", "<oops/>") << "Bad Request (400) - '%1'";
        // A content type other than SOAP is reported before the body is looked at, whatever the
        // status, as the 200 and 500 rows both show.
        QTest::newRow("HTML page with status 200")
            << reply(200, "OK", "text/html; charset=utf-8", "<html/>")
            << "The service answered with content of type \"text/html; charset=utf-8\" instead of a SOAP "
               "message "
               "(\"application/soap+xml\").";
        QTest::newRow("plain text with status 500")
            << reply(500, "Internal Server Error", "text/plain", "boom")
            << "The service answered with content of type \"text/plain\" instead of a SOAP message "
               "(\"application/soap+xml\").";
        // text/xml gets past the content-type check, so the error comes one step later, from the
        // envelope's namespace.
        QTest::newRow("SOAP 1.1 envelope") << reply(200, "OK", "text/xml", soap11)
                                           << "The reply is not a SOAP 1.2 message: expected the element "
                                              "{http://www.w3.org/2003/05/soap-envelope}Envelope, found "
                                              "{http://schemas.xmlsoap.org/soap/envelope/}Envelope.";
        QTest::newRow("not XML")
            << reply(200, "OK", soapType, "{\"distance\": 12.5}")
            << "The reply is not a well-formed XML document: Start tag expected. (line 1, column 1)";
        // The envelope cut to its first 120 bytes; the parser runs out of input and reports column
        // 120.
        QTest::newRow("truncated XML")
            << reply(200, "OK", soapType, TestSoapServer::Envelope(valueBody).left(120))
            << "The reply is not a well-formed XML document: Premature end of document. (line 1, column 120)";
        // The value is replaced by the entity &d;, but the reply is refused with the DTD message
        // instead of being expanded.
        QTest::newRow("billion laughs")
            << reply(200, "OK", soapType,
                     laughsDtd + TestSoapServer::Envelope(valueBody).replace("12.5", "&d;"))
            << "The reply contains a document type declaration (DTD); it was refused.";
        // 100 * 1024 bytes of padding put the reply far past the 65536-byte limit set by
        // quickOptions.
        Reply large =
            reply(200, "OK", soapType, TestSoapServer::Envelope(QByteArray(100 * 1024, ' ') + valueBody));
        QTest::newRow("reply over the size limit")
            << large << "The reply from %1 is larger than 65536 bytes and was refused.";
        // Without a Content-Length header the size shows only as the bytes arrive, and the same
        // refusal is still expected.
        large.SendContentLength = false;
        QTest::newRow("reply over the size limit, no length given")
            << large << "The reply from %1 is larger than 65536 bytes and was refused.";
        // The padding is 64 * 1024 minus the size of the unpadded envelope, so the padded reply
        // comes to the limit itself; a reply exactly at the limit is still accepted.
        QTest::newRow("reply at the size limit")
            << reply(200, "OK", soapType,
                     TestSoapServer::Envelope(
                         QByteArray(64 * 1024 - TestSoapServer::Envelope(valueBody).size(), ' ') + valueBody))
            << "12.5";
    }
    void outcomes() {
        QFETCH(Reply, answer);
        QFETCH(QString, result);
        TestSoapServer server;
        server.SetReply(answer);
        // Rows containing %1 get the server's address filled in, because that address is only
        // known once the server exists.
        QCOMPARE(call(server.Url()), result.contains(u"%1") ? result.arg(server.Url().toString()) : result);
    }

    // call() keeps only the message; this checks the type instead, showing that a 404 is raised as
    // ESOAPHTTPException.
    void faultKeepsItsStatus() {
        TestSoapServer server;
        server.SetReply(reply(404, "Not Found", "text/html", "<html/>"));
        THTTPRIO rio(Interface, quickOptions());
        rio.SetURL(server.Url().toString());
        const QString name;
        QVERIFY_THROWS_EXCEPTION(ESOAPHTTPException, rio.Invoke(QStringLiteral("GetText"), {&name}));
    }

    void silentServerTimesOut() {
        TestSoapServer server;
        Reply never;
        never.NeverAnswer = true;
        server.SetReply(never);
        TSoapTransportOptions o = quickOptions();
        // 300 ms appears in the expected message as 0.3 seconds.
        o.TransferTimeout = std::chrono::milliseconds(300);
        QCOMPARE(
            call(server.Url(), o),
            QStringLiteral("The service at %1 did not answer within 0.3 seconds; the exchange was abandoned.")
                .arg(server.Url().toString()));
        // A single recorded request shows that the timeout did not lead to a retry.
        QCOMPARE(server.Requests().size(), 1);
    }

    void closedBeforeReplyIsNotSentAgain() {
        TestSoapServer server;
        Reply closing;
        closing.CloseWithoutAnswer = true;
        server.SetReply(closing);
        QCOMPARE(call(server.Url()),
                 QStringLiteral("The service at %1 closed the connection before replying; "
                                "the request was not sent again.")
                     .arg(server.Url().toString()));
        // One request only: after the early close the client reports the error and does not send
        // the request again.
        QCOMPARE(server.Requests().size(), 1);
        // The body went out whole, announced by its length.
        const TestSoapServer::Request& r = server.Requests().first();
        QVERIFY(!r.Header("Content-Length").isNull());
        QVERIFY(r.Body.contains("<GetValue xmlns=\"urn:test:fleet\">"));
    }

    void connectionRefused() {
        QUrl url;
        {
            // The server is destroyed at the end of this block, so nothing listens at its address
            // when call() runs.
            TestSoapServer closed;
            url = closed.Url();
        }
        QCOMPARE(call(url), QStringLiteral("Connection refused"));
    }

    void badAddress() {
        // The ftp scheme is rejected, with the address quoted in the message.
        QCOMPARE(call(QUrl(QStringLiteral("ftp://127.0.0.1/x"))),
                 QStringLiteral(
                     "The service address \"ftp://127.0.0.1/x\" is not a valid HTTP or HTTPS address."));
    }

    void https_data() {
        QTest::addColumn<bool>("trustCa");
        QTest::addColumn<QString>("result");
        QTest::newRow("self-signed certificate refused")
            << false << "SSL handshake failed: The certificate is self-signed, and untrusted";
        QTest::newRow("trusted through the CA file") << true << "12.5";
    }
    void https() {
        QFETCH(bool, trustCa);
        QFETCH(QString, result);
        QTemporaryDir dir;
        // Make writes a self-signed certificate and key into the temporary directory; a non-empty
        // Error stops the test here rather than letting it show up later as a TLS failure.
        const TestCertificate cert = TestCertificate::Make(dir.path());
        if (!cert.Error.isEmpty())
            QFAIL(qPrintable(cert.Error));
        TestSoapServer server;
        server.EnableTls(cert.Certificate, cert.Key);
        server.SetReply(reply(200, "OK", soapType, TestSoapServer::Envelope(valueBody)));
        TSoapTransportOptions o = quickOptions();
        // The handshake succeeds only when the certificate's own file is given as CaFile.
        if (trustCa)
            o.CaFile = cert.CertificateFile;
        QCOMPARE(call(server.Url(), o), result);
    }

    void unreadableCaFile() {
        TSoapTransportOptions o = quickOptions();
        o.CaFile = QStringLiteral("/nonexistent/ca.pem");
        // The expected text is the CA file error, with no connection error, for an address no
        // server in this test listens on.
        QCOMPARE(
            call(QUrl(QStringLiteral("https://127.0.0.1:9/x")), o),
            QStringLiteral("The CA certificate file \"/nonexistent/ca.pem\" cannot be read or holds no PEM "
                           "certificate."));
    }

    void processDefaultApplies() {
        TestSoapServer server;
        Reply never;
        never.NeverAnswer = true;
        server.SetReply(never);
        const TSoapTransportOptions before = TSoapTransportOptions::Default();
        TSoapTransportOptions o = before;
        o.TransferTimeout = std::chrono::milliseconds(200);
        // The default is changed before the client is built and restored right after; the "0.2
        // seconds" in the message shows that rio kept the value in force at its construction.
        TSoapTransportOptions::SetDefault(o);
        THTTPRIO rio(Interface);
        TSoapTransportOptions::SetDefault(before);
        rio.SetURL(server.Url().toString());
        const QString name;
        try {
            rio.Invoke(QStringLiteral("GetText"), {&name});
            QFAIL("no error");
        } catch (const EZeltError& e) {
            QVERIFY2(e.Message().contains(u"0.2 seconds"), qPrintable(e.Message()));
        }
    }

    // Last: once the application is told to quit, no later event loop of this thread would run.
    void quittingApplicationEndsTheCall() {
        TestSoapServer server;
        Reply never;
        never.NeverAnswer = true;
        server.SetReply(never);
        // After 50 ms the timer tells the application to exit while call() is still waiting on a
        // server that never answers, and the call has to end with the interrupted message.
        QTimer::singleShot(50, qApp, [] { QCoreApplication::exit(0); });
        QCOMPARE(call(server.Url()),
                 QStringLiteral("The exchange with %1 was interrupted.").arg(server.Url().toString()));
    }
};

QTEST_GUILESS_MAIN(TestSoapClient)
#include "tst_SoapClient.moc"
