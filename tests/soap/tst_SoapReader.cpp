/*
 * Feeds XML built in place directly to TSoapReader, with no network, and checks what ReadResponse
 * returns or raises for the Fleet() contract and the operation chosen by Op(). Helpers wrap bodies
 * in a SOAP 1.2 envelope; pointReply also declares the b and i prefixes that the field rows use.
 * Errors are compared as message text through errorOf, faults through the accessors of the caught
 * exception, and decoded objects through their getters and *_Specified flags. ReadRequest is run
 * once, decoding a request the way a service would.
 */
#include "SoapReader.h"
#include "TestContract.h"

#include <QTest>

#include <cmath>

using namespace TestContract;

namespace {

// Wraps the given bytes in a SOAP 1.2 Envelope and Body; no XML declaration is added, so rows can
// prepend their own prolog or DTD.
QByteArray envelope(const QByteArray& body) {
    return R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body>)" + body +
           "</s:Body></s:Envelope>";
}

// A GetValue response whose result element holds the text exactly as given, with no trimming or
// escaping.
QByteArray valueReply(const QByteArray& text) {
    return envelope(R"(<GetValueResponse xmlns="urn:test:fleet"><GetValueResult>)" + text +
                    "</GetValueResult></GetValueResponse>");
}

// Declares the b prefix for field elements and the i prefix for i:nil on the result element, so
// rows pass only the fields.
QByteArray pointReply(const QByteArray& fields) {
    return envelope(R"(<GetPointResponse xmlns="urn:test:fleet"><GetPointResult xmlns:b="urn:test:types" )"
                    R"(xmlns:i="http://www.w3.org/2001/XMLSchema-instance">)" +
                    fields + "</GetPointResult></GetPointResponse>");
}

// Returns the message of any EZeltError; a reply read without error returns a fixed marker
// instead, which no expected message matches, so the row fails visibly.
QString errorOf(const QByteArray& xml, const char* op = "GetValue") {
    try {
        TSoapReader::ReadResponse(xml, Fleet(), Op(op));
    } catch (const EZeltError& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

// Decodes a GetPoint reply and moves the returned object out of the TSoapValue into a TPoint
// pointer; dynamic_cast gives null when the object is of another type.
std::unique_ptr<TPoint> readPoint(const QByteArray& fields) {
    TSoapValue v = TSoapReader::ReadResponse(pointReply(fields), Fleet(), Op("GetPoint"));
    auto& obj = std::get<std::unique_ptr<TRemotable>>(v);
    return std::unique_ptr<TPoint>(dynamic_cast<TPoint*>(obj.release()));
}

// Nine entity levels, each naming the one before ten times, so &lol9; would stand for 10^8 copies
// of "lol"; the rows that use it expect refusal, not a value.
const QByteArray laughs = R"(<?xml version="1.0"?>
<!DOCTYPE lolz [
 <!ENTITY lol "lol">
 <!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
 <!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">
 <!ENTITY lol4 "&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;">
 <!ENTITY lol5 "&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;">
 <!ENTITY lol6 "&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;">
 <!ENTITY lol7 "&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;">
 <!ENTITY lol8 "&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;">
 <!ENTITY lol9 "&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;">
]>
)";

// A valid envelope in the SOAP 1.1 namespace with an empty Body; the namespace alone must cause
// the rejection.
const QByteArray soap11Reply =
    R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body/></s:Envelope>)";
// An Envelope with no children, used for the missing-Body message.
const QByteArray noBodyReply = R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"/>)";

// The single message shared by every row with a DOCTYPE, whatever the declaration contains.
const QString dtdRefused =
    QStringLiteral("The reply contains a document type declaration (DTD); it was refused.");

} // namespace

class TestSoapReader final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Register(); }

    void doubles_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("value");
        // Accepted forms: a point as the decimal separator, an exponent, blanks around the number,
        // and INF, -INF and NaN in any letter case.
        QTest::newRow("point as decimal separator") << QByteArray("12.5") << 12.5;
        QTest::newRow("exponent") << QByteArray("-1.5E3") << -1500.0;
        QTest::newRow("blanks around") << QByteArray(" 7 ") << 7.0;
        QTest::newRow("INF") << QByteArray("INF") << std::numeric_limits<double>::infinity();
        QTest::newRow("inf in small letters") << QByteArray("inf") << std::numeric_limits<double>::infinity();
        QTest::newRow("-INF") << QByteArray("-Inf") << -std::numeric_limits<double>::infinity();
        QTest::newRow("NaN in any case") << QByteArray("nAN") << std::numeric_limits<double>::quiet_NaN();
    }
    void doubles() {
        QFETCH(QByteArray, text);
        QFETCH(double, value);
        const double read =
            std::get<double>(TSoapReader::ReadResponse(valueReply(text), Fleet(), Op("GetValue")));
        // NaN never compares equal to itself, so that row checks isnan instead of using QCOMPARE.
        if (std::isnan(value))
            QVERIFY(std::isnan(read));
        else
            QCOMPARE(read, value);
    }

    void badDoubles_data() {
        QTest::addColumn<QByteArray>("text");
        // A comma is refused in either role, and an empty value is an error rather than zero.
        QTest::newRow("decimal comma") << QByteArray("12,5");
        QTest::newRow("thousands separator") << QByteArray("1,000.5");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("word") << QByteArray("twelve");
    }
    void badDoubles() {
        QFETCH(QByteArray, text);
        // The offending text is quoted in the message exactly as it was sent.
        QCOMPARE(
            errorOf(valueReply(text)),
            QStringLiteral("\"%1\" is not a valid floating point value.").arg(QString::fromLatin1(text)));
    }

    void unreadableReplies_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("message");
        QTest::newRow("SOAP 1.1 envelope") << soap11Reply
                                           << "The reply is not a SOAP 1.2 message: expected the element "
                                              "{http://www.w3.org/2003/05/soap-envelope}Envelope, found "
                                              "{http://schemas.xmlsoap.org/soap/envelope/}Envelope.";
        QTest::newRow("not XML")
            << QByteArray("Service unavailable")
            << "The reply is not a well-formed XML document: Start tag expected. (line 1, column 1)";
        // valueReply("12.5") is 189 bytes; dropping the last 12 leaves the document ending in a
        // lone "<" at byte 177, which is where the parser reports the premature end.
        QTest::newRow("truncated after the result")
            << valueReply("12.5").left(valueReply("12.5").size() - 12)
            << "The reply is not a well-formed XML document: Premature end of document. (line 1, column 177)";
        QTest::newRow("empty") << QByteArray() << "The reply is empty.";
        QTest::newRow("no Body") << noBodyReply << "The reply has no SOAP Body.";
        // The DTD is refused even though the rest is a valid GetValue reply.
        QTest::newRow("billion laughs") << laughs + valueReply("&lol9;") << dtdRefused;
        // An entity with an external SYSTEM identifier meets the same refusal as the internal
        // ones.
        QTest::newRow("external entity")
            << QByteArray("<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>") + valueReply("&e;")
            << dtdRefused;
        // A bare DOCTYPE with no entities, in front of an envelope holding a Fault, still yields
        // the DTD message instead of a fault, so the check runs before fault handling.
        QTest::newRow("DTD inside a fault detail is still a DTD")
            << QByteArray("<!DOCTYPE s:Envelope>") + envelope("<s:Fault/>") << dtdRefused;
    }
    void unreadableReplies() {
        QFETCH(QByteArray, xml);
        QFETCH(QString, message);
        QCOMPARE(errorOf(xml), message);
    }

    void replyWithoutDtdIsRead() {
        // The control for the refused DTD: the same reply with its entity written out.
        QByteArray xml = laughs + valueReply("12.5");
        // Cuts away the prolog and the DTD, leaving the same envelope, so a successful read shows
        // the refusal comes from the declaration alone.
        xml.remove(0, xml.indexOf("<s:Envelope"));
        QCOMPARE(std::get<double>(TSoapReader::ReadResponse(xml, Fleet(), Op("GetValue"))), 12.5);
    }

    // The message falls back in steps: the first Reason Text, else the Detail as raw XML, else the
    // whole Fault as raw XML; code and lang come from the Code value and xml:lang.
    void faults_data() {
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("lang");
        const QByteArray code = "<s:Code><s:Value>s:Sender</s:Value></s:Code>";
        // The detail keeps &amp; escaped, and the fallback message reproduces it as written, not
        // unescaped.
        const QByteArray detail = R"(<s:Detail><Other xmlns="urn:elsewhere">no &amp; way</Other></s:Detail>)";
        // Of the two Text elements, the first one (ro-RO) becomes the message and its language,
        // even though an English one follows.
        QTest::newRow("reason text") << "<s:Fault>" + code +
                                            R"(<s:Reason><s:Text xml:lang="ro-RO">Parolă greșită</s:Text>)"
                                            R"(<s:Text xml:lang="en">Wrong password</s:Text></s:Reason>)" +
                                            detail + "</s:Fault>"
                                     << QStringLiteral("Parolă greșită") << "s:Sender"
                                     << "ro-RO";
        QTest::newRow("no reason: the detail's XML")
            << "<s:Fault>" + code + detail + "</s:Fault>" << QString::fromUtf8(detail) << "s:Sender"
            << "";
        QTest::newRow("no detail either: the fault's XML")
            << "<s:Fault>" + code + "</s:Fault>" << QString::fromUtf8("<s:Fault>" + code + "</s:Fault>")
            << "s:Sender"
            << "";
    }
    void faults() {
        QFETCH(QByteArray, fault);
        QFETCH(QString, message);
        QFETCH(QString, code);
        QFETCH(QString, lang);
        try {
            TSoapReader::ReadResponse(envelope(fault), Fleet(), Op("GetValue"));
            QFAIL("no error raised");
        } catch (const TFleetFault&) {
            QFAIL("raised as an error class its detail does not name");
        } catch (const ERemotableException& e) {
            QCOMPARE(e.Message(), message);
            QCOMPARE(e.FaultCode(), code);
            QCOMPARE(e.FaultReasonLang(), lang);
        }
    }

    void registeredDetailRaisesItsClass() {
        // A FleetFault element in the registered types namespace inside Detail turns the fault
        // into a TFleetFault, carrying the detail's fields as well as node and role.
        const QByteArray xml = envelope(R"(<s:Fault><s:Code><s:Value>s:Receiver</s:Value></s:Code>)"
                                        R"(<s:Reason><s:Text xml:lang="en">Denied</s:Text></s:Reason>)"
                                        R"(<s:Node>urn:node</s:Node><s:Role>urn:role</s:Role>)"
                                        R"(<s:Detail><FleetFault xmlns="urn:test:types"><Code>E7</Code>)"
                                        R"(</FleetFault></s:Detail></s:Fault>)");
        try {
            TSoapReader::ReadResponse(xml, Fleet(), Op("GetValue"));
            QFAIL("no error raised");
        } catch (const TFleetFault& e) {
            QCOMPARE(e.Message(), QStringLiteral("Denied"));
            QCOMPARE(e.Code_(), QStringLiteral("E7"));
            // Code was present in the detail, so besides its value it is also marked as specified.
            QVERIFY(e.Code__Specified());
            QCOMPARE(e.FaultNode(), QStringLiteral("urn:node"));
            QCOMPARE(e.FaultRole(), QStringLiteral("urn:role"));
            // FaultDetail keeps the whole Detail element as XML text, prefix included.
            QCOMPARE(e.FaultDetail(),
                     QStringLiteral(R"(<s:Detail><FleetFault xmlns="urn:test:types"><Code>E7</Code>)"
                                    R"(</FleetFault></s:Detail>)"));
        }
    }

    void faultBeatsResult() {
        // A Fault as the Body's first element is the answer, whatever follows it.
        const QByteArray xml =
            envelope(R"(<s:Fault><s:Reason><s:Text>Busy</s:Text></s:Reason></s:Fault>)"
                     R"(<GetValueResponse xmlns="urn:test:fleet"><GetValueResult>1</GetValueResult>)"
                     R"(</GetValueResponse>)");
        // The reason Text has no xml:lang, and its text alone becomes the message.
        QCOMPARE(errorOf(xml), QStringLiteral("Busy"));
    }

    void fieldsReadAreSpecified() {
        // The Unknown element, which holds a child, is skipped as a whole, and the fields after it
        // are still read.
        const auto p =
            readPoint(R"(<b:Amount>12.50</b:Amount><b:Big>-9223372036854775808</b:Big>)"
                      R"(<b:Blob>AAH/</b:Blob><b:Flag>1</b:Flag><b:Inner><b:Label>in</b:Label></b:Inner>)"
                      R"(<b:Name></b:Name><b:Unknown><b:Deep/></b:Unknown><b:Small>32767</b:Small>)"
                      R"(<b:Tags xmlns:c="urn:test:arrays"><c:string>x</c:string><c:string/></b:Tags>)"
                      R"(<b:X>0.1</b:X>)");
        QVERIFY(p->Amount_Specified());
        // The decimal keeps its text, trailing zero included, so no rounding through double
        // happens.
        QCOMPARE(p->Amount()->DecimalString(), QStringLiteral("12.50"));
        // The lowest 64-bit value is read without overflowing.
        QCOMPARE(p->Big(), std::numeric_limits<qint64>::min());
        // The base64 text is decoded to three bytes, and the expected value gives its length 3
        // because it starts with a zero byte.
        QCOMPARE(p->Blob(), QByteArray("\x00\x01\xFF", 3));
        QCOMPARE(p->Flag(), true);
        QCOMPARE(p->Inner()->Label(), QStringLiteral("in"));
        QVERIFY(p->Name_Specified());
        // An empty element still counts as sent: it is marked specified, with empty text.
        QCOMPARE(p->Name(), QString());
        QCOMPARE(p->Small(), qint16(32767));
        // The empty c:string element becomes an empty entry, so the list keeps both items.
        QCOMPARE(p->Tags(), QStringList({QStringLiteral("x"), QString()}));
        QCOMPARE(p->X(), 0.1);
        // When is absent from the reply, so it stays unspecified and its pointer stays null.
        QVERIFY(!p->When_Specified());
        QVERIFY(!p->When());
    }

    // Nil is a value only where the contract allows it; elsewhere the field stays unspecified.
    void nilFields_data() {
        // Each row nils a single field; specified says whether the nil counts as a sent value for
        // that field.
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("specified");
        QTest::newRow("nillable object") << QByteArray(R"(<b:Inner i:nil="true"/>)") << "Inner" << true;
        QTest::newRow("date-time, not nillable")
            << QByteArray(R"(<b:When i:nil="true"/>)") << "When" << false;
        QTest::newRow("number, not nillable") << QByteArray(R"(<b:X i:nil="true"/>)") << "X" << false;
        QTest::newRow("Boolean, not nillable") << QByteArray(R"(<b:Flag i:nil="true"/>)") << "Flag" << false;
        QTest::newRow("nillable text") << QByteArray(R"(<b:Name i:nil="true"/>)") << "Name" << true;
        QTest::newRow("nillable list") << QByteArray(R"(<b:Tags i:nil="true"/>)") << "Tags" << true;
    }
    void nilFields() {
        QFETCH(QByteArray, fields);
        QFETCH(QString, field);
        QFETCH(bool, specified);
        // The fields after it are still read.
        const auto p = readPoint(fields + R"(<b:Small>7</b:Small>)");
        QCOMPARE(p->Small(), qint16(7));
        // Each field has its own getter and flag, so the check branches on the row's field name.
        if (field == u"Inner") {
            QCOMPARE(p->Inner_Specified(), specified);
            QVERIFY(!p->Inner());
        } else if (field == u"When") {
            QCOMPARE(p->When_Specified(), specified);
            QVERIFY(!p->When());
        } else if (field == u"X") {
            QCOMPARE(p->X_Specified(), specified);
        } else if (field == u"Flag") {
            QCOMPARE(p->Flag_Specified(), specified);
        } else if (field == u"Name") {
            QCOMPARE(p->Name_Specified(), specified);
            QCOMPARE(p->Name(), QString());
        } else {
            QCOMPARE(p->Tags_Specified(), specified);
            QCOMPARE(p->Tags(), QStringList());
        }
    }

    void badFieldValues_data() {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QString>("message");
        // One past 32767, the largest value a qint16 holds, which the previous test reads without
        // error.
        QTest::newRow("16-bit field out of range")
            << QByteArray("<b:Small>32768</b:Small>")
            << "\"32768\" is not a valid integer value for this field.";
        QTest::newRow("boolean") << QByteArray("<b:Flag>yes</b:Flag>")
                                 << "\"yes\" is not a valid boolean value.";
        // A dotted day-month-year date is not in the date-time form and is refused.
        QTest::newRow("date-time") << QByteArray("<b:When>05.03.2024</b:When>")
                                   << "\"05.03.2024\" is not a valid date-time value.";
        QTest::newRow("base64") << QByteArray("<b:Blob>*</b:Blob>")
                                << "The reply holds invalid base64Binary data.";
        // A simple value must contain only text; a child element is an error naming that child.
        QTest::newRow("element inside a number")
            << QByteArray("<b:X><b:Y/></b:X>") << "Unexpected element \"Y\" inside a simple value.";
    }
    void badFieldValues() {
        QFETCH(QByteArray, fields);
        QFETCH(QString, message);
        QCOMPARE(errorOf(pointReply(fields), "GetPoint"), message);
    }

    // A number has no empty value: a reply without one is an error, never a silent zero.
    void missingNumberIsAnError_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // Results are matched by namespace and local name, so both an absent result and one in a
        // foreign namespace give this message.
        const QString noResult =
            QStringLiteral("The reply holds no result: {urn:test:fleet}GetValueResponse has no element "
                           "{urn:test:fleet}GetValueResult.");
        QTest::newRow("result absent")
            << QByteArray(R"(<GetValueResponse xmlns="urn:test:fleet"/>)") << noResult;
        // A nil number result is an error of its own instead of being read as zero.
        QTest::newRow("result nil")
            << QByteArray(R"(<GetValueResponse xmlns="urn:test:fleet"><GetValueResult )"
                          R"(xmlns:i="http://www.w3.org/2001/XMLSchema-instance" i:nil="true"/>)"
                          R"(</GetValueResponse>)")
            << "The reply's result {urn:test:fleet}GetValueResult is nil instead of a value.";
        QTest::newRow("result in a foreign namespace")
            << QByteArray(
                   R"(<GetValueResponse xmlns="urn:test:fleet"><x:GetValueResult xmlns:x="urn:elsewhere">)"
                   R"(12.5</x:GetValueResult></GetValueResponse>)")
            << noResult;
        // A response element named for another operation is reported with both qualified names.
        QTest::newRow("another operation's response")
            << QByteArray(R"(<GetTextResponse xmlns="urn:test:fleet"><GetValueResult>12.5</GetValueResult>)"
                          R"(</GetTextResponse>)")
            << "The reply holds {urn:test:fleet}GetTextResponse instead of the response "
               "{urn:test:fleet}GetValueResponse.";
        // The response's local name alone is not enough; its namespace has to match too.
        QTest::newRow("own response in a foreign namespace")
            << QByteArray(R"(<GetValueResponse xmlns="urn:elsewhere"><GetValueResult>12.5</GetValueResult>)"
                          R"(</GetValueResponse>)")
            << "The reply holds {urn:elsewhere}GetValueResponse instead of the response "
               "{urn:test:fleet}GetValueResponse.";
    }
    void missingNumberIsAnError() {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QCOMPARE(errorOf(envelope(body)), message);
    }

    // Text and objects keep their contract's empty value for an absent or nil result.
    void emptyTextAndObjects_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("op");
        QTest::newRow("text absent") << QByteArray(R"(<GetTextResponse xmlns="urn:test:fleet"/>)")
                                     << QByteArray("GetText");
        QTest::newRow("text nil") << QByteArray(R"(<GetTextResponse xmlns="urn:test:fleet"><GetTextResult )"
                                                R"(xmlns:i="http://www.w3.org/2001/XMLSchema-instance" )"
                                                R"(i:nil="true"/></GetTextResponse>)")
                                  << QByteArray("GetText");
        QTest::newRow("object nil") << QByteArray(
                                           R"(<GetPointResponse xmlns="urn:test:fleet"><GetPointResult )"
                                           R"(xmlns:i="http://www.w3.org/2001/XMLSchema-instance" )"
                                           R"(i:nil="true"/></GetPointResponse>)")
                                    << QByteArray("GetPoint");
    }
    void emptyTextAndObjects() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, op);
        TSoapValue v = TSoapReader::ReadResponse(envelope(body), Fleet(), Op(op.constData()));
        // For text and objects, an absent or nil result comes back as std::monostate instead of
        // raising an error.
        QVERIFY(std::holds_alternative<std::monostate>(v));
    }

    void otherEncodingDeclared() {
        // The byte after "Bra" only makes sense in the declared ISO-8859-1 encoding, and the
        // expected QString shows the reader honoured the declaration.
        QByteArray xml = R"(<?xml version="1.0" encoding="ISO-8859-1"?>)" +
                         envelope(R"(<GetTextResponse xmlns="urn:test:fleet"><GetTextResult>Bra)"
                                  "\xE7"
                                  R"(ov</GetTextResult></GetTextResponse>)");
        TSoapValue v = TSoapReader::ReadResponse(xml, Fleet(), Op("GetText"));
        QCOMPARE(std::get<QString>(v), QStringLiteral("Braçov"));
    }

    void requestReadByService() {
        const QByteArray xml = envelope(R"(<GetValue xmlns="urn:test:fleet"><name>n</name>)"
                                        R"(<when>2024-01-01T00:00:00Z</when><count>3</count></GetValue>)");
        // ReadRequest finds the operation from the Body's element name and fills Args in the
        // contract's parameter order: name, when, count.
        const TSoapReader::TRequest r = TSoapReader::ReadRequest(xml, Fleet());
        QCOMPARE(r.Operation->Name, QStringLiteral("GetValue"));
        QCOMPARE(std::get<QString>(r.Args[0]), QStringLiteral("n"));
        // The date-time is written back with three fractional digits added, so a value read from
        // the request round-trips in normalised form.
        QCOMPARE(std::get<std::unique_ptr<TXSDateTime>>(r.Args[1])->NativeToXS(),
                 QStringLiteral("2024-01-01T00:00:00.000Z"));
        QCOMPARE(std::get<qint32>(r.Args[2]), 3);
    }
};

QTEST_GUILESS_MAIN(TestSoapReader)
#include "tst_SoapReader.moc"
