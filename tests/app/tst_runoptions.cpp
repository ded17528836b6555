/*
 * Tests TRunOptions::Read, which turns keys of one INI section into typed options plus a list of
 * the key/value pairs it rejected. Each case builds an in-memory INI with the section header
 * prepended, so the rows only supply key lines. Absent, empty and "0" values leave every option
 * off. MaxKmPerDay accepts only a plain positive decimal written with a point. The four switches
 * accept exactly "1" or "0"; ExitCodeOnError is also turned on by any other text, which is still
 * reported as invalid.
 */
#include "RunOptions.h"
#include "ZeltIniFile.h"

#include <QTest>

namespace {

// Prepends the [Configurari] header with CRLF and reads that same section name.
TRunOptions read(const QString& lines) {
    return TRunOptions::Read(ZeltIniFile::fromBytes(("[Configurari]\r\n" + lines).toUtf8()),
                             QStringLiteral("Configurari"));
}

// Flattens Invalid into "key : value" pairs joined by "|", so a single string comparison also
// checks the order in which Read reports problems.
QString invalidText(const TRunOptions& o) {
    QStringList out;
    for (const auto& [key, value] : o.Invalid)
        out << key + QStringLiteral(" : ") + value;
    return out.join(u'|');
}

} // namespace

class TestRunOptions final : public QObject {
    Q_OBJECT
private slots:
    void absentOrEmptyIsOff_data();
    void absentOrEmptyIsOff();
    void maxKmPerDay_data();
    void maxKmPerDay();
    void switches_data();
    void switches();
    void readLikeTheOtherKeys();
};

void TestRunOptions::absentOrEmptyIsOff_data() {
    QTest::addColumn<QString>("lines");
    // A section holding only an unrelated key.
    QTest::newRow("no keys") << "OraDbName=X\r\n";
    QTest::newRow("every key empty") << "MaxKmPerDay=\r\nContinueOnServiceFault=\r\nOldestReadingFirst="
                                        "\r\nExitCodeOnError=\r\nSummaryFile=\r\nCarryKmFractions=\r\n";
    QTest::newRow("every switch 0")
        << "ContinueOnServiceFault=0\r\nOldestReadingFirst=0\r\nExitCodeOnError=0\r\nCarryKmFractions=0\r\n";
}

void TestRunOptions::absentOrEmptyIsOff() {
    QFETCH(QString, lines);
    const TRunOptions o = read(lines);
    // MaxKmPerDay is tested for presence here and dereferenced for its value in maxKmPerDay().
    QVERIFY(!o.MaxKmPerDay);
    QVERIFY(!o.ContinueOnServiceFault);
    QVERIFY(!o.OldestReadingFirst);
    QVERIFY(!o.ExitCodeOnError);
    QVERIFY(!o.CarryKmFractions);
    QVERIFY(o.SummaryFile.isEmpty());
    QVERIFY(o.Invalid.isEmpty());
}

void TestRunOptions::maxKmPerDay_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("expected"); // 0: invalid
    QTest::newRow("whole number") << "800" << 800.0;
    QTest::newRow("decimal point") << "12.5" << 12.5;
    QTest::newRow("leading point") << ".5" << 0.5;
    // Zero is rejected in any spelling, since the value must be positive.
    QTest::newRow("zero is not positive") << "0" << 0.0;
    QTest::newRow("zero with decimals") << "0.000" << 0.0;
    QTest::newRow("negative") << "-100" << 0.0;
    QTest::newRow("decimal comma") << "12,5" << 0.0;
    QTest::newRow("not a number") << "lots" << 0.0;
    QTest::newRow("infinity") << "inf" << 0.0;
    // Exponent notation, "inf" and a unit after the number are all rejected.
    QTest::newRow("exponent") << "1e3" << 0.0;
    QTest::newRow("unit after the number") << "800km" << 0.0;
    // A run of 400 nines overflows a double and is reported as invalid.
    QTest::newRow("too large for a double") << QString(400, u'9') << 0.0;
}

void TestRunOptions::maxKmPerDay() {
    QFETCH(QString, value);
    QFETCH(double, expected);
    const TRunOptions o = read(QStringLiteral("MaxKmPerDay=") + value + QStringLiteral("\r\n"));
    if (expected > 0) {
        QVERIFY(o.MaxKmPerDay);
        QCOMPARE(*o.MaxKmPerDay, expected);
        // The text is kept as written next to the parsed value: ".5" stays ".5" while the value is
        // 0.5.
        QCOMPARE(o.MaxKmPerDayText, value);
        QVERIFY(o.Invalid.isEmpty());
    } else {
        QVERIFY(!o.MaxKmPerDay);
        // A rejected value is reported exactly once, with its raw text.
        QCOMPARE(invalidText(o), QStringLiteral("MaxKmPerDay : ") + value);
    }
}

void TestRunOptions::switches_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("valid");
    for (const char* key :
         {"ContinueOnServiceFault", "OldestReadingFirst", "ExitCodeOnError", "CarryKmFractions"}) {
        // addRow builds the row name printf-style from the key.
        QTest::addRow("%s=1", key) << key << "1" << true << true;
        QTest::addRow("%s=0", key) << key << "0" << false << true;
        // Whoever writes anything into ExitCodeOnError wants failures to show.
        const bool onWhenInvalid = qstrcmp(key, "ExitCodeOnError") == 0;
        // "yes", "2" and "01" are all invalid: only the exact texts "1" and "0" count, so even a
        // leading zero is refused.
        QTest::addRow("%s=yes", key) << key << "yes" << onWhenInvalid << false;
        QTest::addRow("%s=2", key) << key << "2" << onWhenInvalid << false;
        QTest::addRow("%s=01", key) << key << "01" << onWhenInvalid << false;
    }
}

void TestRunOptions::switches() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, on);
    QFETCH(bool, valid);
    const TRunOptions o = read(key + u'=' + value + QStringLiteral("\r\n"));
    // Picks the field named by the row's key; ExitCodeOnError is the fallback branch.
    const bool actual = key == QLatin1String("ContinueOnServiceFault") ? o.ContinueOnServiceFault
                        : key == QLatin1String("OldestReadingFirst")   ? o.OldestReadingFirst
                        : key == QLatin1String("CarryKmFractions")     ? o.CarryKmFractions
                                                                       : o.ExitCodeOnError;
    QCOMPARE(actual, on);
    // A valid value leaves Invalid empty, so the joined text is an empty string.
    QCOMPARE(invalidText(o), valid ? QString() : key + QStringLiteral(" : ") + value);
}

void TestRunOptions::readLikeTheOtherKeys() {
    // Names without regard to case, the first occurrence wins, blanks trimmed, and invalid values
    // reported in the order the keys are checked.
    const TRunOptions o = read(QStringLiteral("exitcodeonerror = 1\r\nEXITCODEONERROR=0\r\n"
                                              "OldestReadingFirst=on\r\nmaxkmperday=-1\r\n"
                                              "SummaryFile = metrics/acme.prom \r\n"));
    // The first "1" wins over the later "0", although the two names differ in case.
    QVERIFY(o.ExitCodeOnError);
    QCOMPARE(o.SummaryFile, QStringLiteral("metrics/acme.prom"));
    // MaxKmPerDay comes later in the file than OldestReadingFirst but is reported first, so the
    // report follows Read's checking order, not file order.
    QCOMPARE(invalidText(o), QStringLiteral("MaxKmPerDay : -1|OldestReadingFirst : on"));
}

QTEST_GUILESS_MAIN(TestRunOptions)
#include "tst_runoptions.moc"
