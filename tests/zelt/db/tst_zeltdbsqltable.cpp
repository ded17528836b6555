/*
 * Exercises TZeltDBSQLTable and TZeltDBStoredProc against an embedded SQLite database that
 * BuildFleetDatabase writes into a temporary directory for each test. A Fleet object builds that
 * database, connects a TZeltSQLConnection to it with the company as admin, and installs the
 * connection as DefaultSQLConnection until the Fleet is destroyed. Most tests open a query on that
 * connection, walk it with First, Eof and Next, and compare field values as text.
 * CheckVehicleQuery runs the job's vehicle query under each line break, with and without an index.
 * The trace tests switch global trace state through TraceOn, whose destructor restores it so later
 * tests see the defaults.
 */
#include "FleetDB.h"
#include "ManualClock.h"
#include "ZeltDBError.h"
#include "ZeltDBOwner.h"
#include "ZeltDBSQLTable.h"
#include "ZeltDBStoredProc.h"
#include "ZeltSQLConnection.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <time.h>

namespace {

// The job's vehicle query, line for line (leading and trailing blanks included).
const QStringList VehicleQueryLines = {
    "SELECT ",
    "  P.CODNPARCAUT, ",
    "  P0.KMBORD, ",
    "  P0.DATABORD, ",
    "  P.NRINREG, ",
    "  P.CODEXTERN ",
    "FROM ",
    "  <OWNER>.NPARCAUT P ",
    "  LEFT JOIN ",
    "  (SELECT ",
    "     CODNPARCAUT, ",
    "     MAX(KMBORD) KEEP (Dense_Rank LAST ORDER BY DATABORD) KMBORD, ",
    "     MAX(DATABORD) KEEP (Dense_Rank LAST ORDER BY DATABORD) DATABORD  ",
    "   FROM ",
    "     <OWNER>.NPARC0 ",
    "   GROUP BY CODNPARCAUT ",
    "  ) P0 ON P0.CODNPARCAUT = P.CODNPARCAUT ",
    "WHERE ",
    "  P.CODEXTERN IS NOT NULL ",
    "  AND P0.DATABORD IS NOT NULL",
};

// NrInreg is filled from the key, so key 17 gives "B-17-ODO" as in the expected rows; the Imei
// appears in the expected rows' CODEXTERN column.
TFleetVehicle Vehicle(qint64 key, std::optional<QString> imei, QList<TFleetReading> readings) {
    TFleetVehicle v;
    v.Key = key;
    v.NrInreg = QStringLiteral("B-%1-ODO").arg(key);
    v.Imei = std::move(imei);
    v.Readings = std::move(readings);
    return v;
}

// Either part may be nullopt, and the tests show that such a part reads back as NULL.
TFleetReading Reading(std::optional<QString> date, std::optional<qint64> km) {
    return {std::move(date), km};
}

// An embedded database with one company schema, and a connection to it.
struct Fleet {
    // Dir is declared before Conn, so the directory is destroyed after the connection that uses
    // it.
    QTemporaryDir Dir;
    TZeltSQLConnection Conn;

    explicit Fleet(QList<TFleetVehicle> vehicles, const QString& company = QStringLiteral("ACME")) {
        TFleetDescription d;
        d.Company = company;
        d.Vehicles = std::move(vehicles);
        // This writes the schema files into the directory, and a company's schema is later found
        // there as, for example, ACME.sqlite.
        BuildFleetDatabase(Dir.path(), d);
        Conn.SetParams({QStringLiteral("DriverID=SQLite")});
        Conn.SetParam(QStringLiteral("DataBase"), Dir.path());
        Conn.SetConnected(true);
        // The admin name is what <OWNER> expands to, so the default fleet's queries read ACME
        // tables.
        Conn.SetAdmin(company);
        // This is a global pointer, and the destructor clears it so that no later test sees a
        // destroyed connection.
        DefaultSQLConnection = &Conn;
    }
    ~Fleet() { DefaultSQLConnection = nullptr; }
};

// Rows as "key|km|date|nrinreg|imei", sorted: the query has no defined order.
QStringList Rows(TZeltDBSQLTable& q) {
    // The field names here are in mixed case against upper-case columns, and a NULL value becomes
    // empty text, as in "25||...".
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next())
        rows << QStringList{q.FieldByName("CodNParcAut").AsString(), q.FieldByName("KmBord").AsString(),
                            q.FieldByName("DataBord").AsString(), q.FieldByName("NrInreg").AsString(),
                            q.FieldByName("CodExtern").AsString()}
                    .join(u'|');
    rows.sort();
    return rows;
}

QString JoinLines(const QString& separator) {
    return VehicleQueryLines.join(separator);
}

// The vehicle query on every line break the job may use, with the builder's index (the engine seeks
// per vehicle) and without it (it aggregates a scan).
void CheckVehicleQuery(Fleet& fleet, const QStringList& expected) {
    // The indexed pass must come first, because dropping the index is permanent for this fleet, so
    // the second pass runs on a scan.
    for (const bool indexed : {true, false}) {
        if (!indexed)
            fleet.Conn.ExecuteDirect("DROP INDEX ACME.NPARC0_VEHICLE_DATE");
        // The same lines joined by CRLF, by CR alone and by LF alone must all run and give the
        // same rows.
        for (const QString separator : {"\r\n", "\r", "\n"}) {
            TZeltDBSQLTable q;
            q.SetConnection(&fleet.Conn);
            q.SetSQLText(JoinLines(separator));
            q.Open();
            QCOMPARE(q.RecordCount(), int(expected.size()));
            QCOMPARE(Rows(q), expected);
        }
    }
}

// A statement run on a schema file by another SQLite program.
bool RunOutside(const QString& file, const QString& statement) {
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "outside");
        db.setDatabaseName(file);
        ok = db.open() && QSqlQuery(db).exec(statement);
        // The inner block ends db's lifetime before removeDatabase, which Qt requires for a named
        // connection; ok is false if the file does not open or the statement fails.
        db.close();
    }
    QSqlDatabase::removeDatabase("outside");
    return ok;
}

// Keeps every trace line in Lines, with tracing on and never paused, so no line is held back.
class RecordingDebugWindow final : public IZeltDebugWindow {
public:
    QStringList Lines;
    void AddLine(const QString& line) override { Lines << line; }
    bool TraceSQL() const override { return true; }
    bool Paused() const override { return false; }
};

// All trace switches on, for the lifetime of the object.
struct TraceOn {
    RecordingDebugWindow Window;
    // The manual clock does not advance by itself, so each traced statement reports an elapsed
    // time of zero, as the expected "TIME=00:00:000 " lines show.
    ManualClock Clock{QDateTime(QDate(2025, 3, 5), QTime(14, 7))};
    TraceOn() {
        SQLTraceEnabled = DebugWindowEnabled = true;
        DebugWindow = &Window;
        SetSQLTraceClock(&Clock);
    }
    ~TraceOn() {
        SQLTraceEnabled = DebugWindowEnabled = false;
        DebugWindow = nullptr;
        // Resetting SQLStartTime to zero lets traceSilentByDefault assert 0 whichever test ran
        // before it.
        SQLStartTime = 0;
        SetSQLTraceClock(nullptr);
    }
};

// Returns the message of an EZeltDBError thrown by fn, or "<no error>" when fn returns normally;
// other exception types pass through to the test.
template <typename Fn> QString ErrorOf(Fn fn) {
    try {
        fn();
    } catch (const EZeltDBError& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// Keys 1 to 3, each with one dated reading on 2025-03-01, with km 10, 20 and 30.
QList<TFleetVehicle> ThreeVehicles() {
    return {Vehicle(1, "I1", {Reading("2025-03-01 10:00:00", 10)}),
            Vehicle(2, "I2", {Reading("2025-03-01 11:00:00", 20)}),
            Vehicle(3, "I3", {Reading("2025-03-01 12:00:00", 30)})};
}

// Opened the way the job opens its queries: created without an owner, on the connection.
std::unique_ptr<TZeltDBSQLTable> Opened(Fleet& fleet, const QString& sql) {
    // The caller owns the dataset through the returned pointer, and since Open throws on failure,
    // a dataset that is returned is open.
    auto q = std::make_unique<TZeltDBSQLTable>();
    q->SetConnection(&fleet.Conn);
    q->SetSQLText(sql);
    q->Open();
    return q;
}

} // namespace

class TestZeltDBSQLTable final : public QObject {
    Q_OBJECT

private slots:
    void vehicleQuery_data() {
        QTest::addColumn<QList<TFleetVehicle>>("vehicles");
        QTest::addColumn<QStringList>("expected");
        const QString d1 = "2025-03-01 10:00:00", d2 = "2025-03-02 08:30:00";

        // The two readings dated d1 share the latest date, so the KEEP clause keeps both and MAX
        // picks 1200; the February reading is older and is ignored.
        QTest::newRow("two readings on the latest date: the larger value")
            << QList{Vehicle(17, "IMEI17",
                             {Reading(d1, 1000), Reading(d1, 1200), Reading("2025-02-01", 1500)})}
            << QStringList{"17|1200|2025-03-01 10:00:00|B-17-ODO|IMEI17"};
        // KEEP ranks by date, not by value, so 4000 on d2 beats 5000 on d1.
        QTest::newRow("a later reading with a smaller value wins")
            << QList{Vehicle(18, "IMEI18", {Reading(d1, 5000), Reading(d2, 4000)})}
            << QStringList{"18|4000|2025-03-02 08:30:00|B-18-ODO|IMEI18"};
        QTest::newRow("vehicle without CODEXTERN is left out")
            << QList{Vehicle(19, std::nullopt, {Reading(d1, 10)}), Vehicle(20, "IMEI20", {Reading(d1, 20)})}
            << QStringList{"20|20|2025-03-01 10:00:00|B-20-ODO|IMEI20"};
        // In ascending order the NULL date sorts last, so the aggregated date is NULL and the
        // WHERE clause drops vehicle 21, while vehicle 22 is unaffected.
        QTest::newRow("one undated reading leaves the vehicle out")
            << QList{Vehicle(21, "IMEI21", {Reading(d1, 100), Reading(std::nullopt, 50), Reading(d2, 200)}),
                     Vehicle(22, "IMEI22", {Reading(d2, 7)})}
            << QStringList{"22|7|2025-03-02 08:30:00|B-22-ODO|IMEI22"};
        // The LEFT JOIN finds no NPARC0 row, so P0.DATABORD is NULL and the row is filtered out.
        QTest::newRow("vehicle without readings is left out")
            << QList{Vehicle(23, "IMEI23", {}), Vehicle(24, "IMEI24", {Reading(d1, 1)})}
            << QStringList{"24|1|2025-03-01 10:00:00|B-24-ODO|IMEI24"};
        // The latest date's only reading has no km, so the date is kept and the km column reads as
        // empty text.
        QTest::newRow("latest reading without a value reads as empty")
            << QList{Vehicle(25, "IMEI25", {Reading(d1, 900), Reading(d2, std::nullopt)})}
            << QStringList{"25||2025-03-02 08:30:00|B-25-ODO|IMEI25"};
        QTest::newRow("no tracked vehicle")
            << QList{Vehicle(26, std::nullopt, {Reading(d1, 1)})} << QStringList{};
    }

    void vehicleQuery() {
        QFETCH(QList<TFleetVehicle>, vehicles);
        QFETCH(QStringList, expected);
        Fleet fleet(vehicles);
        CheckVehicleQuery(fleet, expected);
    }

    // Texts left empty by another SQLite program read as Oracle's NULL; the builder stores NULL.
    void emptyTextsReadAsNull_data() {
        QTest::addColumn<QList<TFleetVehicle>>("vehicles");
        QTest::addColumn<QString>("outside"); // run on the schema file by another program
        QTest::addColumn<QStringList>("expected");
        const QString d1 = "2025-03-01 10:00:00", d2 = "2025-03-02 08:30:00";
        // The outside program stores an empty string where the builder stored an IMEI, and
        // CODEXTERN IS NOT NULL must filter it like NULL.
        QTest::newRow("CODEXTERN '' is not tracked")
            << QList{Vehicle(30, "IMEI30", {Reading(d1, 10)}), Vehicle(31, "IMEI31", {Reading(d1, 20)})}
            << "UPDATE NPARCAUT SET CODEXTERN = '' WHERE CODNPARCAUT = 30"
            << QStringList{"31|20|2025-03-01 10:00:00|B-31-ODO|IMEI31"};
        // The empty outside column skips RunOutside, and the builder itself stores the empty IMEI
        // as NULL.
        QTest::newRow("an empty IMEI given to the builder is not tracked")
            << QList{Vehicle(32, "", {Reading(d1, 10)}), Vehicle(33, "IMEI33", {Reading(d1, 20)})} << ""
            << QStringList{"33|20|2025-03-01 10:00:00|B-33-ODO|IMEI33"};
        QTest::newRow("a reading dated '' leaves the vehicle out")
            << QList{Vehicle(34, "IMEI34", {Reading(d1, 10), Reading(d2, 20)}),
                     Vehicle(35, "IMEI35", {Reading(d1, 30)})}
            << "UPDATE NPARC0 SET DATABORD = '' WHERE CODNPARCAUT = 34 AND KMBORD = 10"
            << QStringList{"35|30|2025-03-01 10:00:00|B-35-ODO|IMEI35"};
        // Of the two d2 readings, 800 becomes '' and reads as NULL, which MAX skips, leaving 700;
        // the 900 reading is on the older d1.
        QTest::newRow("a value '' on the latest date is no value")
            << QList{Vehicle(36, "IMEI36", {Reading(d2, 700), Reading(d2, 800), Reading(d1, 900)})}
            << "UPDATE NPARC0 SET KMBORD = '' WHERE KMBORD = 800"
            << QStringList{"36|700|2025-03-02 08:30:00|B-36-ODO|IMEI36"};
    }

    void emptyTextsReadAsNull() {
        QFETCH(QList<TFleetVehicle>, vehicles);
        QFETCH(QString, outside);
        QFETCH(QStringList, expected);
        Fleet fleet(vehicles);
        if (!outside.isEmpty())
            QVERIFY(RunOutside(fleet.Dir.filePath("ACME.sqlite"), outside));
        CheckVehicleQuery(fleet, expected);
        // Nothing the builder stored, nor a result the engine hands over, is an empty text.
        auto q = Opened(fleet, "SELECT CODEXTERN FROM ACME.NPARCAUT WHERE LENGTH(CODEXTERN) = 0");
        // SQLite still matches the row set to '' from outside, so one row is expected only in that
        // case, while the builder's empty IMEI was stored as NULL and matches nothing.
        QCOMPARE(q->RecordCount(), outside.contains("CODEXTERN = ''") ? 1 : 0);
        for (q->First(); !q->Eof(); q->Next())
            QVERIFY(q->FieldByName("CodExtern").IsNull());
    }

    // A stored date-time is handed over with its fields, as the Oracle driver hands over a DATE, also
    // when the local clock never shows it (the hour skipped when daylight saving begins).
    void storedDateTimes_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected"); // date and time fields; or the error
        QTest::addColumn<bool>("instant");     // a valid instant of the local clock
        QTest::newRow("date and time") << "2025-03-05 14:07:09"
                                       << "2025-03-05 14:07:09" << true;
        QTest::newRow("to the minute") << "2025-03-05 14:07"
                                       << "2025-03-05 14:07:00" << true;
        QTest::newRow("date only") << "2025-03-05"
                                   << "2025-03-05 00:00:00" << true;
        QTest::newRow("with a T") << "2025-03-05T14:07:09"
                                  << "2025-03-05 14:07:09" << true;
        // In the Europe/Bucharest zone this hour does not exist on that day, so the QDateTime is
        // invalid but keeps the stored fields.
        QTest::newRow("first minute of the skipped hour") << "2025-03-30 03:00:00"
                                                          << "2025-03-30 03:00:00" << false;
        QTest::newRow("inside the skipped hour") << "2025-03-30 03:30:00"
                                                 << "2025-03-30 03:30:00" << false;
        QTest::newRow("right after it") << "2025-03-30 04:00:00"
                                        << "2025-03-30 04:00:00" << true;
        QTest::newRow("the repeated hour") << "2025-10-26 03:30:00"
                                           << "2025-10-26 03:30:00" << true;
        // February 30 cannot be built, so AsDateTime throws and the message is compared instead of
        // fields; instant is not checked on such rows.
        QTest::newRow("not a date") << "2025-02-30 10:00:00"
                                    << "'2025-02-30 10:00:00' is not a valid date and time" << false;
        QTest::newRow("no date at all") << "soon"
                                        << "'soon' is not a valid date and time" << false;
    }

    void storedDateTimes() {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(bool, instant);
        // The zone is saved here and restored by RestoreZone's destructor, which also runs when a
        // failed QCOMPARE returns early.
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Europe/Bucharest");
        // tzset makes the C library read TZ again, and without it local-time conversions would
        // keep the old zone.
        tzset();
        struct RestoreZone {
            QByteArray Zone;
            ~RestoreZone() {
                qputenv("TZ", Zone);
                tzset();
            }
        } restore{zone};
        Fleet fleet({Vehicle(40, "IMEI40", {Reading("2025-03-01 10:00:00", 10)})});
        QVERIFY(
            RunOutside(fleet.Dir.filePath("ACME.sqlite"), "UPDATE NPARC0 SET DATABORD = '" + stored + "'"));
        auto q = Opened(fleet, "SELECT DATABORD FROM ACME.NPARC0");
        QString got;
        try {
            const QDateTime t = q->FieldByName("DataBord").AsDateTime();
            // The text is built before the validity checks, so an invalid instant still yields
            // fields to compare.
            got = t.date().toString(Qt::ISODate) + " " + t.time().toString("HH:mm:ss");
            QCOMPARE(t.isValid(), instant);
            QCOMPARE(t.timeSpec(), Qt::LocalTime);
        } catch (const EZeltError& e) {
            got = e.Message();
        }
        QCOMPARE(got, expected);
    }

    void emptyValueReadsAsZero() {
        Fleet fleet({Vehicle(25, "IMEI25", {Reading("2025-03-02 08:30:00", std::nullopt)})});
        TZeltDBSQLTable q;
        q.SetConnection(&fleet.Conn);
        q.SetSQLLines(VehicleQueryLines);
        q.Open();
        QVERIFY(q.FieldByName("KMBORD").IsNull());
        // A NULL value read as an integer gives 0 instead of throwing.
        QCOMPARE(q.FieldByName("KmBord").AsInteger(), 0);
        QCOMPARE(q.FieldByName("DataBord").AsDateTime(), QDateTime(QDate(2025, 3, 2), QTime(8, 30)));
        QCOMPARE(q.FieldByName("DataBord").AsDateTime().timeSpec(), Qt::LocalTime);
    }

    void ownerMacroInAnyCase_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expanded");
        QTest::newRow("upper") << "SELECT COUNT(*) FROM <OWNER>.TMP_NARTOBJ"
                               << "SELECT COUNT(*) FROM ACME.TMP_NARTOBJ";
        QTest::newRow("lower") << "SELECT COUNT(*) FROM <owner>.TMP_NARTOBJ"
                               << "SELECT COUNT(*) FROM ACME.TMP_NARTOBJ";
        QTest::newRow("mixed, every occurrence")
            << "SELECT COUNT(*) FROM <Owner>.NPARCAUT P, <oWnEr>.TMP_NARTOBJ T"
            << "SELECT COUNT(*) FROM ACME.NPARCAUT P, ACME.TMP_NARTOBJ T";
        // Only <OWNER> is replaced, and <admin> inside the string literal stays as written.
        QTest::newRow("other macros left alone") << "SELECT '<admin>' FROM <owner>.TMP_NARTOBJ"
                                                 << "SELECT '<admin>' FROM ACME.TMP_NARTOBJ";
    }

    void ownerMacroInAnyCase() {
        QFETCH(QString, sql);
        QFETCH(QString, expanded);
        Fleet fleet({});
        auto q = Opened(fleet, sql);
        QVERIFY(q->Active());
        // After Open, SQLText returns the expanded text rather than the text that was set.
        QCOMPARE(q->SQLText(), expanded);
    }

    void reopenKeepsTheFirstOwner() {
        Fleet fleet({});
        TZeltDBSQLTable q;
        q.SetConnection(&fleet.Conn);
        q.SetSQLText("SELECT COUNT(*) FROM <OWNER>.TMP_NARTOBJ");
        q.Open();
        q.Close();
        fleet.Conn.SetAdmin("OTHER");
        // The first Open replaced the text with the expanded one, so this Open finds no macro and
        // the new admin "OTHER" has no effect.
        q.Open();
        QCOMPARE(q.SQLText(), QString("SELECT COUNT(*) FROM ACME.TMP_NARTOBJ"));
    }

    void emptyOwnerIsRejectedByTheServer() {
        Fleet fleet({});
        // An empty admin expands <OWNER> to nothing, which leaves ".NPARCAUT", a text that SQLite
        // rejects as a syntax error.
        fleet.Conn.SetAdmin("");
        TZeltDBSQLTable q;
        q.SetConnection(&fleet.Conn);
        q.SetSQLText("SELECT * FROM <OWNER>.NPARCAUT");
        const QString error = ErrorOf([&] { q.Open(); });
        // The expanded text is kept even though the open failed.
        QCOMPARE(q.SQLText(), QString("SELECT * FROM .NPARCAUT"));
        QVERIFY2(error.contains("syntax error"), qPrintable(error));
        QVERIFY(!q.Active());
    }

    void failingOpenLeavesItClosed_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing table") << "SELECT * FROM ACME.NOSUCH"
                                       << "no such table: ACME.NOSUCH";
        QTest::newRow("missing schema") << "SELECT * FROM BETA.NPARCAUT"
                                        << "no such table: BETA.NPARCAUT";
        QTest::newRow("malformed") << "SELECT FROM"
                                   << "syntax error";
    }

    void failingOpenLeavesItClosed() {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        Fleet fleet(ThreeVehicles());
        TZeltDBSQLTable q;
        q.SetConnection(&fleet.Conn);
        q.SetSQLText(sql);
        const QString error = ErrorOf([&] { q.Open(); });
        QVERIFY2(error.contains(expected), qPrintable(error));
        // After a failure the dataset is closed and reads as empty, and the same object then opens
        // again with new text and gets all three vehicles.
        QVERIFY(!q.Active());
        QCOMPARE(q.RecordCount(), 0);
        QVERIFY(q.Eof());
        q.SetSQLText("SELECT * FROM ACME.NPARCAUT");
        q.Open();
        QCOMPARE(q.RecordCount(), 3);
    }

    void openWithoutConnection() {
        TZeltDBSQLTable q;
        q.SetSQLText("SELECT 1");
        // No connection was set and no Fleet exists, so Open fails with a message about the
        // missing connection.
        QVERIFY(ErrorOf([&] { q.Open(); }).contains("no connection"));
        TZeltSQLConnection closed;
        q.SetConnection(&closed);
        // A connection that was never connected gives its own message.
        QCOMPARE(ErrorOf([&] { q.Open(); }), QString("Connection is not open"));
        QVERIFY(!q.Active());
    }

    void walkingTheRows() {
        Fleet fleet(ThreeVehicles());
        auto q = Opened(fleet, "SELECT CODNPARCAUT FROM ACME.NPARCAUT ORDER BY 1");
        QCOMPARE(q->RecordCount(), 3);
        QStringList seen;
        QList<int> positions;
        for (q->First(); !q->Eof(); q->Next()) {
            positions << q->RecNo();
            seen << q->FieldByName("codnparcaut").AsString();
        }
        QCOMPARE(positions, (QList<int>{1, 2, 3}));
        QCOMPARE(seen, (QStringList{"1", "2", "3"}));
        // RecNo counts from 1, and the loop ends on Eof without moving past row 3.
        QCOMPARE(q->RecNo(), 3);        // the cursor stays on the last row
        fleet.Conn.SetConnected(false); // the rows are on the client
        q->First();
        QCOMPARE(q->FieldByName("CODNPARCAUT").AsInteger(), 1);
    }

    void emptyResult() {
        Fleet fleet(ThreeVehicles());
        auto q = Opened(fleet, "SELECT * FROM ACME.NPARCAUT WHERE 1 = 0");
        QVERIFY(q->Active());
        QCOMPARE(q->RecordCount(), 0);
        QVERIFY(q->Eof());
        // An empty result has RecNo 0, and FieldByName on it returns a field that reads as NULL
        // instead of throwing.
        QCOMPARE(q->RecNo(), 0);
        QVERIFY(q->FieldByName("NrInreg").IsNull());
    }

    void fieldByName() {
        Fleet fleet(ThreeVehicles());
        auto q = Opened(
            fleet,
            "SELECT P.CODNPARCAUT, R.DATABORD, R.KMBORD, '12,5' AS TXT, 2.5 AS REAL FROM ACME.NPARCAUT P "
            "JOIN ACME.NPARC0 R ON R.CODNPARCAUT = P.CODNPARCAUT ORDER BY 1");
        // FieldName reports the column name as the engine returns it, in capitals, not as it was
        // asked for.
        QCOMPARE(q->FieldByName("DataBord").FieldName(), QString("DATABORD"));
        QCOMPARE(q->FieldByName("DataBord").AsDateTime(), QDateTime(QDate(2025, 3, 1), QTime(10, 0)));
        // A stored date-time reads as text in "yyyy-MM-dd HH:mm:ss" form.
        QCOMPARE(q->FieldByName("DataBord").AsString(), QString("2025-03-01 10:00:00"));
        QCOMPARE(q->FieldByName("KmBord").AsInteger(), 10);
        QCOMPARE(q->FieldByName("real").AsFloat(), 2.5);
        QCOMPARE(q->FieldByName("real").AsString(), QString("2.5"));
        QCOMPARE(q->FieldByName("TXT").AsString(), QString("12,5"));
        QCOMPARE(ErrorOf([&] { q->FieldByName("NoSuch"); }), QString("Field 'NoSuch' not found"));
        // FindField returns nullptr for an unknown name, where FieldByName throws.
        QCOMPARE(q->FindField("NoSuch"), nullptr);
    }

    void customizeHookRunsBeforeExpansion() {
        Fleet fleet(ThreeVehicles());
        TZeltDBSQLTable q;
        q.SetConnection(&fleet.Conn);
        q.SetSQLText("SELECT COUNT(*) AS N FROM ACME.NPARCAUT");
        int calls = 0;
        q.OnCustomizeSqlText = [&](TZeltDBSQLTable& dataset) {
            ++calls;
            QCOMPARE(&dataset, &q);
            if (calls == 1) // a refresh expands no macro
                dataset.SetSQLText("SELECT COUNT(*) AS N FROM <owner>.NPARCAUT WHERE CODNPARCAUT > 1");
        };
        q.Open();
        QCOMPARE(calls, 1);
        // The macro set by the hook was expanded, so the hook runs before expansion; WHERE
        // CODNPARCAUT > 1 leaves 2 of the 3 vehicles.
        QCOMPARE(q.SQLText(), QString("SELECT COUNT(*) AS N FROM ACME.NPARCAUT WHERE CODNPARCAUT > 1"));
        QCOMPARE(q.FieldByName("N").AsInteger(), 2);
        q.Refresh();
        QCOMPARE(calls, 2);
    }

    void resultIsFetchedAtOpen() {
        Fleet fleet(ThreeVehicles());
        auto q = Opened(fleet, "SELECT * FROM ACME.NPARCAUT");
        fleet.Conn.ExecuteDirect("DELETE FROM ACME.NPARCAUT");
        // The count stays 3 because the rows were fetched at Open, and Refresh runs the query
        // again and sees 0.
        QCOMPARE(q->RecordCount(), 3);
        q->Refresh();
        QCOMPARE(q->RecordCount(), 0);
    }

    void cloneIsASecondCursor() {
        Fleet fleet(ThreeVehicles());
        auto q = Opened(fleet, "SELECT CODNPARCAUT FROM ACME.NPARCAUT ORDER BY 1");
        TZeltDBMemTable* clone = q->Clone();
        // Repeated Clone calls on the same open dataset return the same object, which moves its
        // own cursor.
        QCOMPARE(q->Clone(), clone);
        QVERIFY(clone->CachedUpdates());
        QCOMPARE(clone->RecordCount(), 3);
        clone->Last();
        QCOMPARE(clone->FieldByName("CodNParcAut").AsInteger(), 3);
        QCOMPARE(q->FieldByName("CodNParcAut").AsInteger(), 1); // the dataset's own cursor did not move
        q->Close();
        q->Open();
        TZeltDBMemTable* fresh = q->Clone();
        // After Close and Open, Clone gives an open dataset that starts on row 1.
        QVERIFY(fresh->Active());
        QCOMPARE(fresh->RecNo(), 1);
    }

    void closeFiresAfterCloseAndClearsRows() {
        Fleet fleet(ThreeVehicles());
        auto q = Opened(fleet, "SELECT * FROM ACME.NPARCAUT");
        QStringList events;
        q->AfterClose = [&](TZeltDBDataSet&) { events << "AfterClose"; };
        q->Close();
        // A second Close on a closed dataset does not fire AfterClose again.
        q->Close();
        QCOMPARE(events, QStringList{"AfterClose"});
        QVERIFY(!q->Active());
        QCOMPARE(q->FieldCount(), 0);
    }

    void statementsAreTracedWhenSwitchedOn() {
        Fleet fleet(ThreeVehicles());
        // Thirty copies of one character make up the line the trace writes after each statement
        // that finishes.
        const QString separator(30, QChar(0x00AF));
        {
            // The inner block ends this TraceOn before the second one starts, so the second window
            // starts empty.
            TraceOn trace;
            Opened(fleet, "SELECT COUNT(*) FROM <Owner>.NPARCAUT");
            fleet.Conn.ExecuteDirect("COMMIT");
            // A finished statement writes its text after macro expansion, then an elapsed-time
            // line, then the separator.
            QCOMPARE(trace.Window.Lines, (QStringList{"SELECT COUNT(*) FROM ACME.NPARCAUT", "TIME=00:00:000 ",
                                                      separator, "COMMIT", "TIME=00:00:000 ", separator}));
        }
        // A failing statement writes its start line only.
        TraceOn trace;
        QVERIFY(
            ErrorOf([&] { fleet.Conn.ExecuteDirect("DELETE FROM ACME.NOSUCH"); }).contains("no such table"));
        QCOMPARE(trace.Window.Lines, QStringList{"DELETE FROM ACME.NOSUCH"});
    }

    void traceSilentByDefault() {
        Fleet fleet(ThreeVehicles());
        RecordingDebugWindow window;
        DebugWindow = &window;
        // A window is installed but the trace switches are off by default, so nothing is written
        // and SQLStartTime stays 0.
        Opened(fleet, "SELECT * FROM ACME.NPARCAUT");
        fleet.Conn.ExecuteDirect("COMMIT");
        DebugWindow = nullptr;
        QCOMPARE(window.Lines, QStringList());
        QCOMPARE(SQLStartTime, 0.0);
    }

    void storedProcedure() {
        Fleet fleet({});
        TZeltDBStoredProc proc;
        proc.SetSqlConnection(&fleet.Conn);
        proc.SetProcName("ACME.KM_TOTAL");
        QVERIFY(proc.Prepared());
        QCOMPARE(proc.StoredProcName(), QString("ACME.KM_TOTAL"));
        proc.AddParam("RESULT", TZeltDBParamType::Result);
        proc.AddParam("pCod", TZeltDBParamType::Input, 17);
        // CallText lists each parameter as "name = value; " inside parentheses, and RESULT has no
        // value yet, so nothing follows its equals sign.
        QCOMPARE(proc.CallText(), QString("ACME.KM_TOTAL(RESULT = ; pCod = 17; )"));
        // ParamByName ignores case, so "result" finds RESULT.
        proc.ParamByName("result").Value = 1078;
        QCOMPARE(proc.ResultText(), QString("RESULT = 1078"));
        QCOMPARE(ErrorOf([&] { proc.ParamByName("nope"); }), QString("Parameter 'nope' not found"));

        TraceOn trace;
        const QString error = ErrorOf([&] { proc.Open(); });
        QVERIFY2(error.contains("stored procedures"), qPrintable(error)); // the embedded engine has none
        QVERIFY(!proc.Active());
        // As with a failing statement, the trace holds only the start line, which here is the call
        // text with the current values.
        QCOMPARE(trace.Window.Lines, QStringList{"ACME.KM_TOTAL(RESULT = 1078; pCod = 17; )"});
    }

    void createdWithoutOwnerHasCachedUpdates() {
        TZeltDBSQLTable q;
        // A dataset constructed alone starts closed, with cached updates on, no connection and no
        // Qt parent.
        QVERIFY(q.CachedUpdates());
        QVERIFY(!q.Active());
        QCOMPARE(q.Connection(), nullptr);
        QCOMPARE(q.parent(), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestZeltDBSQLTable)
#include "tst_zeltdbsqltable.moc"
