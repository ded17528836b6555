/*
 * Tests, end to end, a pass that asks a distance service about each vehicle with a device code and
 * a dated last reading, adds the answer to that reading's odometer value and stores a new reading,
 * with waits between calls. Each test builds a PassRun on a manual clock set to kNow and prepares
 * a fleet plus a service URL, either the shared simulator FSim or a local OneAnswerServer. It then
 * runs the pass and checks the log messages, the simulator's call journal, the stored readings,
 * the clock and the window. Tests take the journal's size before Run so that only that pass's
 * calls are counted. RecordingTrace captures the SQL text through the data layer's global trace
 * hooks.
 */
#include "AppTestMain.h"
#include "Gauge.h"
#include "LogMessages.h"
#include "PassRun.h"
#include "ZeltDBOwner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// The half second is deliberate: stored dates keep only the minute, log stamps keep the second,
// and the pacing tests rely on waits that end on whole seconds, so the 500 ms shows which step
// moved the clock.
const QDateTime kNow(QDate(2025, 3, 5), QTime(14, 7, 9, 500));

// Builds the text of a reading's date a number of days and hours before kNow, so fixtures stay
// relative to the fixed clock. The time of day is kNow's, down to its milliseconds.
QString ago(int days, int hours = 0) {
    return PassRun::DateText(kNow.addDays(-days).addSecs(-3600 * hours));
}

// Five tracked vehicles with recent readings; the third one's device is unknown when `faulty`.
TFleetDescription fiveVehicles(bool faulty) {
    // Vehicles get keys 1 to 5 and plates B-01-ABC to B-05-ABC, each with one reading a day old of
    // 1000.
    QList<TFleetVehicle> v;
    const QStringList imeis{QStringLiteral("111"), QStringLiteral("222"),
                            faulty ? QStringLiteral("999") : QStringLiteral("333"), QStringLiteral("444"),
                            QStringLiteral("555")};
    for (int i = 0; i < 5; ++i)
        v << PassRun::Vehicle(i + 1, QStringLiteral("B-0%1-ABC").arg(i + 1), imeis[i], {{ago(1), 1000}});
    return PassRun::Fleet(v);
}

// Counts the log lines that begin with prefix. The tests use it to tell how many questions,
// answers or errors a pass produced.
int count(const QStringList& lines, const QString& prefix) {
    return int(
        std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(prefix); }));
}

// Answers every request with one distance, notes the clock's time as each question arrives and,
// when told, moves the clock while the question is out.
class OneAnswerServer : public QTcpServer {
public:
    // An invalid whileAsked, the default, leaves the clock alone. distance is pasted unchanged
    // into the reply body, so tests can send values that no simulator would return.
    explicit OneAnswerServer(ManualClock& clock, QDateTime whileAsked = {},
                             QByteArray distance = QByteArrayLiteral("12.5"))
        : FClock(clock), FWhileAsked(std::move(whileAsked)), FDistance(std::move(distance)) {
        // Handles every connection the listener has waiting, since one newConnection signal can
        // stand for more than one socket.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                // The buffer is shared so that it outlives each call of the readyRead lambda and
                // gathers one socket's bytes over several reads.
                auto request = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::readyRead, s, [this, s, request] {
                    *request += s->readAll();
                    // A request is answered only once the header end and the closing envelope tag
                    // have both arrived. Content-Length is not checked, so a partial body simply
                    // waits for the next readyRead.
                    const qsizetype head = request->indexOf("\r\n\r\n");
                    if (head < 0 || !request->contains("</s:Envelope>"))
                        return;
                    // Records the clock before any move, so Asked shows when each question left
                    // and not the time set while it was out.
                    Asked.append(FClock.now());
                    if (FWhileAsked.isValid())
                        FClock.setNow(FWhileAsked);
                    const QByteArray body =
                        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>"
                        "<GetDistanceByIMEIResponse xmlns=\"http://tempuri.org/\">"
                        "<GetDistanceByIMEIResult>" +
                        FDistance +
                        "</GetDistanceByIMEIResult>"
                        "</GetDistanceByIMEIResponse></s:Body></s:Envelope>";
                    // Content-Length is the byte size of the body, and Connection: close with the
                    // disconnect below ends each exchange after a single answer.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
                             "Connection: close\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
            }
        });
    }
    // Only valid after listen() succeeds, because serverPort() is 0 before then.
    QString url() const {
        return QStringLiteral("http://127.0.0.1:%1/TrackGPS.WCFService/TrackGPSWs.svc").arg(serverPort());
    }
    // Public so tests can compare the exact send times against the pacing they expect.
    QList<QDateTime> Asked;

private:
    ManualClock& FClock;
    QDateTime FWhileAsked;
    QByteArray FDistance;
};

// Every statement the data layer reports to the SQL trace, as sent.
class RecordingTrace final : public IZeltDebugWindow {
public:
    // Points the global trace hooks at this object for as long as it lives, so only statements
    // sent during its scope are recorded. Two instances alive at once would take the hooks from
    // each other.
    RecordingTrace() {
        SQLTraceEnabled = DebugWindowEnabled = true;
        DebugWindow = this;
    }
    // Turns the hooks off again, so later tests run with no trace.
    ~RecordingTrace() override {
        SQLTraceEnabled = DebugWindowEnabled = false;
        DebugWindow = nullptr;
    }
    // Keeps only the statement text. The time line and the rule of thirty 0x00AF characters are
    // dropped, so Statements can be compared line for line.
    void AddLine(const QString& line) override {
        // The stop side adds a time line and a rule under each statement.
        if (!line.startsWith(QStringLiteral("TIME=")) && line != QString(30, QChar(0x00AF)))
            Statements.append(line);
    }
    bool TraceSQL() const override { return true; }
    bool Paused() const override { return false; }
    QStringList Statements;
};

// The time stamp of a log line, "hh:nn:ss".
QString stampOf(const QString& line) {
    // Takes the eight characters after a line's first character. It assumes StampedLines puts one
    // opening character before the time.
    return line.mid(1, 8);
}

} // namespace

// One slot per behaviour of the pass. All slots share the simulator started in initTestCase, and
// each slot builds its own PassRun.
class TestUpdatePass final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void noVehicles();
    void oneVehicle();
    void newValue_data();
    void newValue();
    void thirtyDayRule();
    void lastReadingInTheFuture();
    void serviceFaultEndsThePass();
    void stopDuringTheWait();
    void acrossMidnightAtMonthEnd();
    void insertRejected();
    void pacingBetweenStoredReadings();
    void pacingAroundSkippedRows();
    void stopDuringTheHold();
    void statementsAsSent();
    void lastReadingOfSeveral();
    void odometerBounds_data();
    void odometerBounds();
    void unreadableLastValue_data();
    void unreadableLastValue();

private:
    // Started once for the whole class. Its journal only grows, so tests compare sizes instead of
    // absolute counts.
    SimProcess FSim;
};

void TestUpdatePass::initTestCase() {
    // Every test that uses FSim.Url() depends on this start succeeding.
    QVERIFY2(FSim.Start(DefaultSimData()), qPrintable(FSim.Error()));
}

void TestUpdatePass::noVehicles() {
    PassRun run(kNow);
    // Vehicles that never take part: no device, no reading, an undated reading.
    run.Prepare(PassRun::Fleet({PassRun::Vehicle(1, QStringLiteral("NO-GPS"), std::nullopt, {{ago(1), 10}}),
                                PassRun::Vehicle(2, QStringLiteral("NO-READING"), QStringLiteral("111"), {}),
                                PassRun::Vehicle(3, QStringLiteral("UNDATED"), QStringLiteral("111"),
                                                 {{ago(2), 10}, {std::nullopt, 20}})}),
                FSim.Url());
    // A journal that has not grown after Run shows that no vehicle reached the service.
    const int calls = int(FSim.Journal().size());
    QVERIFY(run.Run());
    const QStringList m = run.Messages();
    // Only the lines from the start message onward are checked, because the connection lines
    // before it do not depend on the fleet.
    QCOMPARE(m.mid(m.indexOf(QStringLiteral("Start Update Kilometri bord"))),
             (QStringList{QStringLiteral("Start Update Kilometri bord"),
                          QStringLiteral("0  autovehicole de actualizat "),
                          QStringLiteral("Final Update Kilometri bord")}));
    // With no vehicle to update, the gauge range stays 0 to 0.
    QCOMPARE(run.Window->gauge->MinValue(), 0);
    QCOMPARE(run.Window->gauge->MaxValue(), 0);
    QCOMPARE(FSim.Journal().size(), calls);
    QVERIFY(!run.Window->isVisible());
}

void TestUpdatePass::oneVehicle() {
    PassRun run(kNow);
    run.Prepare(PassRun::Fleet({PassRun::Vehicle(17, QStringLiteral("B-17-ABC"), QStringLiteral("111"),
                                                 {{ago(3), 1000}})}),
                FSim.Url());
    const int calls = int(FSim.Journal().size());
    QVERIFY(run.Run());
    // Shows the whole log of a plain pass: the query window runs from the last reading's time to
    // the clock, both cut to the minute, and the distance is logged with a comma and three
    // decimals.
    QCOMPARE(
        run.Messages(),
        (QStringList{
            QStringLiteral("Conectat la Oracle "),
            QStringLiteral("Conectat la firma : ACME/") + run.FleetFolder,
            QStringLiteral("Start Update Kilometri bord"), QStringLiteral("1  autovehicole de actualizat "),
            QStringLiteral("Interogare pentru autovehicol B-17-ABC DataStart : 02.03.2025 14:07 DataEnd : "
                           "05.03.2025 14:07"),
            QStringLiteral("KM returnati : 12,500"), QStringLiteral("Final Update Kilometri bord")}));
    // One call, no wait: the clock never moved.
    const QList<QJsonObject> journal = FSim.Journal().mid(calls);
    QCOMPARE(journal.size(), 1);
    QCOMPARE(journal[0].value(QStringLiteral("operation")).toString(), QStringLiteral("GetDistanceByIMEI"));
    // An unchanged clock shows that the pass waits only between calls and not after the last one.
    QCOMPARE(run.Clock.now(), kNow);
    const QList<Reading> r = run.Readings(17);
    QCOMPARE(r.size(), 2);
    // The question's time to the minute; year and month of the day it was stored.
    QCOMPARE(r[1].Date, QStringLiteral("2025-03-05 14:07:00"));
    // 1000 plus 12.5 gives 1012.5, stored as 1012.
    QCOMPARE(r[1].Km.toLongLong(), 1012);
    QCOMPARE(r[1].An.toInt(), 2025);
    QCOMPARE(r[1].Luna.toInt(), 3);
    // The new reading gets a higher key than the fixture's reading, so Readings lists it last.
    QVERIFY(r[1].Key > r[0].Key);
    // The gauge counts one step for the single vehicle that was asked.
    QCOMPARE(run.Window->gauge->Progress(), 1);
    QVERIFY(!run.Window->isVisible());
}

// Each IMEI gets a fixed distance from the simulator, and lastKm is the last reading's value,
// which may be empty.
void TestUpdatePass::newValue_data() {
    QTest::addColumn<QString>("imei");
    QTest::addColumn<QVariant>("lastKm");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<qint64>("stored");
    QTest::newRow("12.5 on 1000") << "111" << QVariant(1000) << "12,500" << qint64(1012);
    QTest::newRow("truncated, not rounded") << "222" << QVariant(1000) << "78,900" << qint64(1078);
    // 1000 plus -0.5 gives 999.5, which becomes 999.
    QTest::newRow("negative distance truncates toward zero")
        << "333" << QVariant(1000) << "-0,500" << qint64(999);
    // Shows that an answer of zero still adds a reading instead of being taken as no answer.
    QTest::newRow("zero distance still stored") << "555" << QVariant(1000) << "0,000" << qint64(1000);
    // An empty value is read as 0, so 0 plus 12.5 gives 12.
    QTest::newRow("empty last value counts as 0") << "111" << QVariant() << "12,500" << qint64(12);
}

void TestUpdatePass::newValue() {
    QFETCH(QString, imei);
    QFETCH(QVariant, lastKm);
    QFETCH(QString, logged);
    QFETCH(qint64, stored);
    PassRun run(kNow);
    // The reading is dated a day back and has no value unless the row sets one.
    TFleetReading last{ago(1), std::nullopt};
    if (lastKm.isValid())
        last.Km = lastKm.toLongLong();
    run.Prepare(PassRun::Fleet({PassRun::Vehicle(5, QStringLiteral("B-05-KM"), imei, {last})}), FSim.Url());
    QVERIFY(run.Run());
    QVERIFY(run.Messages().contains(QStringLiteral("KM returnati : ") + logged));
    const QList<Reading> r = run.Readings(5);
    QCOMPARE(r.size(), 2);
    QCOMPARE(r.last().Km.toLongLong(), stored);
}

// The pass refuses vehicles whose window would go past 30 days. The refused one is logged but
// never asked and gets no new reading.
void TestUpdatePass::thirtyDayRule() {
    PassRun run(kNow);
    // Measured from today's midnight: 3 February 00:00 is exactly 30 days before 5 March.
    run.Prepare(PassRun::Fleet({PassRun::Vehicle(1, QStringLiteral("EXACTLY-30"), QStringLiteral("111"),
                                                 {{QStringLiteral("2025-02-03 00:00:00"), 100}}),
                                PassRun::Vehicle(2, QStringLiteral("AN-HOUR-OLDER"), QStringLiteral("222"),
                                                 {{QStringLiteral("2025-02-02 23:00:00"), 200}})}),
                FSim.Url());
    const int calls = int(FSim.Journal().size());
    QVERIFY(run.Run());
    const QStringList m = run.Messages();
    QVERIFY(m.contains(
        QStringLiteral("Nu pot interoga un interval mai mare de 30 de zile. Vezi : AN-HOUR-OLDER")));
    QCOMPARE(count(m, QStringLiteral("Nu pot interoga")), 1);
    QCOMPARE(count(m, QStringLiteral("KM returnati : ")), 1);
    // Only the vehicle at exactly 30 days reached the service.
    QCOMPARE(FSim.Journal().size() - calls, 1);
    QCOMPARE(run.Readings(1).size(), 2);
    QCOMPARE(run.Readings(2).size(), 1);
}

void TestUpdatePass::lastReadingInTheFuture() {
    PassRun run(kNow);
    run.Prepare(PassRun::Fleet({PassRun::Vehicle(4, QStringLiteral("FUTURE"), QStringLiteral("444"),
                                                 {{QStringLiteral("2025-03-05 16:07:00"), 1000}})}),
                FSim.Url());
    const int calls = int(FSim.Journal().size());
    QVERIFY(run.Run());
    // value() on an index past the end yields an empty object, and the check below then fails with
    // the journal entry printed.
    const QJsonObject asked = FSim.Journal().value(calls);
    const QJsonObject params = asked.value(QStringLiteral("parameters")).toObject();
    // The pass sends the later last reading as the start even though it comes after the end. There
    // is no check for a backward interval.
    QVERIFY2(params.value(QStringLiteral("startDate"))
                 .toString()
                 .startsWith(QStringLiteral("2025-03-05T16:07:00")),
             qPrintable(QJsonDocument(asked).toJson()));
    // The end date sent to the service keeps the clock's milliseconds, while the log line shows
    // only the minute.
    QVERIFY(params.value(QStringLiteral("endDate"))
                .toString()
                .startsWith(QStringLiteral("2025-03-05T14:07:09.500")));
    QCOMPARE(params.value(QStringLiteral("imei")).toString(), QStringLiteral("444"));
    // 2 km/h over an interval of minus 1 h 59 min 50.5 s: 1000 - 3.997, truncated toward zero.
    QCOMPARE(run.Readings(4).last().Km.toLongLong(), 996);
}

// The third vehicle's unknown device makes the service fail. The pass logs one error and stops
// before vehicles 4 and 5.
void TestUpdatePass::serviceFaultEndsThePass() {
    PassRun run(kNow);
    run.Prepare(fiveVehicles(true), FSim.Url());
    const int calls = int(FSim.Journal().size());
    QVERIFY(run.Run());
    const QStringList m = run.Messages();
    QCOMPARE(count(m, QStringLiteral("KM returnati : ")), 2);
    QCOMPARE(count(m, QStringLiteral("Eroare server SOAP : ")), 1);
    QCOMPARE(count(m, QStringLiteral("Interogare pentru autovehicol ")), 3);
    // The error must be the second-to-last message, right before the final line, so nothing ran
    // after the fault.
    QVERIFY(m.indexOf(QRegularExpression(QStringLiteral("^Eroare server SOAP : .+"))) ==
            m.indexOf(QStringLiteral("Final Update Kilometri bord")) - 1);
    QCOMPARE(FSim.Journal().size() - calls, 3);
    // The five fixture readings plus the two stored before the fault.
    QCOMPARE(run.Readings().size(), 5 + 2);
    QVERIFY(!run.Window->isVisible());
}

void TestUpdatePass::stopDuringTheWait() {
    PassRun run(kNow);
    run.Prepare(fiveVehicles(false), FSim.Url());
    const int calls = int(FSim.Journal().size());
    QDateTime stoppedAt;
    // The clock calls this hook whenever the pass asks to sleep until a given time. The stop is
    // set on the first sleep after the second answer.
    run.Clock.OnWakeRequested = [&](const QDateTime&) {
        if (!stoppedAt.isValid() && count(run.Messages(), QStringLiteral("KM returnati : ")) == 2) {
            stoppedAt = run.Clock.now();
            run.Window->StopFortat = true;
        }
    };
    QVERIFY(run.Run());
    QVERIFY(stoppedAt.isValid());
    // The wait ended at once: not 32 seconds later.
    QVERIFY(run.Clock.now() <= stoppedAt.addSecs(1));
    // Only two vehicles were asked, so the stop flag ended the pass instead of sending the third
    // question.
    QCOMPARE(FSim.Journal().size() - calls, 2);
    QCOMPARE(run.Readings().size(), 5 + 2);
    QCOMPARE(run.Messages().last(), QStringLiteral("Final Update Kilometri bord"));
}

// While the question is out, the server moves the clock from 23:59:50 on a month's last day to
// 00:00:30 of the next month. Date keeps the minute of sending, while An and Luna come from the
// clock when the reading is stored, so the row gets the next month.
void TestUpdatePass::acrossMidnightAtMonthEnd() {
    const QDateTime before(QDate(2025, 3, 31), QTime(23, 59, 50));
    PassRun run(before);
    // The server moves the same ManualClock that the pass reads, so the move takes effect between
    // sending and storing.
    OneAnswerServer server(run.Clock, QDateTime(QDate(2025, 4, 1), QTime(0, 0, 30)));
    QVERIFY(server.listen(QHostAddress::LocalHost));
    run.Prepare(PassRun::Fleet({PassRun::Vehicle(9, QStringLiteral("B-09-NYE"), QStringLiteral("111"),
                                                 {{QStringLiteral("2025-03-30 08:00:00"), 500}})}),
                server.url());
    QVERIFY(run.Run());
    const Reading r = run.Readings(9).last();
    QCOMPARE(r.Date, QStringLiteral("2025-03-31 23:59:00"));
    QCOMPARE(r.An.toInt(), 2025);
    QCOMPARE(r.Luna.toInt(), 4);
}

void TestUpdatePass::insertRejected() {
    PassRun run(kNow);
    run.Prepare(fiveVehicles(false), FSim.Url());
    // The trigger aborts only vehicle 2's insert, so the first vehicle is stored and the second is
    // answered but not stored.
    run.Sql(QStringLiteral("CREATE TRIGGER no_more BEFORE INSERT ON NPARC0 WHEN NEW.CODNPARCAUT = 2 "
                           "BEGIN SELECT RAISE(ABORT, 'reading rejected'); END"));
    QVERIFY(run.Run());
    // The error left the pass after its final line; the window stays open with the log on screen.
    QVERIFY(run.Window->isVisible());
    // The log file stays held while the window is open, and it is written out only on close, as
    // the checks on the file show.
    QVERIFY(!run.Window->LogFile().Released());
    const QStringList m = run.Messages();
    QCOMPARE(m.last(), QStringLiteral("Final Update Kilometri bord"));
    QCOMPARE(count(m, QStringLiteral("KM returnati : ")), 2);
    QCOMPARE(run.Readings().size(), 5 + 1);
    // The file appears only after close, shown by this check together with the one after close().
    QVERIFY(!QFile::exists(run.Window->LogFileName()));
    run.Window->close();
    QVERIFY(QFile::exists(run.Window->LogFileName()));
    QCOMPARE(run.Messages().last(), QStringLiteral("Final Update Kilometri bord"));
}

// From 14:07:09.500, each of the four gaps waits 31.5 s to a whole second, then holds 0.5 s before
// the next call, for a total of 4 × 32 s. That ends at 14:09:17.500.
void TestUpdatePass::pacingBetweenStoredReadings() {
    PassRun run(kNow);
    run.Prepare(fiveVehicles(false), FSim.Url());
    QVERIFY(run.Run());
    QCOMPARE(run.Readings().size(), 10);
    // Four waits of 32 s between five stored readings, none after the last. The wait counts the
    // clock's second changes (31.5 s from 14:07:09.500); the hold makes each 32 s of elapsed time.
    QCOMPARE(run.Clock.now().time(), QTime(14, 9, 17, 500));
    QList<Reading> stored = run.Readings();
    // The first five rows are the fixture's readings, and the rest are the ones this pass stored.
    stored = stored.mid(5);
    QCOMPARE(stored.first().Date, QStringLiteral("2025-03-05 14:07:00"));
    QCOMPARE(stored.last().Date, QStringLiteral("2025-03-05 14:09:00"));
}

void TestUpdatePass::pacingAroundSkippedRows() {
    PassRun run(kNow);
    // With no move set, the server leaves the clock alone, so every change to it comes from the
    // pass's own waits.
    OneAnswerServer server(run.Clock);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // Forty days back is past the 30-day rule, so those rows are logged but skipped.
    const QString old = ago(40);
    // In key order: stored, skipped, stored, stored, skipped (the last row).
    run.Prepare(PassRun::Fleet(
                    {PassRun::Vehicle(1, QStringLiteral("R1-ASKED"), QStringLiteral("111"), {{ago(1), 10}}),
                     PassRun::Vehicle(2, QStringLiteral("R2-OLD"), QStringLiteral("111"), {{old, 20}}),
                     PassRun::Vehicle(3, QStringLiteral("R3-ASKED"), QStringLiteral("111"), {{ago(1), 30}}),
                     PassRun::Vehicle(4, QStringLiteral("R4-ASKED"), QStringLiteral("111"), {{ago(1), 40}}),
                     PassRun::Vehicle(5, QStringLiteral("R5-OLD"), QStringLiteral("111"), {{old, 50}})}),
                server.url());
    QVERIFY(run.Run());
    // Reads the written log file, so the order shown is the order the lines were logged.
    QStringList asked = LogMessages(run.Window->LogFileName());
    asked = asked.filter(QStringLiteral("Interogare pentru autovehicol "));
    QStringList order;
    for (const QString& m : asked)
        order << m.section(u' ', 3, 3);
    QCOMPARE(order,
             (QStringList{QStringLiteral("R1-ASKED"), QStringLiteral("R2-OLD"), QStringLiteral("R3-ASKED"),
                          QStringLiteral("R4-ASKED"), QStringLiteral("R5-OLD")}));
    QStringList stamps;
    for (const QString& line : StampedLines(run.Window->LogFileName()))
        if (line.contains(QStringLiteral("Interogare pentru autovehicol ")))
            stamps << stampOf(line);
    // A wait after a stored reading though the next row is skipped; none after a skipped row;
    // none after the last row.
    QCOMPARE(stamps,
             (QStringList{QStringLiteral("14:07:09"), QStringLiteral("14:07:41"), QStringLiteral("14:07:41"),
                          QStringLiteral("14:08:13"), QStringLiteral("14:08:45")}));
    // The last row was skipped, so there was no hold and the clock stops on the whole second.
    QCOMPARE(run.Clock.now().time(), QTime(14, 8, 45));
    // Each call begins 32 s of elapsed time after the previous one began.
    QCOMPARE(server.Asked, (QList<QDateTime>{kNow, kNow.addMSecs(32000), kNow.addMSecs(64000)}));
    QCOMPARE(run.Readings().size(), 5 + 3);
}

// Stops on the first wake at a half second. That is the hold after the first stored reading's
// wait, just before vehicle 2 would be asked.
void TestUpdatePass::stopDuringTheHold() {
    PassRun run(kNow);
    OneAnswerServer server(run.Clock);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    run.Prepare(fiveVehicles(false), server.url());
    // The waits wake on whole seconds; the hold's wake is the one at the half second.
    QDateTime stoppedAt;
    run.Clock.OnWakeRequested = [&](const QDateTime& when) {
        if (!stoppedAt.isValid() && when.time().msec() == 500) {
            stoppedAt = run.Clock.now();
            run.Window->StopFortat = true;
        }
    };
    QVERIFY(run.Run());
    QVERIFY(stoppedAt.isValid());
    // The vehicle in hand was not asked: the hold ended without a call.
    QCOMPARE(server.Asked.size(), 1);
    QCOMPARE(run.Readings().size(), 5 + 1);
    const QStringList m = run.Messages();
    // Vehicle 2's question line was never logged, so the hold comes before that line.
    QCOMPARE(count(m, QStringLiteral("Interogare pentru autovehicol ")), 1);
    QCOMPARE(m.last(), QStringLiteral("Final Update Kilometri bord"));
}

void TestUpdatePass::statementsAsSent() {
    PassRun run(kNow);
    // Part of the example: company ACME, vehicle 17, asked on 5 March 2025 at 14:07, 1000 + 78.9.
    run.Prepare(PassRun::Fleet({PassRun::Vehicle(17, QStringLiteral("B-17-ABC"), QStringLiteral("222"),
                                                 {{ago(3), 1000}})}),
                FSim.Url());
    // Installed after Prepare, so the fixture's own statements are not recorded.
    RecordingTrace trace;
    QVERIFY(run.Run());
    // The vehicle query picks each vehicle's last reading by date and keeps only vehicles with a
    // device code and a dated reading.
    const QStringList vehicleQuery{
        QStringLiteral("SELECT "),
        QStringLiteral("  P.CODNPARCAUT, "),
        QStringLiteral("  P0.KMBORD, "),
        QStringLiteral("  P0.DATABORD, "),
        QStringLiteral("  P.NRINREG, "),
        QStringLiteral("  P.CODEXTERN "),
        QStringLiteral("FROM "),
        QStringLiteral("  ACME.NPARCAUT P "),
        QStringLiteral("  LEFT JOIN "),
        QStringLiteral("  (SELECT "),
        QStringLiteral("     CODNPARCAUT, "),
        QStringLiteral("     MAX(KMBORD) KEEP (Dense_Rank LAST ORDER BY DATABORD) KMBORD, "),
        QStringLiteral("     MAX(DATABORD) KEEP (Dense_Rank LAST ORDER BY DATABORD) DATABORD  "),
        QStringLiteral("   FROM "),
        QStringLiteral("     ACME.NPARC0 "),
        QStringLiteral("   GROUP BY CODNPARCAUT "),
        QStringLiteral("  ) P0 ON P0.CODNPARCAUT = P.CODNPARCAUT "),
        QStringLiteral("WHERE "),
        QStringLiteral("  P.CODEXTERN IS NOT NULL "),
        QStringLiteral("  AND P0.DATABORD IS NOT NULL"),
    };
    // The query's lines as a text, each ended by CR LF; the insert's four lines ended by a lone CR.
    const QString insert =
        QStringLiteral("INSERT \rINTO \rACME. NPARC0(CODNPARC0, CODNPARCAUT, DATABORD, KMBORD, AN, LUNA) \r"
                       "VALUES(ACME.SEQ_NPARC0_CODNPARC0.NEXTVAL, 17,TO_DATE('05.03.2025 14:07', "
                       "'DD.MM.YYYY hh24:MI'), 1078,2025,3)");
    const QStringList sent = trace.Statements;
    // The query is found by its exact text, so any change to spacing or line ends in the sent SQL
    // fails this test.
    const qsizetype first = sent.indexOf(vehicleQuery.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    QVERIFY2(first >= 0, qPrintable(sent.join(QStringLiteral("\n----\n"))));
    // The insert and COMMIT must be the only statements after the query. 1000 plus 78.9 is stored
    // as 1078, with year and month taken from the question's time.
    QCOMPARE(sent.mid(first + 1), (QStringList{insert, QStringLiteral("COMMIT")}));
}

// The last reading is the one with the latest date. When dates tie, the larger value wins, the
// same rule as the query's KEEP clause.
void TestUpdatePass::lastReadingOfSeveral() {
    PassRun run(kNow);
    const QString sameDay = ago(2);
    run.Prepare(PassRun::Fleet({// Two readings share the latest date: the greater value is the last reading.
                                PassRun::Vehicle(1, QStringLiteral("SAME-DATE"), QStringLiteral("111"),
                                                 {{ago(9), 5000}, {sameDay, 1000}, {sameDay, 1200}}),
                                // The later reading is smaller: its value is the last one all the same.
                                PassRun::Vehicle(2, QStringLiteral("LATER-SMALLER"), QStringLiteral("111"),
                                                 {{ago(4), 9000}, {ago(1), 3000}, {ago(6), 9500}})}),
                FSim.Url());
    QVERIFY(run.Run());
    const QStringList m = run.Messages();
    // FormatDateTime builds the expected start from kNow minus two days, since ago() keeps the
    // clock's time of day.
    QVERIFY(m.contains(QStringLiteral("Interogare pentru autovehicol SAME-DATE DataStart : ") +
                       FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), kNow.addDays(-2)) +
                       QStringLiteral(" DataEnd : 05.03.2025 14:07")));
    QCOMPARE(run.Readings(1).last().Km.toLongLong(), 1200 + 12);
    // Vehicle 2's 9500 is newer by key but older by date, so 3000 is the base.
    QCOMPARE(run.Readings(2).last().Km.toLongLong(), 3000 + 12);
}

void TestUpdatePass::odometerBounds_data() {
    QTest::addColumn<QByteArray>("distance");
    QTest::addColumn<qint64>("stored");
    // The values the vehicle list reads back as 32-bit integers; beyond them nothing is stored.
    QTest::newRow("the largest value") << QByteArray("2147482647.9") << 2147483647LL;
    // 1000 plus -2147484648 gives -2147483648, the smallest 32-bit value.
    QTest::newRow("the smallest value") << QByteArray("-2147484648") << -2147483648LL;
}

void TestUpdatePass::odometerBounds() {
    QFETCH(QByteArray, distance);
    QFETCH(qint64, stored);
    PassRun run(kNow);
    // The answer is the row's distance, sent as given.
    OneAnswerServer server(run.Clock, {}, distance);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    run.Prepare(PassRun::Fleet({PassRun::Vehicle(8, QStringLiteral("B-08-MAX"), QStringLiteral("111"),
                                                 {{ago(1), 1000}})}),
                server.url());
    QVERIFY(run.Run());
    QCOMPARE(run.Readings(8).last().Km.toLongLong(), stored);
}

void TestUpdatePass::unreadableLastValue_data() {
    // Pasted straight into an UPDATE, so text values carry their own quotes.
    QTest::addColumn<QString>("kmBord"); // SQL value of vehicle 2's last reading
    QTest::addColumn<QString>("error");
    QTest::newRow("3,000,001,000 stored by an earlier version")
        << "3000001000"
        << "'3000001000' is not a valid integer value";
    QTest::newRow("below the smallest value") << "-2147483649"
                                              << "'-2147483649' is not a valid integer value";
    QTest::newRow("text typed by hand") << "'12O5'"
                                        << "'12O5' is not a valid integer value";
}

void TestUpdatePass::unreadableLastValue() {
    QFETCH(QString, kmBord);
    QFETCH(QString, error);
    PassRun run(kNow);
    run.Prepare(PassRun::Fleet(
                    {PassRun::Vehicle(1, QStringLiteral("B-01"), QStringLiteral("111"), {{ago(1), 1000}}),
                     PassRun::Vehicle(2, QStringLiteral("B-02"), QStringLiteral("222"), {{ago(1), 1000}}),
                     PassRun::Vehicle(3, QStringLiteral("B-03"), QStringLiteral("555"), {{ago(1), 3000}})}),
                FSim.Url());
    // Writes a value into vehicle 2's only reading that the pass cannot read as a 32-bit integer.
    run.Sql(QStringLiteral("UPDATE NPARC0 SET KMBORD = %1 WHERE CODNPARCAUT = 2").arg(kmBord));
    const qsizetype calls = FSim.Journal().size();
    QVERIFY(run.Run());
    const QStringList m = run.Messages();
    // That vehicle's error, right after its question line; no call for it, the pass goes on.
    const qsizetype at = m.indexOf(QStringLiteral("Eroare citire KmBord pentru B-02 : ") + error);
    QVERIFY2(at > 0, qPrintable(m.join(u'\n')));
    QVERIFY(m.at(at - 1).startsWith(QStringLiteral("Interogare pentru autovehicol B-02 ")));
    QVERIFY(m.at(at + 1).startsWith(QStringLiteral("Interogare pentru autovehicol B-03 ")));
    QStringList asked;
    // Takes the text between the first <imei> tag and the next '<' in each request sent during
    // this run.
    for (const QJsonObject& call : FSim.Journal().mid(calls))
        asked << call.value(QStringLiteral("body"))
                     .toString()
                     .section(QStringLiteral("<imei>"), 1)
                     .section(u'<', 0, 0);
    // Vehicle 2 was never asked, and the pass went on to vehicle 3.
    QCOMPARE(asked, (QStringList{QStringLiteral("111"), QStringLiteral("555")}));
    QCOMPARE(run.Readings(1).size(), 2);
    QCOMPARE(run.Readings(2).size(), 1);
    QCOMPARE(run.Readings(3).size(), 2);
    // The unreadable vehicle counts as refused, but the pass still counts as completed and closes
    // its window.
    QCOMPARE(run.Window->Outcome().Refused, 1);
    QVERIFY(run.Window->Outcome().Completed());
    QVERIFY(!run.Window->isVisible());
}

ODOLINK_TEST_MAIN(TestUpdatePass)
#include "tst_updatepass.moc"
