// A configuration without the optional run keys (or with them empty or switched off) must give the
// same run as before those keys existed: the same log bytes, the same requests, the same rows.
// The expected values below were taken from a run of the program before the keys were added (the
// request digests once calls were held 32 s apart from their starts).
#include "AppTestMain.h"
#include "PassRun.h"
#include "RunEnd.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

const QDateTime kNow(QDate(2025, 3, 5), QTime(14, 7, 9, 500));

QString ago(int days) {
    return PassRun::DateText(kNow.addDays(-days));
}

// Stored, skipped by the 30-day rule, a negative distance (stored), an unknown device (the fault
// ends the pass), and one vehicle never asked.
TFleetDescription mixedFleet() {
    TFleetDescription d;
    d.Company = QStringLiteral("ACME");
    d.Vehicles << PassRun::Vehicle(1, QStringLiteral("B-01-ABC"), QStringLiteral("111"), {{ago(2), 1000}})
               << PassRun::Vehicle(2, QStringLiteral("B-02-OLD"), QStringLiteral("222"), {{ago(40), 2000}})
               << PassRun::Vehicle(3, QStringLiteral("B-03-NEG"), QStringLiteral("333"), {{ago(1), 3000}})
               << PassRun::Vehicle(4, QStringLiteral("B-04-UNK"), QStringLiteral("999"), {{ago(1), 4000}})
               << PassRun::Vehicle(5, QStringLiteral("B-05-ABC"), QStringLiteral("555"), {{ago(1), 5000}});
    return d;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The request bodies a run sent, one digest each: the envelopes are long, any changed byte shows.
QStringList bodyDigests(const QList<QJsonObject>& journal) {
    QStringList out;
    for (const QJsonObject& o : journal)
        out << QString::fromLatin1(
            QCryptographicHash::hash(o.value(QStringLiteral("body")).toString().toUtf8(),
                                     QCryptographicHash::Sha256)
                .toHex()
                .left(16));
    return out;
}

} // namespace

class TestDefaultRun final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(FSim.Start(DefaultSimData()), qPrintable(FSim.Error())); }
    void sameRunAsBefore_data();
    void sameRunAsBefore();

private:
    SimProcess FSim;
};

void TestDefaultRun::sameRunAsBefore_data() {
    QTest::addColumn<QStringList>("extraIni");
    QTest::newRow("no optional keys") << QStringList();
    QTest::newRow("optional keys empty") << QStringList{
        "MaxKmPerDay=", "ContinueOnServiceFault=", "OldestReadingFirst=", "ExitCodeOnError=", "SummaryFile="};
    QTest::newRow("switches at 0") << QStringList{"ContinueOnServiceFault=0", "OldestReadingFirst=0",
                                                  "ExitCodeOnError=0"};
}

void TestDefaultRun::sameRunAsBefore() {
    QFETCH(QStringList, extraIni);
    PassRun run(kNow);
    run.Prepare(mixedFleet(), FSim.Url(), extraIni);
    const qsizetype calls = FSim.Journal().size();
    QVERIFY(run.Run());
    QVERIFY(!run.Window->isVisible());

    QByteArray log = fileBytes(run.Window->LogFileName());
    log.replace(run.FleetFolder.toUtf8(), "<fleet>");
    QCOMPARE(log,
             QByteArray("[14:07:09] Conectat la Oracle \r\n"
                        "[14:07:09] Conectat la firma : ACME/<fleet>\r\n"
                        "[14:07:09] Start Update Kilometri bord\r\n"
                        "[14:07:09] 5  autovehicole de actualizat \r\n"
                        "[14:07:09] Interogare pentru autovehicol B-01-ABC DataStart : 03.03.2025 14:07 "
                        "DataEnd : 05.03.2025 14:07\r\n"
                        "[14:07:09] KM returnati : 12,500\r\n"
                        "[14:07:41] Interogare pentru autovehicol B-02-OLD DataStart : 24.01.2025 14:07 "
                        "DataEnd : 05.03.2025 14:07\r\n"
                        "[14:07:41] Nu pot interoga un interval mai mare de 30 de zile. Vezi : B-02-OLD\r\n"
                        "[14:07:41] Interogare pentru autovehicol B-03-NEG DataStart : 04.03.2025 14:07 "
                        "DataEnd : 05.03.2025 14:07\r\n"
                        "[14:07:41] KM returnati : -0,500\r\n"
                        "[14:08:13] Interogare pentru autovehicol B-04-UNK DataStart : 04.03.2025 14:07 "
                        "DataEnd : 05.03.2025 14:08\r\n"
                        "[14:08:13] Eroare server SOAP : Unknown device IMEI '999'.\r\n"
                        "[14:08:13] Final Update Kilometri bord\r\n"));

    const QList<QJsonObject> journal = FSim.Journal().mid(calls);
    QCOMPARE(bodyDigests(journal), (QStringList{"8dbbc1805b62f3e5", "450fafb090d9626e", "da38eb54bb31a8fe"}));
    for (const QJsonObject& o : journal)
        QCOMPARE(o.value(QStringLiteral("contentType")).toString(),
                 QStringLiteral("application/soap+xml; charset=utf-8;"
                                "action=\"http://tempuri.org/ITrackGPS/GetDistanceByIMEI\""));

    QStringList rows;
    for (const Reading& r : run.Readings())
        rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                    .arg(r.Key)
                    .arg(r.Vehicle)
                    .arg(r.Date, r.Km.toString(), r.An.toString(), r.Luna.toString());
    QCOMPARE(rows, (QStringList{"1 1 2025-03-03 14:07:09 1000 2025 3", "2 2 2025-01-24 14:07:09 2000 2025 1",
                                "3 3 2025-03-04 14:07:09 3000 2025 3", "4 4 2025-03-04 14:07:09 4000 2025 3",
                                "5 5 2025-03-04 14:07:09 5000 2025 3", "6 1 2025-03-05 14:07:00 1012 2025 3",
                                "7 3 2025-03-05 14:07:00 2999 2025 3"}));

    // The service error ended the pass, and still the exit code is 0; no file besides the log.
    QString err;
    QTextStream errStream(&err);
    QCOMPARE(FinishRun(*run.Window, run.Clock.now(), errStream), 0);
    QCOMPARE(QDir(run.Dir.path()).entryList(QDir::Files),
             (QStringList{QStringLiteral("Odolink.ini"), QFileInfo(run.Window->LogFileName()).fileName()}));
}

ODOLINK_TEST_MAIN_ZONED(TestDefaultRun, "Europe/Bucharest")
#include "tst_defaultrun.moc"
