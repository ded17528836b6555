// The optional run keys, each switched on, in real passes over an embedded fleet.
#include "AppTestMain.h"
#include "PassRun.h"
#include "RunEnd.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>

namespace {

// The pass's clock starts here; readings a pass stores carry this day's date, 2025-03-05, which
// accountAskedAfterThreeFaults uses to tell them from prepared ones.
const QDateTime kNow(QDate(2025, 3, 5), QTime(14, 7, 9));

// Days and hours before kNow, in the form the fleet stores dates: ago(0, 1) is one hour earlier,
// 13:07:09 on the same day.
QString ago(int days, int hours = 0) {
    return PassRun::DateText(kNow.addDays(-days).addSecs(-3600 * hours));
}

// One vehicle per IMEI, keys 1, 2, ..., each last read a day ago at 1000 km.
TFleetDescription fleetAsking(const QStringList& imeis) {
    // Keys and plates follow list order, so the first IMEI belongs to vehicle 1, B-1.
    QList<TFleetVehicle> v;
    for (int i = 0; i < imeis.size(); ++i)
        v << PassRun::Vehicle(i + 1, QStringLiteral("B-%1").arg(i + 1), imeis[i], {{ago(1), 1000}});
    return PassRun::Fleet(v);
}

// Keeps the lines in their order.
QStringList withPrefix(const QStringList& lines, const QString& prefix) {
    QStringList out;
    for (const QString& l : lines)
        if (l.startsWith(prefix))
            out << l;
    return out;
}

// The run's end as the program reports it: the exit code and the stderr line.
struct Ending {
    int ExitCode = -1;
    QString Err;
};

// Ends the run as the program does: FinishRun gets the window and the run's clock, writes its line
// into Err and returns the exit code.
Ending finish(PassRun& run) {
    Ending e;
    QTextStream stream(&e.Err);
    e.ExitCode = FinishRun(*run.Window, run.Clock.now(), stream);
    return e;
}

// What a scripted service does with one request.
enum class Answer { Distance, Fault, Status503, Garbage };

// Answers the n-th request with script[n] (a distance of 12.5 once the script runs out).
class ScriptedService : public QTcpServer {
public:
    // FCalls counts the requests answered and indexes the script.
    explicit ScriptedService(QList<Answer> script) : FScript(std::move(script)) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                // One buffer per connection, deleted when its socket is destroyed after
                // disconnecting.
                auto* buffer = new QByteArray;
                connect(s, &QObject::destroyed, [buffer] { delete buffer; });
                connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    *buffer += s->readAll();
                    // A request may arrive in pieces; it is answered only once the closing
                    // envelope tag has come.
                    if (!buffer->contains("</s:Envelope>"))
                        return;
                    buffer->clear();
                    // Past the script's end every request gets a distance: with the script
                    // {Distance, Fault} and four vehicles the answers are distance, fault,
                    // distance, distance.
                    s->write(reply(FScript.value(FCalls++, Answer::Distance)));
                    // Each answer closes its connection, as its Connection: close header says.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    int Calls() const { return FCalls; }
    // The port is known only after listen, so Url is taken after it.
    QString Url() const {
        return QStringLiteral("http://127.0.0.1:%1/TrackGPS.WCFService/TrackGPSWs.svc").arg(serverPort());
    }

private:
    // Content-Length is the body's byte count, so the client reads exactly the body.
    static QByteArray http(int status, const QByteArray& reason, const QByteArray& type,
                           const QByteArray& body) {
        return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: " + type +
               "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
               body;
    }
    static QByteArray reply(Answer a) {
        const QByteArray soap = "application/soap+xml; charset=utf-8";
        switch (a) {
        case Answer::Distance:
            return http(
                200, "OK", soap,
                "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>"
                "<GetDistanceByIMEIResponse xmlns=\"http://tempuri.org/\"><GetDistanceByIMEIResult>12.5"
                "</GetDistanceByIMEIResult></GetDistanceByIMEIResponse></s:Body></s:Envelope>");
        // A SOAP fault with HTTP 500; its text "Device offline" is what the pass logs after
        // "Eroare server SOAP : ".
        case Answer::Fault:
            return http(500, "Internal Server Error", soap,
                        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><s:Fault>"
                        "<s:Code><s:Value>s:Receiver</s:Value></s:Code><s:Reason><s:Text xml:lang=\"en\">"
                        "Device offline</s:Text></s:Reason></s:Fault></s:Body></s:Envelope>");
        // An HTTP error that carries no SOAP fault.
        case Answer::Status503:
            return http(503, "Service Unavailable", "text/plain", "try later");
        // Status 200 with a body that is not XML.
        case Answer::Garbage:
            return http(200, "OK", soap, "this is not XML");
        }
        return {};
    }
    QList<Answer> FScript;
    int FCalls = 0;
};

// A provider with one account and a few devices: a fault for wrong credentials or an unknown
// device, a distance of 0.6 km for a known one, the account's cars for GetCars. Notes each call's
// operation and the run's clock when it arrived.
class AccountService : public QTcpServer {
public:
    // Listens in the constructor, so a caller checks isListening; it keeps a reference to the
    // clock, which must outlive the service.
    AccountService(const Clock& clock, QStringList known, QByteArray cars = "B-1;B-2")
        : FClock(clock), FKnown(std::move(known)), FCars(std::move(cars)) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                // Shared by the handler's captured copy, so the buffer lives as long as the
                // connection's handler.
                auto buffer = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    *buffer += s->readAll();
                    if (!buffer->contains("</s:Envelope>"))
                        return;
                    // One request per connection, so the buffer is never cleared.
                    s->write(Answer(*buffer));
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }
    QString Url() const {
        return QStringLiteral("http://127.0.0.1:%1/TrackGPS.WCFService/TrackGPSWs.svc").arg(serverPort());
    }
    struct Call {
        QString Operation;
        // Read from the clock passed in, so the gaps between calls are in the run's own time.
        qint64 AtMs; // the run's monotonic clock
    };
    // In arrival order; each call is noted before its answer is built, faults included.
    QList<Call> Calls;

private:
    // The text between the first open tag and the next close tag after it, or empty if either is
    // missing: between("<user>u</user>", "<user>", "</user>") gives "u".
    static QByteArray between(const QByteArray& text, const QByteArray& open, const QByteArray& close) {
        const qsizetype a = text.indexOf(open);
        const qsizetype b = text.indexOf(close, a);
        return a < 0 || b < 0 ? QByteArray() : text.mid(a + open.size(), b - a - open.size());
    }
    // Credentials are checked first, so a wrong password faults on every operation; after that
    // GetCars returns FCars as given, even when empty, and a distance request gets 0.6 km for a
    // known IMEI and a fault for any other.
    QByteArray Answer(const QByteArray& request) {
        // The opening tag with its trailing space marks the cars request.
        const bool cars = request.contains("<GetCars ");
        Calls.append(
            {cars ? QStringLiteral("GetCars") : QStringLiteral("GetDistanceByIMEI"), FClock.monotonicMs()});
        const QByteArray type = "application/soap+xml; charset=utf-8";
        auto http = [&](int status, const QByteArray& reason, const QByteArray& body) {
            return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: " + type +
                   "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) +
                   "\r\n\r\n" + body;
        };
        auto fault = [&](const QByteArray& text) {
            return http(500, "Internal Server Error",
                        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><s:Fault>"
                        "<s:Code><s:Value>s:Receiver</s:Value></s:Code><s:Reason><s:Text xml:lang=\"en\">" +
                            text + "</s:Text></s:Reason></s:Fault></s:Body></s:Envelope>");
        };
        auto result = [&](const QByteArray& op, const QByteArray& value) {
            return http(200, "OK",
                        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><" + op +
                            "Response xmlns=\"http://tempuri.org/\"><" + op + "Result>" + value + "</" + op +
                            "Result></" + op + "Response></s:Body></s:Envelope>");
        };
        // The two operations name the user element differently.
        const QByteArray user =
            cars ? between(request, "<user>", "</user>") : between(request, "<username>", "</username>");
        if (user != "u" || between(request, "<password>", "</password>") != "p")
            return fault("Invalid username or password");
        if (cars)
            return result("GetCars", FCars);
        if (!FKnown.contains(QString::fromUtf8(between(request, "<imei>", "</imei>"))))
            return fault("Unknown device");
        return result("GetDistanceByIMEI", "0.6");
    }

    const Clock& FClock;
    QStringList FKnown;
    QByteArray FCars;
};

// A loopback address where nothing listens.
QString deadUrl() {
    // Asks the system for a free loopback port and closes it again, so nothing is listening there
    // when the pass connects.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    const quint16 port = s.serverPort();
    s.close();
    return QStringLiteral("http://127.0.0.1:%1/TrackGPS.WCFService/TrackGPSWs.svc").arg(port);
}

} // namespace

class TestPassOptions final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(FSim.Start(DefaultSimData()), qPrintable(FSim.Error())); }
    void maxKmPerDay_data();
    void maxKmPerDay();
    void continueOnServiceFault_data();
    void continueOnServiceFault();
    void faultsInARowAreCountedAcrossStoredReadings();
    void accountAskedAfterThreeFaults_data();
    void accountAskedAfterThreeFaults();
    void carryKmFractions_data();
    void carryKmFractions();
    void oldestReadingFirst_data();
    void oldestReadingFirst();
    void invalidValuesEndTheRunBeforeThePass_data();
    void invalidValuesEndTheRunBeforeThePass();
    void exitCodeAndSummaryLine_data();
    void exitCodeAndSummaryLine();
    void summaryFileBesideTheLog();
    void summaryFileThatCannotBeWritten();

private:
    SimProcess FSim;
};

// Refusals are expected in the log's form, with a decimal comma and the limit as written. IMEI 222
// answers 78.9 km: one day against 50 is refused, while over two days the limit is 2 × 40 = 80, so
// it is stored. 111 answers 12.5 an hour after the last reading; the hour counts as one day, so
// 12.5 passes a limit of 12.5 and fails 12.4. 333's -0.5 is refused as negative even under 800,
// and 555's 0 passes a limit of 1.
void TestPassOptions::maxKmPerDay_data() {
    QTest::addColumn<QString>("max");
    QTest::addColumn<QString>("imei");
    QTest::addColumn<QString>("lastReading");
    QTest::addColumn<QString>("refusal"); // empty: stored
    QTest::newRow("negative distance") << "800"
                                       << "333" << ago(1) << "KM respinsi : -0,500 pentru B-1 (negativ)";
    QTest::newRow("over the limit for one day")
        << "50"
        << "222" << ago(1) << "KM respinsi : 78,900 pentru B-1 (peste 50 km/zi)";
    QTest::newRow("within the limit over two days") << "40"
                                                    << "222" << ago(2) << "";
    QTest::newRow("an hour counts as a whole day") << "12.5"
                                                   << "111" << ago(0, 1) << "";
    QTest::newRow("just over on a short interval")
        << "12.4"
        << "111" << ago(0, 1) << "KM respinsi : 12,500 pentru B-1 (peste 12.4 km/zi)";
    QTest::newRow("zero is no refusal") << "1"
                                        << "555" << ago(1) << "";
}

void TestPassOptions::maxKmPerDay() {
    QFETCH(QString, max);
    QFETCH(QString, imei);
    QFETCH(QString, lastReading);
    QFETCH(QString, refusal);
    PassRun run(kNow);
    // A second vehicle behind the first: a refusal does not end the pass.
    run.Prepare(
        PassRun::Fleet({PassRun::Vehicle(1, QStringLiteral("B-1"), imei, {{lastReading, 1000}}),
                        PassRun::Vehicle(2, QStringLiteral("B-2"), QStringLiteral("555"), {{ago(1), 2000}})}),
        FSim.Url(), {QStringLiteral("MaxKmPerDay=") + max});
    QVERIFY(run.Run());
    const QStringList m = run.Messages();
    QCOMPARE(withPrefix(m, QStringLiteral("KM respinsi")),
             refusal.isEmpty() ? QStringList() : QStringList{refusal});
    // Each vehicle asked gives a distance line unless it is refused: 2 lines when both are stored,
    // 1 when B-1 is refused.
    QCOMPARE(withPrefix(m, QStringLiteral("KM returnati")).size(), refusal.isEmpty() ? 2 : 1);
    if (!refusal.isEmpty()) {
        // In place of the distance line, right after the question.
        const qsizetype at = m.indexOf(refusal);
        QVERIFY(m.at(at - 1).startsWith(QStringLiteral("Interogare pentru autovehicol B-1 ")));
    }
    // Readings(1) holds B-1's prepared reading plus one when stored, so 2, or 1 after a refusal.
    QCOMPARE(run.Readings(1).size(), refusal.isEmpty() ? 2 : 1);
    // B-2 is stored in every row, so a refusal never ends the pass.
    QCOMPARE(run.Readings(2).size(), 2);
    QCOMPARE(run.Window->Outcome().Refused, refusal.isEmpty() ? 0 : 1);
    QCOMPARE(m.last(), QStringLiteral("Final Update Kilometri bord"));
}

// Traced over four vehicles: {Distance, Fault} answers D F D D, so 3 are stored; two faults and
// then two distances store 2; three faults in a row call for the account check, which this service
// answers with the fourth Fault, so 4 calls, nothing stored and the pass ended. The 503 ends the
// pass at the second call with 1 stored, the garbage at the first, and a dead address sees no
// call.
void TestPassOptions::continueOnServiceFault_data() {
    QTest::addColumn<QList<Answer>>("script"); // the answer to each of four vehicles, in turn
    QTest::addColumn<bool>("dead");            // nothing listens at the address
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("completed");
    QTest::newRow("a fault is passed over")
        << QList<Answer>{Answer::Distance, Answer::Fault} << false << 4 << 3 << true;
    QTest::newRow("two faults in a row are passed over")
        << QList<Answer>{Answer::Fault, Answer::Fault} << false << 4 << 2 << true;
    // The third fault in a row asks the account, whose fault ends the pass.
    QTest::newRow("the third fault in a row and a failed account check end the pass")
        << QList<Answer>{Answer::Fault, Answer::Fault, Answer::Fault, Answer::Fault} << false << 4 << 0
        << false;
    QTest::newRow("an HTTP status error ends the pass")
        << QList<Answer>{Answer::Distance, Answer::Status503} << false << 2 << 1 << false;
    QTest::newRow("an unreadable reply ends the pass")
        << QList<Answer>{Answer::Garbage} << false << 1 << 0 << false;
    QTest::newRow("no connection ends the pass") << QList<Answer>{} << true << 0 << 0 << false;
}

void TestPassOptions::continueOnServiceFault() {
    QFETCH(QList<Answer>, script);
    QFETCH(bool, dead);
    QFETCH(int, calls);
    QFETCH(int, stored);
    QFETCH(bool, completed);
    // An empty script answers every request with a distance; in the dead row the service still
    // listens but is never asked.
    ScriptedService service(script);
    QVERIFY(service.listen(QHostAddress::LocalHost));
    PassRun run(kNow);
    run.Prepare(fleetAsking({"1", "2", "3", "4"}), dead ? deadUrl() : service.Url(),
                {QStringLiteral("ContinueOnServiceFault=1")});
    QVERIFY(run.Run());
    const QStringList m = run.Messages();
    // Each fault line counts as one service error.
    const int errors = int(withPrefix(m, QStringLiteral("Eroare server SOAP : ")).size());
    QCOMPARE(service.Calls(), calls);
    // The four prepared readings plus the ones stored.
    QCOMPARE(run.Readings().size(), 4 + stored);
    QCOMPARE(run.Window->Outcome().Completed(), completed);
    QCOMPARE(run.Window->Outcome().ServiceErrors, errors);
    // Vehicles that were neither stored nor in error are the ones the ended pass never asked.
    QCOMPARE(run.Window->Outcome().NotAsked(), 4 - stored - errors);
    // Faults are logged as they always were, and the pass ends with its final line either way.
    if (script.contains(Answer::Fault))
        QVERIFY(m.contains(QStringLiteral("Eroare server SOAP : Device offline")));
    QCOMPARE(m.last(), QStringLiteral("Final Update Kilometri bord"));
}

void TestPassOptions::faultsInARowAreCountedAcrossStoredReadings() {
    // fault, fault, stored, fault, fault, stored: never three in a row, so every vehicle is asked.
    ScriptedService service({Answer::Fault, Answer::Fault, Answer::Distance, Answer::Fault, Answer::Fault});
    QVERIFY(service.listen(QHostAddress::LocalHost));
    PassRun run(kNow);
    run.Prepare(fleetAsking({"1", "2", "3", "4", "5", "6"}), service.Url(),
                {QStringLiteral("ContinueOnServiceFault=1"), QStringLiteral("ExitCodeOnError=1")});
    QVERIFY(run.Run());
    // Six calls; the sixth is past the script's five entries and gets a distance.
    QCOMPARE(service.Calls(), 6);
    // Vehicles 3 and 6 each have a new reading beside the prepared one.
    QCOMPARE(run.Readings(3).size(), 2);
    QCOMPARE(run.Readings(6).size(), 2);
    QCOMPARE(run.Window->Outcome().ServiceErrors, 4);
    // Faults the pass passed over are no failure of the run.
    QCOMPARE(finish(run).ExitCode, 0);
}

// Traced: in the first row 901 to 903 are unknown, three faults in a row, so GetCars follows; the
// account answers, and 111 and 222 (keys 4 and 5) are stored. In the third row the count restarts
// after each check, so 904 to 906 bring a second GetCars before 111. With a wrong password every
// call faults and the failed check ends the pass after four calls; two faults bring no check.
void TestPassOptions::accountAskedAfterThreeFaults_data() {
    QTest::addColumn<QStringList>("imeis"); // the vehicles, oldest last reading first
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("cars"); // what GetCars answers
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QList<qint64>>("stored"); // vehicle keys
    QTest::addColumn<QString>("check");        // the check's line; empty: none
    QTest::addColumn<bool>("completed");
    // Short names for the expected operations.
    const QString D = QStringLiteral("GetDistanceByIMEI"), C = QStringLiteral("GetCars");
    const QString answers =
        QStringLiteral("Verificare cont TrackGPS : contul raspunde, erorile sunt ale dispozitivelor");
    QTest::newRow("unknown devices ahead of known ones")
        << QStringList{"901", "902", "903", "111", "222"} << "p" << QByteArray("B-1;B-2")
        << QStringList{D, D, D, C, D, D} << QList<qint64>{4, 5} << answers << true;
    QTest::newRow("an empty answer is an answer")
        << QStringList{"901", "902", "903", "111"} << "p" << QByteArray() << QStringList{D, D, D, C, D}
        << QList<qint64>{4} << answers << true;
    QTest::newRow("the count starts again after the check")
        << QStringList{"901", "902", "903", "904", "905", "906", "111"} << "p" << QByteArray("x")
        << QStringList{D, D, D, C, D, D, D, C, D} << QList<qint64>{7} << answers << true;
    QTest::newRow("wrong password: four calls")
        << QStringList{"111", "222", "111", "222", "111"} << "wrong" << QByteArray("x")
        << QStringList{D, D, D, C} << QList<qint64>{}
        << "Eroare verificare cont TrackGPS : Invalid username or password" << false;
    QTest::newRow("two faults ask no account")
        << QStringList{"901", "902", "111"} << "p" << QByteArray("x") << QStringList{D, D, D}
        << QList<qint64>{3} << QString() << true;
}

void TestPassOptions::accountAskedAfterThreeFaults() {
    QFETCH(QStringList, imeis);
    QFETCH(QString, password);
    QFETCH(QByteArray, cars);
    QFETCH(QStringList, calls);
    QFETCH(QList<qint64>, stored);
    QFETCH(QString, check);
    QFETCH(bool, completed);
    PassRun run(kNow);
    // Built after run, because it reads run.Clock.
    AccountService service(run.Clock, {QStringLiteral("111"), QStringLiteral("222")}, cars);
    QVERIFY(service.isListening());
    // Key 1's reading is 20 days old, key 2's 19, and so on down to the last key.
    QList<TFleetVehicle> v;
    // Listed newest first: the order of the run is the key's.
    for (int i = 0; i < imeis.size(); ++i)
        v << PassRun::Vehicle(i + 1, QStringLiteral("B-%1").arg(i + 1), imeis[i], {{ago(20 - i), 1000}});
    run.Prepare(PassRun::Fleet(v), service.Url(),
                {QStringLiteral("ContinueOnServiceFault=1"), QStringLiteral("OldestReadingFirst=1"),
                 QStringLiteral("TrackGPSParola=") + password});
    QVERIFY(run.Run());
    const QStringList m = run.Messages();
    QStringList operations;
    for (const AccountService::Call& c : service.Calls)
        operations << c.Operation;
    QCOMPARE(operations, calls);
    // The provider counts every call, the check too.
    for (qsizetype i = 1; i < service.Calls.size(); ++i)
        QVERIFY2(service.Calls[i].AtMs - service.Calls[i - 1].AtMs >= 32000, qPrintable(QString::number(i)));
    QList<qint64> got;
    // Prepared readings are 14 to 20 days old; only those dated kNow's day are this pass's.
    for (const Reading& r : run.Readings())
        if (r.Date.startsWith(QStringLiteral("2025-03-05")))
            got << r.Vehicle;
    QCOMPARE(got, stored);
    // Either line, success or failure, counts as the check.
    const QStringList checks = withPrefix(m, QStringLiteral("Verificare cont")) +
                               withPrefix(m, QStringLiteral("Eroare verificare cont"));
    QCOMPARE(checks.isEmpty() ? QString() : checks.first(), check);
    if (!check.isEmpty()) {
        // Right after the third fault's own line.
        const qsizetype at = m.indexOf(check);
        QVERIFY(m.at(at - 1).startsWith(QStringLiteral("Eroare server SOAP : ")));
    }
    QCOMPARE(run.Window->Outcome().Completed(), completed);
    QCOMPARE(m.last(), QStringLiteral("Final Update Kilometri bord"));
}

// Traced with 0.6 km per answer from AccountService: the first run stores 1000 and carries 0.6;
// the second adds it, 1.2, and stores 1001. Without the key both runs store 1000. When the last
// reading is no longer the one the first run stored, because a reading was added at 14:30 or the
// value was set to 1010, the second run stores that last value unchanged and nothing carried is
// added.
void TestPassOptions::carryKmFractions_data() {
    QTest::addColumn<QStringList>("extraIni");
    QTest::addColumn<QString>("between");      // a statement run between the two runs, or "block"
    QTest::addColumn<QList<qint64>>("stored"); // each run's new reading
    QTest::addColumn<int>("errors");           // lines about the carry file
    const QStringList on{QStringLiteral("CarryKmFractions=1")};
    // 0.6 km each run: the dropped 600 m come back as the next run's kilometre.
    QTest::newRow("two answers of 0.6 km") << on << QString() << QList<qint64>{1000, 1001} << 0;
    QTest::newRow("without the key") << QStringList() << QString() << QList<qint64>{1000, 1000} << 0;
    QTest::newRow("a reading entered by hand in between")
        << on << QStringLiteral("INSERT INTO NPARC0 VALUES (100, 1, '2025-03-05 14:30:00', 1000, 2025, 3)")
        << QList<qint64>{1000, 1000} << 0;
    QTest::newRow("the stored reading changed by hand")
        << on
        << QStringLiteral(
               "UPDATE NPARC0 SET KMBORD = 1010 WHERE KMBORD = 1000 AND DATABORD LIKE '2025-03-05%'")
        << QList<qint64>{1000, 1010} << 0;
    // Nothing carried, nothing wrong stored; said once per run.
    QTest::newRow("a carry file that cannot be written")
        << on << QStringLiteral("block") << QList<qint64>{1000, 1000} << 1;
}

void TestPassOptions::carryKmFractions() {
    QFETCH(QStringList, extraIni);
    QFETCH(QString, between);
    QFETCH(QList<qint64>, stored);
    QFETCH(int, errors);
    PassRun run(kNow);
    AccountService service(run.Clock, {QStringLiteral("111")});
    QVERIFY(service.isListening());
    run.Prepare(fleetAsking({"111"}), service.Url(), extraIni);
    // A folder under the carry file's name makes the file unwritable for both runs.
    if (between == u"block")
        QVERIFY(QDir(run.Dir.path()).mkdir(QStringLiteral("OdolinkKmCarry.json")));
    QList<qint64> got;
    // Two passes over the same database, the second an hour later.
    for (int i = 0; i < 2; ++i) {
        if (i == 1) {
            // 3600 × 1000 ms puts the second run at 15:07:09, after the reading inserted at 14:30;
            // the statement then changes the database between the two passes.
            run.Clock.advance(3600 * 1000);
            if (!between.isEmpty() && between != u"block")
                run.Sql(between);
            // A fresh window, so anything carried has to come from the file and not from the first
            // window.
            run.NewWindow();
        }
        QVERIFY(run.Run());
        const QStringList m = run.Messages();
        // Once per run in the blocked case, never otherwise.
        QCOMPARE(withPrefix(m, QStringLiteral("Eroare salvare fractiuni km ")).size(), qsizetype(errors));
        // The carry error is the line before the pass's last one, and it names the file in
        // run.Dir.
        if (errors)
            QCOMPARE(m.at(m.size() - 2).section(QStringLiteral(" : "), 0, 0),
                     QStringLiteral("Eroare salvare fractiuni km ") +
                         run.Dir.filePath(QStringLiteral("OdolinkKmCarry.json")));
        // The service answers the same in both runs; only what is stored differs.
        QCOMPARE(withPrefix(m, QStringLiteral("KM returnati : ")),
                 QStringList{QStringLiteral("KM returnati : 0,600")});
        got << run.Readings(1).last().Km.toLongLong();
    }
    QCOMPARE(got, stored);
    // With the key on the name exists after both runs, in the blocked case as the folder made
    // above; without the key no file is made.
    QCOMPARE(QFile::exists(run.Dir.filePath(QStringLiteral("OdolinkKmCarry.json"))), !extraIni.isEmpty());
}

void TestPassOptions::oldestReadingFirst_data() {
    QTest::addColumn<QStringList>("extraIni");
    QTest::addColumn<QStringList>("asked");
    // Stored in key order 1..4; without the key the engine answers in that order.
    QTest::newRow("off") << QStringList() << QStringList{"B-1", "B-2", "B-3", "B-4"};
    // Newest dates: B-1 one day, B-2 and B-4 three days, and B-3 five days once the update below
    // has moved its newer reading back to six; so B-3 comes first, then B-2 and B-4 by key, then
    // B-1.
    QTest::newRow("on: oldest first, ties by key")
        << QStringList{"OldestReadingFirst=1"} << QStringList{"B-3", "B-2", "B-4", "B-1"};
}

void TestPassOptions::oldestReadingFirst() {
    QFETCH(QStringList, extraIni);
    QFETCH(QStringList, asked);
    PassRun run(kNow);
    run.Prepare(
        PassRun::Fleet(
            {PassRun::Vehicle(1, QStringLiteral("B-1"), QStringLiteral("111"), {{ago(1), 10}}),
             PassRun::Vehicle(2, QStringLiteral("B-2"), QStringLiteral("111"), {{ago(3), 10}}),
             PassRun::Vehicle(3, QStringLiteral("B-3"), QStringLiteral("111"), {{ago(1), 10}, {ago(5), 5}}),
             PassRun::Vehicle(4, QStringLiteral("B-4"), QStringLiteral("111"), {{ago(3), 10}})}),
        FSim.Url(), extraIni);
    // B-3's last reading is the later one: a reading's age is its vehicle's newest date.
    run.Sql(QStringLiteral("UPDATE NPARC0 SET DATABORD = '%1' WHERE CODNPARCAUT = 3 AND KMBORD = 10")
                .arg(ago(6)));
    QVERIFY(run.Run());
    QStringList order;
    // Word 3 of "Interogare pentru autovehicol B-1 ..." is the plate.
    for (const QString& l : withPrefix(run.Messages(), QStringLiteral("Interogare pentru autovehicol ")))
        order << l.section(u' ', 3, 3);
    QCOMPARE(order, asked);
}

void TestPassOptions::invalidValuesEndTheRunBeforeThePass_data() {
    QTest::addColumn<QStringList>("extraIni");
    QTest::addColumn<QStringList>("lines"); // after the company line
    QTest::newRow("MaxKmPerDay not a number")
        << QStringList{"MaxKmPerDay=lots"}
        << QStringList{"Valoare invalida pentru parametrul MaxKmPerDay : lots"};
    QTest::newRow("MaxKmPerDay zero")
        << QStringList{"MaxKmPerDay=0"} << QStringList{"Valoare invalida pentru parametrul MaxKmPerDay : 0"};
    QTest::newRow("a switch that is not 0 or 1")
        << QStringList{"OldestReadingFirst=yes"}
        << QStringList{"Valoare invalida pentru parametrul OldestReadingFirst : yes"};
    // The program reports MaxKmPerDay before ContinueOnServiceFault, although the configuration
    // lists them the other way round.
    QTest::newRow("two at once, in the order of the keys")
        << QStringList{"ContinueOnServiceFault=true", "MaxKmPerDay=-5"}
        << QStringList{"Valoare invalida pentru parametrul MaxKmPerDay : -5",
                       "Valoare invalida pentru parametrul ContinueOnServiceFault : true"};
    // The missing credential comes first, and the invalid value is still reported after it.
    QTest::newRow("after the missing credentials")
        << QStringList{"TrackGPSUser=", "ExitCodeOnError=2"}
        << QStringList{"Nu ai setat in configurari parametrul \"TrackGPSUser\" ",
                       "Valoare invalida pentru parametrul ExitCodeOnError : 2"};
}

void TestPassOptions::invalidValuesEndTheRunBeforeThePass() {
    QFETCH(QStringList, extraIni);
    QFETCH(QStringList, lines);
    PassRun run(kNow);
    run.Prepare(fleetAsking({"111"}), FSim.Url(), extraIni);
    const qsizetype calls = FSim.Journal().size();
    QVERIFY(run.Run());
    const QStringList m = run.Messages();
    // The first two messages come before the checks; from the company line on only the expected
    // lines follow, with nothing of a pass.
    QCOMPARE(m.mid(2), lines);
    QVERIFY(m.at(1).startsWith(QStringLiteral("Conectat la firma : ACME/")));
    // No request, only the prepared reading, a configuration failure, and no window left open.
    QCOMPARE(FSim.Journal().size(), calls);
    QCOMPARE(run.Readings().size(), 1);
    QCOMPARE(run.Window->Outcome().Failure, TRunOutcome::TFailure::Configuration);
    QVERIFY(!run.Window->isVisible());
}

// Counts traced over B-1 (111), B-2 (222) and B-3 (555): a service error on B-2 leaves 1 stored
// and B-3 not asked; a stop at the first wait leaves 2 not asked; MaxKmPerDay=50 refuses B-2's
// 78.9 km. Failures before the pass count no vehicles. Without ExitCodeOnError the exit code stays
// 0 even when the pass failed or was stopped, and a refusal is no failure.
void TestPassOptions::exitCodeAndSummaryLine_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("keyOn");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("counts"); // the stderr line between "odolink: " and "; log "
    const QString none =
        QStringLiteral("0 vehicles: 0 stored, 0 skipped (30 days), 0 refused, 0 service errors, "
                       "0 not asked");
    const QString configuration = QStringLiteral("failed (configuration): ");
    QTest::newRow("completed")
        << "completed" << true << 0
        << "3 vehicles: 2 stored, 1 skipped (30 days), 0 refused, 0 service errors, 0 not "
           "asked";
    QTest::newRow("configuration line") << "no company" << true << 1 << configuration + none;
    QTest::newRow("invalid value") << "invalid value" << true << 1 << configuration + none;
    QTest::newRow("connection error")
        << "no database" << true << 1 << "failed (no database session): " + none;
    QTest::newRow("service error that ended the pass") << "service error" << true << 1
                                                       << "failed (service error): 3 vehicles: 1 stored, 0 "
                                                          "skipped (30 days), 0 refused, 1 service errors, 1 "
                                                          "not asked";
    QTest::newRow("service error, key off")
        << "service error" << false << 0
        << "failed (service error): 3 vehicles: 1 stored, 0 skipped (30 days), 0 refused, 1 service "
           "errors, 1 not asked";
    // The vehicle whose reading could not be stored is a database failure, not one never asked.
    QTest::newRow("database error during the pass")
        << "unexpected" << true << 1
        << "failed (database error): 3 vehicles: 1 stored, 0 skipped (30 days), 0 refused, 0 service errors, "
           "1 database failures, 1 not asked";
    QTest::newRow("forced stop")
        << "stop" << true << 1
        << "stopped: 3 vehicles: 1 stored, 0 skipped (30 days), 0 refused, 0 service errors, 2 not "
           "asked";
    QTest::newRow("forced stop, key off")
        << "stop" << false << 0
        << "stopped: 3 vehicles: 1 stored, 0 skipped (30 days), 0 refused, 0 service errors, 2 not "
           "asked";
    QTest::newRow("refused reading")
        << "refused" << true << 0
        << "3 vehicles: 2 stored, 0 skipped (30 days), 1 refused, 0 service errors, "
           "0 not asked";
}

void TestPassOptions::exitCodeAndSummaryLine() {
    QFETCH(QString, ending);
    QFETCH(bool, keyOn);
    QFETCH(int, exitCode);
    QFETCH(QString, counts);
    PassRun run(kNow);
    QStringList ini;
    if (keyOn)
        ini << QStringLiteral("ExitCodeOnError=1");
    QList<TFleetVehicle> v{PassRun::Vehicle(1, QStringLiteral("B-1"), QStringLiteral("111"), {{ago(1), 10}}),
                           PassRun::Vehicle(2, QStringLiteral("B-2"), QStringLiteral("222"), {{ago(1), 10}}),
                           PassRun::Vehicle(3, QStringLiteral("B-3"), QStringLiteral("555"), {{ago(1), 10}})};
    // A 40-day-old reading puts B-2 under the 30-day rule.
    if (ending == QLatin1String("completed"))
        v[1].Readings = {{ago(40), 10}};
    // The simulator does not know 999, so B-2 gets a service error.
    if (ending == QLatin1String("service error"))
        v[1].Imei = QStringLiteral("999");
    if (ending == QLatin1String("refused"))
        ini << QStringLiteral("MaxKmPerDay=50");
    if (ending == QLatin1String("no company"))
        ini << QStringLiteral("NumeFirma=");
    if (ending == QLatin1String("invalid value"))
        ini << QStringLiteral("MaxKmPerDay=many");
    // An absolute path where no database exists.
    if (ending == QLatin1String("no database"))
        ini << QStringLiteral("OraDbName=") + run.Dir.filePath(QStringLiteral("nowhere"));
    run.Prepare(PassRun::Fleet(v), FSim.Url(), ini);
    // The trigger aborts only B-2's insert, so B-1 is stored, B-2 counts as a database failure and
    // the pass ends before B-3.
    if (ending == QLatin1String("unexpected"))
        run.Sql(QStringLiteral("CREATE TRIGGER no_more BEFORE INSERT ON NPARC0 WHEN NEW.CODNPARCAUT = 2 "
                               "BEGIN SELECT RAISE(ABORT, 'reading rejected'); END"));
    // The first wait is asked for after B-1's reading is stored; setting StopFortat then stops the
    // pass with B-2 and B-3 not asked.
    if (ending == QLatin1String("stop"))
        run.Clock.OnWakeRequested = [&](const QDateTime&) { run.Window->StopFortat = true; };
    QVERIFY(run.Run());
    if (run.Window->isVisible())
        run.Window->close();
    const Ending e = finish(run);
    QCOMPARE(e.ExitCode, exitCode);
    // The summary names the log by its absolute path.
    QCOMPARE(e.Err, QStringLiteral("odolink: ") + counts + QStringLiteral("; log ") +
                        QFileInfo(run.Window->LogFileName()).absoluteFilePath() + u'\n');
}

// 999 faults and is the last vehicle: 1 stored, 1 service error, run_success 0 and last_success 0,
// yet the exit code is 0 because ExitCodeOnError is off.
void TestPassOptions::summaryFileBesideTheLog() {
    PassRun run(kNow);
    QVERIFY(QDir(run.Dir.path()).mkdir(QStringLiteral("metrics")));
    // SummaryFile is taken relative to run.Dir, where the metrics folder was made.
    run.Prepare(fleetAsking({"111", "999"}), FSim.Url(), {QStringLiteral("SummaryFile=metrics/acme.prom")});
    QVERIFY(run.Run());
    const Ending e = finish(run);
    QCOMPARE(e.ExitCode, 0);
    QFile f(run.Dir.filePath(QStringLiteral("metrics/acme.prom")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY2(text.contains("odolink_run_success{company=\"ACME\"} 0\n"), text.constData());
    // The start time is the run's clock, kNow, in whole seconds.
    QVERIFY(text.contains("odolink_run_start_timestamp_seconds{company=\"ACME\"} " +
                          QByteArray::number(kNow.toSecsSinceEpoch()) + '\n'));
    QVERIFY(text.contains("odolink_vehicles{company=\"ACME\",outcome=\"stored\"} 1\n"));
    QVERIFY(text.contains("odolink_vehicles{company=\"ACME\",outcome=\"service_error\"} 1\n"));
    QVERIFY(text.contains("odolink_last_success_timestamp_seconds{company=\"ACME\"} 0\n"));
}

void TestPassOptions::summaryFileThatCannotBeWritten() {
    PassRun run(kNow);
    run.Prepare(
        fleetAsking({"111"}), FSim.Url(),
        {QStringLiteral("SummaryFile=no-such-folder/acme.prom"), QStringLiteral("ExitCodeOnError=1")});
    QVERIFY(run.Run());
    const Ending e = finish(run);
    // Said on stderr, before the summary line; the run itself stays a success.
    QCOMPARE(e.ExitCode, 0);
    // The line about the write failure, then the summary line.
    const QStringList lines = e.Err.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith(QStringLiteral("odolink: cannot write the summary file ") +
                                 run.Dir.filePath(QStringLiteral("no-such-folder/acme.prom"))),
             qPrintable(lines[0]));
    QVERIFY(lines[1].startsWith(QStringLiteral("odolink: 1 vehicles: 1 stored")));
    // The pass still stored its reading: the prepared one plus one new one.
    QCOMPARE(run.Readings().size(), 2);
}

ODOLINK_TEST_MAIN(TestPassOptions)
#include "tst_passoptions.moc"
