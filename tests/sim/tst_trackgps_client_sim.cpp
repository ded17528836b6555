// The Odolink client TTrackGPS against a running trackgps-sim: each of its six methods, values and
// faults, over HTTP and HTTPS, and what the service recorded of each request.
#include "SimProcess.h"
#include "SoapTransport.h"
#include "TestZoneMain.h"
#include "TrackGPS.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// Fleet data written to disk for the sim: one account, two devices and two carriers. The tests
// expect device ...001 to report 12.5 km for any interval and device ...002 to be charged at 30
// km/h of elapsed time; each device names its carrier, so carrier 8's distance follows device
// ...002's rate. Carrier 7 has a full location, carrier 8 only a code.
const char* kFixture = R"({
  "accounts": { "odolink": "s3cret" },
  "devices": {
    "350000000000001": { "distanceKm": 12.5, "carrierId": 7 },
    "350000000000002": { "kmPerHour": 30, "carrierId": 8 }
  },
  "carriers": {
    "7": { "CarrierCode": "B-07-XYZ", "CarrierName": "Van", "Latitude": 44.5, "Longitude": 26.25,
           "Speed": 0, "GPSDate": "2024-05-02T08:15:00.000+03:00" },
    "8": { "CarrierCode": "CJ-08-XYZ" }
  }
})";

// A wall-clock time in the process's local zone, so offsets and summer time depend on the zone set
// by the test main at the bottom; the year is fixed so the rows land on known days.
QDateTime local(int month, int day, int hour, int minute = 0) {
    return QDateTime(QDate(2024, month, day), QTime(hour, minute), Qt::LocalTime);
}

// Replaces the process-wide default transport options that the client's requests use; an empty
// path removes the extra CA again.
void setCaFile(const QString& path) {
    TSoapTransportOptions o = TSoapTransportOptions::Default();
    o.CaFile = path;
    o.TransferTimeout = std::chrono::milliseconds(20000);
    TSoapTransportOptions::SetDefault(o);
}

} // namespace

// Most tests share one sim started in initTestCase for the whole case; https starts its own. The
// shared journal file therefore grows across tests.
class TestTrackGpsClientAgainstSim final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void distanceByImei_data();
    void distanceByImei();
    void distanceByCarrier();
    void carrierLocation();
    void textAndByteResults();
    void faults_data();
    void faults();
    void carsFaultGoesToTheDialog();
    void journalHoldsWhatTheClientSent();
    void https();

private:
    // Each test gets a fresh client for the shared sim. Mute sends faults only through the failed
    // flag and message, leaving FShown empty; carsFaultGoesToTheDialog builds an unmuted client to
    // see the other path.
    TTrackGPS client(const QString& password = QStringLiteral("s3cret")) const {
        TTrackGPS c(QStringLiteral("odolink"), password, QUrl(FSim->Url()).toString());
        c.Mute = true;
        return c;
    }

    QTemporaryDir FDir;
    QString FData;
    QString FJournal;
    std::unique_ptr<SimProcess> FSim;
    // Texts handed to the error dialog hook installed in initTestCase; cleared before each test.
    QStringList FShown;
};

void TestTrackGpsClientAgainstSim::initTestCase() {
    QVERIFY(FDir.isValid());
    FData = FDir.filePath(QStringLiteral("fleet.json"));
    QFile data(FData);
    QVERIFY(data.open(QIODevice::WriteOnly) && data.write(kFixture) > 0);
    data.close();
    FJournal = FDir.filePath(QStringLiteral("journal.jsonl"));
    // The sim lives in FSim for the whole case, fed the fixture file and writing every request to
    // the journal.
    FSim = std::make_unique<SimProcess>();
    QVERIFY2(FSim->StartWith({"--data", FData, "--journal", FJournal}), qPrintable(FSim->Error()));
    // The hook is set once on TTrackGPS and stays in place for all later tests.
    TTrackGPS::SetErrorDialog([this](const QString& text, const QString&) { FShown.append(text); });
}

void TestTrackGpsClientAgainstSim::init() {
    FShown.clear();
    // https installs a CA file; clearing it here gives every other test the default trust again.
    setCaFile({});
}

void TestTrackGpsClientAgainstSim::distanceByImei_data() {
    QTest::addColumn<QString>("imei");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<double>("expected");
    QTest::newRow("fixed distance") << "350000000000001" << local(3, 5, 7) << local(3, 6, 7) << 12.5;
    // 30 km/h over 07:00 to 09:00, two hours, gives 60.
    QTest::newRow("rate over two hours") << "350000000000002" << local(3, 5, 7) << local(3, 5, 9) << 60.0;
    // End before start: 09:00 back to 07:30 is -1.5 hours, so 30 × -1.5 = -45; the sign is kept.
    QTest::newRow("start after end") << "350000000000002" << local(3, 5, 9) << local(3, 5, 7, 30) << -45.0;
    // 01:00 to 05:00 local is four wall-clock hours, yet 90 is 30 × 3: the hour skipped when
    // clocks move forward in the zone is not counted, so the offsets the client sends must differ
    // on each side of the change.
    QTest::newRow("across the change to summer time")
        << "350000000000002" << local(3, 31, 1) << local(3, 31, 5) << 90.0;
}

void TestTrackGpsClientAgainstSim::distanceByImei() {
    QFETCH(QString, imei);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(double, expected);
    // failed starts true and message non-empty, so the checks below prove a successful call reset
    // both.
    bool failed = true;
    QString message = QStringLiteral("untouched");
    QCOMPARE(client().GetDistanceByIMEI(imei, start, end, failed, message), expected);
    QVERIFY(!failed);
    QCOMPARE(message, QString());
}

void TestTrackGpsClientAgainstSim::distanceByCarrier() {
    bool failed = true;
    QString message;
    // Carrier 8 belongs to device ...002, so one hour at 30 km/h gives 30.
    QCOMPARE(client().GetDistance(8, local(5, 1, 8), local(5, 1, 9), failed, message), 30.0);
    QVERIFY2(!failed, qPrintable(message));
}

void TestTrackGpsClientAgainstSim::carrierLocation() {
    bool failed = true;
    QString message;
    const std::unique_ptr<TrackGPSWs::CarrierLocation2> location =
        client().GetCarrierLocation(7, failed, message);
    QVERIFY2(!failed, qPrintable(message));
    QVERIFY(location);
    QCOMPARE(location->CarrierID(), 7);
    QCOMPARE(location->CarrierCode(), QStringLiteral("B-07-XYZ"));
    QCOMPARE(location->Longitude(), 26.25);
    QVERIFY(location->Speed_Specified());
    QCOMPARE(location->Speed(), 0.0);
    QVERIFY(location->GPSDate());
    // The timestamp comes back exactly as the fixture wrote it, offset and milliseconds included.
    QCOMPARE(location->GPSDate()->NativeToXS(), QStringLiteral("2024-05-02T08:15:00.000+03:00"));
    // Fields the service does not know stay unspecified.
    QVERIFY(!location->Address_Specified());
    QVERIFY(!location->ServerDate());
}

void TestTrackGpsClientAgainstSim::textAndByteResults() {
    // One client serves all three calls, so consecutive requests on the same object are covered
    // too.
    TTrackGPS c = client();
    // The overload without flags returns only the text; its fault path is checked in
    // carsFaultGoesToTheDialog.
    const QString cars = c.GetCars();
    QVERIFY2(cars.contains(QStringLiteral("\"CarrierCode\":\"CJ-08-XYZ\"")), qPrintable(cars));

    bool failed = true;
    QString message;
    const QString locations = c.GetCarriersLocation(failed, message);
    QVERIFY2(!failed, qPrintable(message));
    QVERIFY2(locations.contains(QStringLiteral("\"CarrierName\":\"Van\"")), qPrintable(locations));

    // Reset to true before each call so a false left by the previous call cannot pass the check.
    failed = true;
    const TByteDynArray bytes = c.GetGPSLocation(failed, message);
    QVERIFY2(!failed, qPrintable(message));
    // Both sides are parsed and written again, so only the JSON content must match, not spacing or
    // key order.
    QCOMPARE(QJsonDocument::fromJson(bytes).toJson(), QJsonDocument::fromJson(locations.toUtf8()).toJson());
}

// Each row names the method to call, the password and the exact fault text the sim returns; rows
// with the right password reach the service and fail on the IMEI '999' or carrier 99 that faults()
// passes.
void TestTrackGpsClientAgainstSim::faults_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << "GetDistanceByIMEI"
                                    << "wrong"
                                    << "Invalid user name or password.";
    QTest::newRow("unknown IMEI") << "GetDistanceByIMEI"
                                  << "s3cret"
                                  << "Unknown device IMEI '999'.";
    QTest::newRow("unknown carrier for a distance") << "GetDistance"
                                                    << "s3cret"
                                                    << "Unknown carrier id 99.";
    QTest::newRow("unknown carrier for a location") << "GetCarrierLocation"
                                                    << "s3cret"
                                                    << "Unknown carrier id 99.";
    QTest::newRow("wrong password for the locations") << "GetCarriersLocation"
                                                      << "wrong"
                                                      << "Invalid user name or password.";
    // An error, not an empty list of cars.
    QTest::newRow("wrong password for the cars") << "GetCars"
                                                 << "wrong"
                                                 << "Invalid user name or password.";
    QTest::newRow("wrong password for the GPS locations") << "GetGPSLocation"
                                                          << "wrong"
                                                          << "Invalid user name or password.";
}

void TestTrackGpsClientAgainstSim::faults() {
    QFETCH(QString, method);
    QFETCH(QString, password);
    QFETCH(QString, message);
    TTrackGPS c = client(password);
    // failed starts false, so the later QVERIFY(failed) proves the fault set it.
    bool failed = false;
    QString text;
    // Each branch also checks the empty result that comes with a fault: 0.0, a null pointer, an
    // empty string or empty bytes.
    if (method == QLatin1StringView("GetDistanceByIMEI")) {
        QCOMPARE(c.GetDistanceByIMEI(QStringLiteral("999"), local(5, 1, 8), local(5, 1, 9), failed, text),
                 0.0);
    } else if (method == QLatin1StringView("GetDistance")) {
        QCOMPARE(c.GetDistance(99, local(5, 1, 8), local(5, 1, 9), failed, text), 0.0);
    } else if (method == QLatin1StringView("GetCarrierLocation")) {
        QVERIFY(!c.GetCarrierLocation(99, failed, text));
    } else if (method == QLatin1StringView("GetCars")) {
        QCOMPARE(c.GetCars(failed, text), QString());
    } else if (method == QLatin1StringView("GetCarriersLocation")) {
        QCOMPARE(c.GetCarriersLocation(failed, text), QString());
    } else {
        QCOMPARE(c.GetGPSLocation(failed, text), TByteDynArray());
    }
    QVERIFY(failed);
    QCOMPARE(text, message);
    QVERIFY(FShown.isEmpty()); // muted
}

void TestTrackGpsClientAgainstSim::carsFaultGoesToTheDialog() {
    // Built without Mute, so the fault from GetCars without flags reaches the dialog hook exactly
    // once while the call still returns an empty string.
    TTrackGPS c(QStringLiteral("odolink"), QStringLiteral("wrong"), QUrl(FSim->Url()).toString());
    QCOMPARE(c.GetCars(), QString());
    QCOMPARE(FShown, QStringList{QStringLiteral("Invalid user name or password.")});
}

void TestTrackGpsClientAgainstSim::journalHoldsWhatTheClientSent() {
    // The journal also holds requests from earlier tests on the same sim, so only lines appended
    // after this count are checked.
    const qsizetype before = SimProcess::ReadJournal(FJournal).size();
    TTrackGPS c = client();
    bool failed = true;
    QString message;
    // The start falls in winter time and the end in summer time, so the journal shows +02:00 and
    // +03:00 offsets from the same zone, along with the minutes and zero milliseconds.
    c.GetDistanceByIMEI(QStringLiteral("350000000000001"), local(3, 5, 7, 8), local(7, 5, 9), failed,
                        message);
    QVERIFY2(!failed, qPrintable(message));
    // A negative carrier id is still sent and logged as "-3"; the call only has to fail.
    c.GetCarrierLocation(-3, failed, message);
    QVERIFY(failed);
    c.GetCars();

    const QList<QJsonObject> lines = SimProcess::ReadJournal(FJournal).mid(before);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0].value("operation").toString(), QStringLiteral("GetDistanceByIMEI"));
    // The SOAP action travels inside the content type, with no space before action=; the
    // comparison is exact.
    QCOMPARE(
        lines[0].value("contentType").toString(),
        QStringLiteral(
            "application/soap+xml; charset=utf-8;action=\"http://tempuri.org/ITrackGPS/GetDistanceByIMEI\""));
    const QJsonObject distance = lines[0].value("parameters").toObject();
    QCOMPARE(distance.value("username").toString(), QStringLiteral("odolink"));
    QCOMPARE(distance.value("password").toString(), QStringLiteral("s3cret"));
    QCOMPARE(distance.value("imei").toString(), QStringLiteral("350000000000001"));
    QCOMPARE(distance.value("startDate").toString(), QStringLiteral("2024-03-05T07:08:00.000+02:00"));
    QCOMPARE(distance.value("endDate").toString(), QStringLiteral("2024-07-05T09:00:00.000+03:00"));

    QCOMPARE(lines[1].value("operation").toString(), QStringLiteral("GetCarrierLocation"));
    QCOMPARE(lines[1].value("parameters").toObject().value("carrierId").toString(), QStringLiteral("-3"));
    QCOMPARE(lines[2].value("operation").toString(), QStringLiteral("GetCars"));
    // GetCars sends the account name in a parameter called user, not username as the distance call
    // does.
    QCOMPARE(lines[2].value("parameters").toObject().value("user").toString(), QStringLiteral("odolink"));
}

void TestTrackGpsClientAgainstSim::https() {
    // Key and certificate go into the test's temporary folder; the certificate names both
    // localhost and 127.0.0.1.
    const QString key = FDir.filePath(QStringLiteral("server.key")),
                  cert = FDir.filePath(QStringLiteral("server.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days",
                   "2", "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
    // Without openssl, or if it fails within 60 s, the test is skipped rather than failed.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        QSKIP("openssl could not make a test certificate");

    SimProcess sim;
    // A second sim with TLS and no journal, apart from FSim, so the shared one stays on HTTP.
    QVERIFY2(sim.StartWith({"--data", FData, "--tls-cert", cert, "--tls-key", key}), qPrintable(sim.Error()));
    TTrackGPS c(QStringLiteral("odolink"), QStringLiteral("s3cret"), QUrl(sim.Url()).toString());
    c.Mute = true;

    // The CA file is still empty from init, so the self-signed certificate is untrusted and the
    // call must fail with a message and return 0.0.
    bool failed = false;
    QString message;
    QCOMPARE(c.GetDistanceByIMEI(QStringLiteral("350000000000001"), local(5, 1, 8), local(5, 1, 9), failed,
                                 message),
             0.0);
    QVERIFY2(failed && !message.isEmpty(), "an unknown authority must be refused");

    // Once the certificate is trusted through the default options, the same client object
    // succeeds, so the options are read per request, not when the client was built.
    setCaFile(cert);
    QCOMPARE(c.GetDistanceByIMEI(QStringLiteral("350000000000001"), local(5, 1, 8), local(5, 1, 9), failed,
                                 message),
             12.5);
    QVERIFY2(!failed, qPrintable(message));
    const std::unique_ptr<TrackGPSWs::CarrierLocation2> location = c.GetCarrierLocation(8, failed, message);
    QVERIFY2(!failed && location, qPrintable(message));
    QCOMPARE(location->CarrierCode(), QStringLiteral("CJ-08-XYZ"));
    QCOMPARE(sim.Stop(SIGTERM), 0);
}

// Runs the case in the Europe/Bucharest zone, which the summer-time row and the journal offsets
// depend on.
ODOLINK_TEST_MAIN_IN_ZONE(TestTrackGpsClientAgainstSim, "Europe/Bucharest")
#include "tst_trackgps_client_sim.moc"
