/*
 * Tests how Oracle-style SQL is turned into SQLite: KEEP (DENSE_RANK FIRST|LAST) aggregates, empty
 * text treated as NULL, TO_DATE, index probing, the choice between a seek plan and the zelt_keep
 * aggregate, and statement kinds. RankingSchema writes schema T through a separate raw QSQLITE
 * connection, then opens a TZeltSQLConnection on the folder. Its Value method returns the first
 * field of a query's first row. The remaining tests call ZeltSQLiteRewrite, ZeltOracleToDate and
 * ZeltStatementKind directly, without a database.
 */
#include "ZeltDBError.h"
#include "ZeltDBSQLTable.h"
#include "ZeltSQLConnection.h"
#include "ZeltSQLiteDialect.h"
#include "ZeltSQLiteEngine.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Schema T with R(G, X, Y): per group G, the rows whose ranking by Y the KEEP cases exercise; and
// E(ID, S) with an empty text, a text and a NULL, as another SQLite program may store them.
struct RankingSchema {
    // Declared before Conn, so Conn is destroyed before the folder is removed.
    QTemporaryDir Dir;
    TZeltSQLConnection Conn;

    // The raw setup connection lives in an inner block. Its QSqlDatabase handle is therefore gone
    // before removeDatabase, which would otherwise find the connection still in use. The file name
    // T.sqlite is what makes the tables reachable as schema T.
    RankingSchema() {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "ranking-setup");
            db.setDatabaseName(Dir.filePath("T.sqlite"));
            db.open();
            QSqlQuery q(db);
            // Y has no declared type, so it keeps each value's own type: text, integer, real or
            // NULL. The "numbers by value" cases depend on that.
            q.exec("CREATE TABLE R (G INTEGER, X INTEGER, Y)");
            q.exec("INSERT INTO R VALUES (1, 10, 'a'), (1, 20, 'b'), (1, 30, 'b'), (1, 5, NULL),"
                   " (2, 1, 9), (2, 2, 10), (2, 3, 9.5),"
                   " (3, NULL, 'z'), (3, 7, 'z'), (3, 100, 'y'),"
                   " (4, NULL, 'z'), (NULL, 1, 'q'), (NULL, 2, 'q'),"
                   " (5, 40, ''), (5, 50, 'c'), (5, '', 'c')");
            q.exec("CREATE TABLE E (ID INTEGER, S TEXT)");
            q.exec("INSERT INTO E VALUES (1, ''), (2, 'a'), (3, NULL)");
            db.close();
        }
        // Frees the connection name so that the next RankingSchema can add it again.
        QSqlDatabase::removeDatabase("ranking-setup");
        Conn.SetParams({"DriverID=SQLite", "DataBase=" + Dir.path()});
        Conn.SetConnected(true);
    }

    // NULL comes back as the word "NULL", so it can be told apart from an empty text.
    QString Value(const QString& sql) {
        TZeltDBSQLTable q;
        q.SetConnection(&Conn);
        q.SetSQLText(sql);
        q.Open();
        return q.Fields(0).IsNull() ? QStringLiteral("NULL") : q.Fields(0).AsString();
    }
};

} // namespace

class TestZeltSQLiteDialect final : public QObject {
    Q_OBJECT

private slots:
    // Trace for group 1: ascending order puts NULL last by default, so LAST keeps the NULL-Y row
    // and gives 5. With NULLS FIRST, the last rank is the tied 'b' rows, so MAX gives 30 and MIN
    // gives 20. DESC puts NULL first. With DESC NULLS LAST and then X, 'b' leads and the smaller
    // X, 20, comes first.
    void keepRanksAsOracleDoes_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("expected");
        // Group 1: (10,'a') (20,'b') (30,'b') (5,NULL).
        QTest::newRow("LAST ascending: NULL sorts last")
            << "MAX(X) KEEP (DENSE_RANK LAST ORDER BY Y)" << 1 << "5";
        QTest::newRow("LAST ascending NULLS FIRST: ties give the maximum")
            << "MAX(X) KEEP (DENSE_RANK LAST ORDER BY Y NULLS FIRST)" << 1 << "30";
        QTest::newRow("MIN over the tied last rows")
            << "MIN(X) KEEP (DENSE_RANK LAST ORDER BY Y ASC NULLS FIRST)" << 1 << "20";
        QTest::newRow("FIRST ascending") << "MIN(X) KEEP (DENSE_RANK FIRST ORDER BY Y)" << 1 << "10";
        QTest::newRow("FIRST descending: NULL sorts first")
            << "MAX(X) KEEP (DENSE_RANK FIRST ORDER BY Y DESC)" << 1 << "5";
        QTest::newRow("FIRST descending NULLS LAST")
            << "MAX(X) KEEP (DENSE_RANK FIRST ORDER BY Y DESC NULLS LAST)" << 1 << "30";
        QTest::newRow("LAST descending") << "MIN(X) KEEP (DENSE_RANK LAST ORDER BY Y DESC)" << 1 << "10";
        QTest::newRow("two ordering keys")
            << "MAX(X) KEEP (DENSE_RANK FIRST ORDER BY Y DESC NULLS LAST, X)" << 1 << "20";
        QTest::newRow("keywords in any case")
            << "max(x) keep (Dense_Rank Last order by y nulls first)" << 1 << "30";
        QTest::newRow("inside an expression")
            << "COALESCE(MAX(X) KEEP (DENSE_RANK LAST ORDER BY Y), 0) + 1" << 1 << "6";
        QTest::newRow("the ordering column itself")
            << "MAX(Y) KEEP (DENSE_RANK LAST ORDER BY Y NULLS FIRST)" << 1 << "b";
        // Group 2: numbers order by value, not as text: (1,9) (2,10) (3,9.5).
        QTest::newRow("numbers by value") << "MAX(X) KEEP (DENSE_RANK LAST ORDER BY Y)" << 2 << "2";
        QTest::newRow("integer and real mixed") << "MIN(X) KEEP (DENSE_RANK FIRST ORDER BY -Y)" << 2 << "2";
        // Group 3: (NULL,'z') (7,'z') (100,'y'); group 4: (NULL,'z').
        QTest::newRow("NULL values among the kept rows are ignored")
            << "MAX(X) KEEP (DENSE_RANK LAST ORDER BY Y)" << 3 << "7";
        QTest::newRow("only NULL values kept") << "MAX(X) KEEP (DENSE_RANK LAST ORDER BY Y)" << 4 << "NULL";
        QTest::newRow("no rows") << "MAX(X) KEEP (DENSE_RANK LAST ORDER BY Y)" << 99 << "NULL";
    }

    void keepRanksAsOracleDoes() {
        QFETCH(QString, expression);
        QFETCH(int, group);
        QFETCH(QString, expected);
        RankingSchema schema;
        QCOMPARE(schema.Value("SELECT " + expression + " AS V FROM T.R WHERE G = " + QString::number(group)),
                 expected);
    }

    // The same grouped KEEP with and without an index on (G, Y): seeks in the index, or the aggregate.
    void keepPerGroupEitherPlan_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QStringList>("expected");
        // Group 5: (40,'') (50,'c') ('','c'): an empty text ranks and counts as NULL, as in Oracle.
        QTest::newRow("LAST ascending") << "MAX(X) KEEP (DENSE_RANK LAST ORDER BY Y)"
                                        << QStringList{"=2", "1=5", "2=2", "3=7", "4=", "5=40"};
        QTest::newRow("FIRST ascending") << "MIN(X) KEEP (DENSE_RANK FIRST ORDER BY Y)"
                                         << QStringList{"=1", "1=10", "2=1", "3=100", "4=", "5=50"};
        QTest::newRow("FIRST descending") << "MAX(X) KEEP (DENSE_RANK FIRST ORDER BY Y DESC)"
                                          << QStringList{"=2", "1=5", "2=2", "3=7", "4=", "5=40"};
        QTest::newRow("LAST NULLS FIRST") << "MIN(X) KEEP (DENSE_RANK LAST ORDER BY Y NULLS FIRST)"
                                          << QStringList{"=1", "1=20", "2=2", "3=7", "4=", "5=50"};
        QTest::newRow("FIRST descending NULLS LAST")
            << "MAX(X) KEEP (DENSE_RANK FIRST ORDER BY Y DESC NULLS LAST)"
            << QStringList{"=2", "1=30", "2=2", "3=7", "4=", "5=50"};
        QTest::newRow("the ordering column itself") << "MIN(R.Y) KEEP (DENSE_RANK LAST ORDER BY R.Y)"
                                                    << QStringList{"=q", "1=", "2=10", "3=z", "4=z", "5="};
    }

    // The same grouped query is run once without and once with an index on (G, Y). Both plans must
    // give equal rows, and the alias V must stay the name of the second field.
    void keepPerGroupEitherPlan() {
        QFETCH(QString, expression);
        QFETCH(QStringList, expected);
        RankingSchema schema;
        for (const bool indexed : {false, true}) {
            if (indexed)
                schema.Conn.ExecuteDirect("CREATE INDEX T.R_G_Y ON R (G, Y)");
            TZeltDBSQLTable q;
            q.SetConnection(&schema.Conn);
            q.SetSQLText("SELECT * FROM (SELECT G, " + expression +
                         " AS V FROM T.R R GROUP BY G) ORDER BY G");
            q.Open();
            QStringList rows;
            for (; !q.Eof(); q.Next())
                rows << q.FieldByName("G").AsString() + "=" + q.FieldByName("V").AsString();
            QCOMPARE(rows, expected);
            QCOMPARE(q.Fields(1).FieldName(), QString("V"));
        }
    }

    // A probe matches an index whose leading columns equal the list, in order and regardless of
    // case. An empty schema means the table is not qualified. Trace: (Y, G) fails because R_G_Y_X
    // starts with G. X alone exists only with NOCASE collation, and Y alone only in an index with
    // a WHERE clause, so both fail.
    void indexProbe_data() {
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<bool>("expected");
        QTest::newRow("leading columns in order") << "T" << QStringList{"g", "y"} << true;
        QTest::newRow("first column only") << "T" << QStringList{"G"} << true;
        QTest::newRow("unqualified table") << "" << QStringList{"G", "Y"} << true;
        QTest::newRow("wrong order") << "T" << QStringList{"Y", "G"} << false;
        QTest::newRow("other collation") << "T" << QStringList{"X"} << false;
        QTest::newRow("partial index") << "T" << QStringList{"Y"} << false;
        QTest::newRow("no such schema") << "U" << QStringList{"G"} << false;
    }

    void indexProbe() {
        QFETCH(QString, schema);
        QFETCH(QStringList, columns);
        QFETCH(bool, expected);
        RankingSchema s;
        s.Conn.ExecuteDirect("CREATE INDEX T.R_G_Y_X ON R (G, Y, X)");
        s.Conn.ExecuteDirect("CREATE INDEX T.R_X ON R (X COLLATE NOCASE)");
        s.Conn.ExecuteDirect("CREATE INDEX T.R_Y ON R (Y) WHERE Y IS NOT NULL");
        // dynamic_cast to a reference throws std::bad_cast if the connection's engine is not the
        // SQLite one.
        auto& engine = dynamic_cast<TZeltSQLiteEngine&>(s.Conn.Engine());
        QCOMPARE(engine.HasIndex(schema, "r", columns), expected);
    }

    // Only a lone GROUP BY over one table qualifies for the seek plan. It may have no WHERE,
    // select only the grouped column, and every aggregate must be a named KEEP over a plain column
    // sharing one single-key ordering and direction. Each other row breaks one of these conditions
    // and must fall back to the aggregate.
    void seekPlanOnlyForItsShape_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("seeks");
        const QString keep = "MAX(KMBORD) KEEP (Dense_Rank LAST ORDER BY DATABORD)";
        QTest::newRow("the job's shape")
            << "SELECT * FROM (SELECT CODNPARCAUT, " + keep +
                   " KMBORD, MAX(DATABORD) KEEP (DENSE_RANK LAST ORDER BY DATABORD) "
                   "DATABORD FROM ACME.NPARC0 GROUP BY CODNPARCAUT) P0"
            << true;
        QTest::newRow("whole statement")
            << "SELECT CODNPARCAUT, " + keep + " K FROM NPARC0 GROUP BY CODNPARCAUT" << true;
        QTest::newRow("with a WHERE")
            << "SELECT CODNPARCAUT, " + keep + " K FROM NPARC0 WHERE KMBORD > 0 GROUP BY CODNPARCAUT"
            << false;
        QTest::newRow("two ordering keys") << "SELECT CODNPARCAUT, MAX(KMBORD) KEEP (DENSE_RANK LAST ORDER "
                                              "BY DATABORD, KMBORD) K FROM NPARC0 GROUP BY "
                                              "CODNPARCAUT"
                                           << false;
        QTest::newRow("different orders")
            << "SELECT CODNPARCAUT, " + keep +
                   " K, MIN(KMBORD) KEEP (DENSE_RANK FIRST ORDER BY DATABORD) F FROM NPARC0 "
                   "GROUP BY CODNPARCAUT"
            << false;
        QTest::newRow("KEEP without a name")
            << "SELECT CODNPARCAUT, " + keep + " FROM NPARC0 GROUP BY CODNPARCAUT" << false;
        QTest::newRow("another aggregate")
            << "SELECT CODNPARCAUT, " + keep + " K, COUNT(*) N FROM NPARC0 GROUP BY CODNPARCAUT" << false;
        QTest::newRow("a column not grouped")
            << "SELECT CODNPARC0, " + keep + " K FROM NPARC0 GROUP BY CODNPARCAUT" << false;
        QTest::newRow("expression as value") << "SELECT CODNPARCAUT, MAX(KMBORD + 1) KEEP (DENSE_RANK LAST "
                                                "ORDER BY DATABORD) K FROM NPARC0 GROUP BY "
                                                "CODNPARCAUT"
                                             << false;
    }

    // The probe is a lambda that records each request and answers true. When the shape qualifies,
    // the rewrite uses a MATERIALIZED seek plan and asks the probe exactly once. Otherwise it
    // emits zelt_keep. With a probe that always answers false, every shape gets zelt_keep.
    void seekPlanOnlyForItsShape() {
        QFETCH(QString, sql);
        QFETCH(bool, seeks);
        QStringList asked;
        const QString withIndex = ZeltSQLiteRewrite(
            sql, [&](const QString& schema, const QString& table, const QStringList& columns) {
                asked << schema + "." + table + "(" + columns.join(",") + ")";
                return true;
            });
        QCOMPARE(withIndex.contains("MATERIALIZED"), seeks);
        QCOMPARE(withIndex.contains("zelt_keep"), !seeks);
        if (seeks)
            QCOMPARE(asked.size(), 1);
        const QString withoutIndex =
            ZeltSQLiteRewrite(sql, [](const QString&, const QString&, const QStringList&) { return false; });
        QVERIFY(withoutIndex.contains("zelt_keep"));
        QVERIFY(!withoutIndex.contains("MATERIALIZED"));
    }

    // Oracle forms inside a string literal, and KEEP used as a column name, are left alone. A line
    // comment ends at a lone CR, so "+ 1" stays live and the result is 2. DUAL's DUMMY column
    // gives "X".
    void textsThatOnlyLookLikeOracleForms_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("string literals untouched")
            << "SELECT 'A.B.NEXTVAL MAX(x) KEEP (DENSE_RANK LAST ORDER BY y) (+)' FROM DUAL"
            << "A.B.NEXTVAL MAX(x) KEEP (DENSE_RANK LAST ORDER BY y) (+)";
        QTest::newRow("a column named KEEP") << "SELECT KEEP FROM (SELECT 3 AS KEEP)"
                                             << "3";
        QTest::newRow("line comment ended by a lone CR") << "SELECT 1 -- one\r+ 1 FROM DUAL"
                                                         << "2";
        QTest::newRow("DUAL") << "SELECT DUMMY FROM DUAL"
                              << "X";
        QTest::newRow("TO_DATE of NULL") << "SELECT TO_DATE(NULL, 'DD.MM.YYYY') FROM DUAL"
                                         << "NULL";
        QTest::newRow("TO_DATE in any case")
            << "select to_date('05.03.2025 14:07', 'dd.mm.yyyy HH24:mi') from dual"
            << "2025-03-05 14:07:00";
    }

    void textsThatOnlyLookLikeOracleForms() {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        RankingSchema schema;
        QCOMPARE(schema.Value(sql), expected);
    }

    // Oracle has no empty text: the literal is NULL, and a stored '' is NULL to IS [NOT] NULL.
    void emptyTextIsNull_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the literal") << "SELECT '' FROM DUAL"
                                     << "NULL";
        QTest::newRow("the literal IS NULL") << "SELECT CASE WHEN '' IS NULL THEN 'y' ELSE 'n' END FROM DUAL"
                                             << "y";
        QTest::newRow("compared with the literal: never true") << "SELECT COUNT(*) FROM T.E WHERE S = ''"
                                                               << "0";
        QTest::newRow("stored '' IS NULL") << "SELECT COUNT(*) FROM T.E WHERE S IS NULL"
                                           << "2";
        QTest::newRow("stored '' IS NOT NULL") << "select count(*) from t.e e1 where e1.s is not null"
                                               << "1";
        QTest::newRow("under NOT") << "SELECT COUNT(*) FROM T.E WHERE NOT S IS NULL"
                                   << "1";
        QTest::newRow("a function's empty result") << "SELECT COUNT(*) FROM T.E WHERE TRIM(S) IS NULL"
                                                   << "2";
        QTest::newRow("a CASE") << "SELECT COUNT(*) FROM T.E WHERE CASE WHEN ID < 3 THEN S END IS NULL"
                                << "2";
        QTest::newRow("a subquery")
            << "SELECT COUNT(*) FROM T.E WHERE (SELECT S FROM T.E E2 WHERE E2.ID = 1) IS NOT NULL"
            << "0";
        QTest::newRow("the literal inside KEEP")
            << "SELECT MAX(X) KEEP (DENSE_RANK LAST ORDER BY COALESCE(Y, '')) FROM T.R WHERE G = 1"
            << "5";
        QTest::newRow("a longer literal stays") << "SELECT 'it''s' FROM DUAL"
                                                << "it's";
        QTest::newRow("an empty blob literal stays") << "SELECT LENGTH(X'') FROM DUAL"
                                                     << "0";
    }

    void emptyTextIsNull() {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        RankingSchema schema;
        QCOMPARE(schema.Value(sql), expected);
    }

    // What IS [NOT] NULL tests: the value on its left, up to what binds more loosely, or a comparison.
    void nullTestOperand_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the vehicle query's filter")
            << "WHERE\r  P.CODEXTERN IS NOT NULL \r  AND P0.DATABORD IS NOT NULL"
            << "WHERE\r  NULLIF(P.CODEXTERN, '') IS NOT NULL \r  AND NULLIF(P0.DATABORD, '') IS NOT NULL";
        QTest::newRow("prefix NOT") << "WHERE NOT S IS NULL"
                                    << "WHERE NOT NULLIF(S, '') IS NULL";
        QTest::newRow("NOT LIKE is part of it") << "WHERE S NOT LIKE 'a%' IS NULL"
                                                << "WHERE NULLIF(S NOT LIKE 'a%', '') IS NULL";
        QTest::newRow("assignment") << "UPDATE T.E SET ID = S IS NULL"
                                    << "UPDATE T.E SET ID = NULLIF(S, '') IS NULL";
        QTest::newRow("a call") << "SELECT TRIM(S, 'x') IS NULL FROM T.E"
                                << "SELECT NULLIF(TRIM(S, 'x'), '') IS NULL FROM T.E";
        QTest::newRow("a CASE") << "SELECT CASE WHEN A THEN B END IS NULL"
                                << "SELECT NULLIF(CASE WHEN A THEN B END, '') IS NULL";
        QTest::newRow("an arithmetic expression") << "SELECT A || B IS NULL, C"
                                                  << "SELECT NULLIF(A || B, '') IS NULL, C";
        QTest::newRow("a sequence") << "SELECT S.NEXTVAL IS NULL"
                                    << "SELECT NULLIF(zelt_nextval(NULL, 'S'), '') IS NULL";
        QTest::newRow("IS with another operand stays") << "SELECT A IS B"
                                                       << "SELECT A IS B";
        QTest::newRow("NULL in a literal stays") << "SELECT 'A IS NULL'"
                                                 << "SELECT 'A IS NULL'";
    }

    void nullTestOperand() {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(ZeltSQLiteRewrite(sql), expected);
    }

    // Each expected value is a prefix of the result: either the full timestamp, an ORA code, or
    // the message prefix for refused forms. Separators in the input need not match the format's
    // punctuation. Elements missing from the format take the year and month of the reference date,
    // with day 1, and hour and minute 0. HH12 with 12 and no meridian gives hour 0.
    void toDate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the job's insert") << "05.03.2025 14:07"
                                          << "DD.MM.YYYY hh24:MI"
                                          << "2025-03-05 14:07:00";
        QTest::newRow("single digits") << "5.3.2025"
                                       << "DD.MM.YYYY"
                                       << "2025-03-05 00:00:00";
        QTest::newRow("seconds") << "2025-03-05 14:07:09"
                                 << "YYYY-MM-DD HH24:MI:SS"
                                 << "2025-03-05 14:07:09";
        QTest::newRow("12-hour clock") << "05/03/2025 02:07"
                                       << "DD/MM/YYYY HH:MI"
                                       << "2025-03-05 02:07:00";
        QTest::newRow("12 o'clock without meridian is midnight") << "05.03.2025 12:30"
                                                                 << "DD.MM.YYYY HH12:MI"
                                                                 << "2025-03-05 00:30:00";
        QTest::newRow("other punctuation in the input") << "05-03-2025"
                                                        << "DD.MM.YYYY"
                                                        << "2025-03-05 00:00:00";
        QTest::newRow("quoted literal") << "05.03.2025 at 14"
                                        << "DD.MM.YYYY \"at\" HH24"
                                        << "2025-03-05 14:00:00";
        QTest::newRow("missing elements take defaults") << "14:07"
                                                        << "HH24:MI"
                                                        << "2024-07-01 14:07:00";
        QTest::newRow("input shorter than format") << "05.03.2025"
                                                   << "DD.MM.YYYY HH24:MI"
                                                   << "2025-03-05 00:00:00";
        QTest::newRow("leap day") << "29.02.2024"
                                  << "DD.MM.YYYY"
                                  << "2024-02-29 00:00:00";
        QTest::newRow("day too large") << "32.03.2025"
                                       << "DD.MM.YYYY"
                                       << "ORA-01847";
        QTest::newRow("not a valid month") << "05.13.2025"
                                           << "DD.MM.YYYY"
                                           << "ORA-01843";
        QTest::newRow("day not in month") << "29.02.2025"
                                          << "DD.MM.YYYY"
                                          << "ORA-01839";
        QTest::newRow("hour 24") << "05.03.2025 24:00"
                                 << "DD.MM.YYYY HH24:MI"
                                 << "ORA-01850";
        QTest::newRow("minute 60") << "05.03.2025 10:60"
                                   << "DD.MM.YYYY HH24:MI"
                                   << "ORA-01851";
        QTest::newRow("trailing input") << "05.03.2025 x"
                                        << "DD.MM.YYYY"
                                        << "ORA-01830";
        QTest::newRow("letters for digits") << "ab.03.2025"
                                            << "DD.MM.YYYY"
                                            << "ORA-01858";
        QTest::newRow("literal mismatch") << "05.03.2025 on 14"
                                          << "DD.MM.YYYY \"at\" HH24"
                                          << "ORA-01861";
        QTest::newRow("month names") << "05-MAR-2025"
                                     << "DD-MON-YYYY"
                                     << "Not supported by the embedded engine";
    }

    // A fixed reference date is passed, so the defaults for missing elements do not depend on the
    // clock.
    void toDate() {
        QFETCH(QString, text);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QString result;
        try {
            result = ZeltOracleToDate(text, format, QDate(2024, 7, 19));
        } catch (const EZeltDBError& e) {
            result = e.Message();
        }
        QVERIFY2(result.startsWith(expected), qPrintable(result));
    }

    // Leading blanks, CR line breaks, comments and an opening parenthesis are skipped before the
    // first keyword, which is matched regardless of case. ROLLBACK TO a savepoint counts as Other,
    // not Rollback.
    void statementKinds_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("kind");
        QTest::newRow("insert on CR lines")
            << "INSERT \rINTO \rACME. NPARC0(...)" << int(TZeltStatementKind::Change);
        QTest::newRow("select in parentheses")
            << "(SELECT 1) UNION (SELECT 2)" << int(TZeltStatementKind::Query);
        QTest::newRow("commit") << "  Commit  " << int(TZeltStatementKind::Commit);
        QTest::newRow("rollback") << "ROLLBACK" << int(TZeltStatementKind::Rollback);
        QTest::newRow("rollback to savepoint") << "ROLLBACK TO S1" << int(TZeltStatementKind::Other);
        QTest::newRow("definition") << "/* new */ CREATE INDEX I ON T (X)"
                                    << int(TZeltStatementKind::Definition);
    }

    void statementKinds() {
        QFETCH(QString, sql);
        QFETCH(int, kind);
        QCOMPARE(int(ZeltStatementKind(sql)), kind);
    }
};

// The test runs without a GUI. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_GUILESS_MAIN(TestZeltSQLiteDialect)
#include "tst_zeltsqlitedialect.moc"
