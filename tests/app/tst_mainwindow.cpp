/*
 * Tests the TDEzeriRAZ main window driven by a ManualClock, so time moves only when a test moves
 * it. Run builds a window over a temporary folder, with or without an Odolink.ini, and runJob
 * shows the window and waits for jobFinished. The log file is then read back as CRLF-terminated
 * lines, each stamped with the clock's start time. Tests that check one piece stop Timer1 first
 * and then call FaNani, ParametriConectareSOAP_OK, LogFileAdd or close directly. WaitRescue guards
 * waits that only a stop or a close should end.
 */
#include "AppTestMain.h"
#include "MainTrackGPS.h"
#include "ManualClock.h"
#include "ZeltActives.h"
#include "ZeltTitle.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Every log line is stamped "[14:07:09]" and the log file is named with 20250305_14_07_09, because
// the clock stays here unless a test moves it.
const QDateTime kStart(QDate(2025, 3, 5), QTime(14, 7, 9));

// Members are destroyed in reverse order, so the window goes first: before the clock it points to,
// and before the folder is removed.
struct Run {
    QTemporaryDir dir;
    ManualClock clock{kStart};
    std::unique_ptr<TDEzeriRAZ> window;

    // A null ini means no configuration file is written at all; otherwise the bytes are written
    // exactly as given. exeDir is the temporary folder, so the window looks for Odolink.ini there.
    explicit Run(const QByteArray* ini) {
        if (ini) {
            QFile f(dir.filePath(QStringLiteral("Odolink.ini")));
            if (f.open(QIODevice::WriteOnly))
                f.write(*ini);
        }
        TDEzeriRAZContext context;
        context.clock = &clock;
        context.exeDir = dir.path();
        window = std::make_unique<TDEzeriRAZ>(context);
    }

    bool runJob() {
        // The spy is created before show, so a jobFinished emitted while showing is not missed.
        // wait returns false if the job has not finished within 5 s.
        QSignalSpy finished(window.get(), &TDEzeriRAZ::jobFinished);
        window->show();
        return finished.wait(5000);
    }

    // Example: "a\r\nb\r\n" gives ["a", "b"]. Chopping the last CRLF avoids an empty last entry.
    // The one-line markers make a missing file or a wrong ending show plainly in the QCOMPARE
    // output.
    QStringList logFileLines() const {
        QFile f(window->LogFileName());
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no log file>")};
        QString text = QString::fromUtf8(f.readAll());
        if (!text.endsWith(QStringLiteral("\r\n")))
            return {QStringLiteral("<not CRLF-terminated>")};
        text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }
};

// Ends a wait that only the event under test should end, by moving the clock past it: a stop or a
// close that does not work fails the test instead of hanging it.
class WaitRescue final {
public:
    // The timer fires through the event loop, so it can only end a wait that keeps processing
    // events.
    explicit WaitRescue(ManualClock& clock) {
        FTimer.setSingleShot(true);
        QObject::connect(&FTimer, &QTimer::timeout, [this, &clock] {
            FFired = true;
            // One hour, far past the 32-second waits used here, so any clock-based wait ends at
            // once.
            clock.advance(3600 * 1000);
        });
        FTimer.start(20000);
    }
    bool Fired() const { return FFired; }

private:
    QTimer FTimer;
    bool FFired = false;
};

// Adds the stamp the window gives each line while the clock stays at kStart.
QStringList stamped(const QStringList& messages) {
    QStringList out;
    for (const QString& m : messages)
        out << QStringLiteral("[14:07:09] ") + m;
    return out;
}

} // namespace

class TestMainWindow final : public QObject {
    Q_OBJECT
private slots:
    void jobWithConfiguration_data();
    void jobWithConfiguration();
    void memoHoldsTheLogLines();
    void serviceCredentialLines_data();
    void serviceCredentialLines();
    void waitEndsOnTheClocksWholeSeconds_data();
    void waitEndsOnTheClocksWholeSeconds();
    void stopEndsTheWaitAtOnce();
    void zeroWaitStillProcessesEvents();
    void closeFromOutsideWritesTheLogAndStops();
    void closeBeforeTheJobStartsPreventsIt();
    void informationLabelAsDefined();
};

void TestMainWindow::jobWithConfiguration_data() {
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("expected");

    const QString noCompany = QStringLiteral("Nu ai setat in configurari parametrul NumeFirma");
    const QString noDb = QStringLiteral("Nu ai setat in configurari parametrul OraDBName");
    const QString failed = QStringLiteral("Eroare la conectare la Oracle ");
    QTest::newRow("no file: default database, no company")
        << false << QByteArray() << QStringList{noCompany, failed};
    QTest::newRow("database name present and empty")
        << true << QByteArray("[Configurari]\nOraDbName=\nNumeFirma=ACME\n") << QStringList{noDb, failed};
    // With the database name missing, the empty company is not reported: the database line comes
    // alone before the connection failure.
    QTest::newRow("both empty: only the database line")
        << true << QByteArray("[Configurari]\nOraDbName=\nNumeFirma=\n") << QStringList{noDb, failed};
    QTest::newRow("company commented out")
        << true << QByteArray("[Configurari]\nOraDbName=ZeltDB2\n;NumeFirma=ACME\n")
        << QStringList{noCompany, failed};
    // Keys outside [Configurari] count as missing, just like the commented-out key above.
    QTest::newRow("keys in another section")
        << true << QByteArray("[Other]\nNumeFirma=ACME\n") << QStringList{noCompany, failed};
}

void TestMainWindow::jobWithConfiguration() {
    QFETCH(bool, hasFile);
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, expected);
    Run run(hasFile ? &ini : nullptr);
    QVERIFY(run.runJob());
    // After the job the window is hidden and the log file released.
    QVERIFY(!run.window->isVisible());
    QVERIFY(run.window->LogFile().Released());
    QCOMPARE(run.logFileLines(), stamped(expected));
    QCOMPARE(QFileInfo(run.window->LogFileName()).fileName(),
             QStringLiteral("TrackGPS_20250305_14_07_09.log"));
}

void TestMainWindow::memoHoldsTheLogLines() {
    Run run(nullptr);
    QVERIFY(run.runJob());
    // The memo's lines, split on '\n', must match the file's lines, split on CRLF.
    QCOMPARE(run.window->Memo1->toPlainText().split(u'\n'), run.logFileLines());
}

void TestMainWindow::serviceCredentialLines_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("expected");
    const QString noUser = QStringLiteral("Nu ai setat in configurari parametrul \"TrackGPSUser\" ");
    const QString noPass = QStringLiteral("Nu ai setat in configurari parametrul \"TrackGPSParola\" ");
    QTest::newRow("both missing: user first") << ""
                                              << "" << false << QStringList{noUser, noPass};
    QTest::newRow("user missing") << ""
                                  << "p" << false << QStringList{noUser};
    QTest::newRow("password missing") << "u"
                                      << "" << false << QStringList{noPass};
    QTest::newRow("both set") << "u"
                              << "p" << true << QStringList{};
}

// A missing user is reported before a missing password, and both are reported when both are empty.
// The result is true only when both are set.
void TestMainWindow::serviceCredentialLines() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, ok);
    QFETCH(QStringList, expected);
    Run run(nullptr);
    run.window->Timer1->stop();
    run.window->TrackGPSUser = user;
    run.window->TrackGPSParola = password;
    QCOMPARE(run.window->ParametriConectareSOAP_OK(), ok);
    QCOMPARE(run.window->LogFile().Lines(), stamped(expected));
}

void TestMainWindow::waitEndsOnTheClocksWholeSeconds_data() {
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QDateTime>("end");
    // 23:59:50 plus 32 s ends at 00:00:22 on the next day.
    QTest::newRow("32 s across midnight") << QDateTime(QDate(2025, 3, 5), QTime(23, 59, 50)) << 32
                                          << QDateTime(QDate(2025, 3, 6), QTime(0, 0, 22));
    // Milliseconds are dropped: a wait of n seconds lasts between n - 1 and n seconds.
    QTest::newRow("started late in a second") << QDateTime(QDate(2025, 3, 5), QTime(10, 0, 0, 900)) << 2
                                              << QDateTime(QDate(2025, 3, 5), QTime(10, 0, 2));
    // A zero wait leaves the clock untouched, milliseconds included.
    QTest::newRow("zero") << QDateTime(QDate(2025, 3, 5), QTime(10, 0, 0, 500)) << 0
                          << QDateTime(QDate(2025, 3, 5), QTime(10, 0, 0, 500));
}

void TestMainWindow::waitEndsOnTheClocksWholeSeconds() {
    QFETCH(QDateTime, start);
    QFETCH(int, seconds);
    QFETCH(QDateTime, end);
    Run run(nullptr);
    run.window->Timer1->stop();
    run.clock.setNow(start);
    // With auto-advance the wait is ended by the manual clock, not by real time; the clock's final
    // value shows where FaNani stopped. Example: start 10:00:00.900, 2 s, ends at 10:00:02, only
    // 1.1 s later.
    run.clock.setAutoAdvance(true);
    run.window->FaNani(seconds);
    QCOMPARE(run.clock.now(), end);
}

void TestMainWindow::stopEndsTheWaitAtOnce() {
    Run run(nullptr);
    run.window->Timer1->stop();
    // The clock never moves: only the stop request can end this wait.
    QTimer::singleShot(50, run.window.get(), [&] { run.window->StopFortat = true; });
    const WaitRescue rescue(run.clock);
    run.window->FaNani(32);
    QVERIFY2(!rescue.Fired(), "the stop request should have ended the wait");
    // The clock still at kStart shows that the rescue never moved it.
    QCOMPARE(run.clock.now(), kStart);
    QVERIFY(run.window->StopFortat);
}

void TestMainWindow::zeroWaitStillProcessesEvents() {
    Run run(nullptr);
    run.window->Timer1->stop();
    bool ran = false;
    // A queued call runs only when events are processed, so this checks that FaNani(0) still
    // processes them.
    QMetaObject::invokeMethod(
        run.window.get(), [&] { ran = true; }, Qt::QueuedConnection);
    run.window->FaNani(0);
    QVERIFY(ran);
}

void TestMainWindow::closeFromOutsideWritesTheLogAndStops() {
    Run run(nullptr);
    run.window->Timer1->stop();
    run.window->show();
    run.window->LogFileAdd(QStringLiteral("before the close"));
    // A close request from outside arrives while the job waits between two vehicles.
    QTimer::singleShot(20, run.window.get(), [&] { run.window->close(); });
    const WaitRescue rescue(run.clock);
    run.window->FaNani(32);
    QVERIFY2(!rescue.Fired(), "the close should have ended the wait");
    QCOMPARE(run.clock.now(), kStart);
    QVERIFY(run.window->StopFortat);
    QVERIFY(!run.window->isVisible());
    // Lines added after the close no longer reach the file; only the earlier line is there.
    run.window->LogFileAdd(QStringLiteral("a line after the close"));
    QCOMPARE(run.logFileLines(), QStringList{QStringLiteral("before the close")});
}

void TestMainWindow::closeBeforeTheJobStartsPreventsIt() {
    Run run(nullptr);
    QSignalSpy finished(run.window.get(), &TDEzeriRAZ::jobFinished);
    run.window->show();
    run.window->close();
    // Closing before the job runs means no jobFinished within 1.5 s, yet the log file was still
    // created.
    QVERIFY(!finished.wait(1500));
    QVERIFY(QFile::exists(run.window->LogFileName()));
}

void TestMainWindow::informationLabelAsDefined() {
    Run run(nullptr);
    run.window->Timer1->stop();
    TZeltFmtLabel* label = run.window->LabelInfo();
    QVERIFY(label);
    QCOMPARE(label->objectName(), QStringLiteral("FmtLabelInfo1"));
    QCOMPARE(run.window->findChildren<TZeltFmtLabel*>().size(), 1);
    // Height -14 at the design's 120 dpi, scaled to the screen.
    QCOMPARE(label->font().family(), QStringLiteral("MS Sans Serif"));
    // Example: at 96 dpi, 14 * 96 / 120 = 11.2, which rounds to 11 pixels.
    QCOMPARE(label->font().pixelSize(), qRound(14 * run.window->logicalDpiY() / 120.0));
    QCOMPARE(label->FontColor(), clWhite);
    QCOMPARE(label->ShadowColor(), clBlack);
    QVERIFY(label->Transparent());
    QCOMPARE(label->Alignment(), taRightJustify);

    // Shown, a text on it lies in the title bar, at its right end, in white.
    run.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(run.window.get()));
    label->SetCaption(QStringLiteral("Odolink"));
    // Converted to RGB32 so pixel colours compare as opaque colours against white.
    const QImage img = run.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect bar = run.window->TitleBar()->geometry();
    const QRect at = label->geometry();
    QVERIFY(bar.contains(at));
    QVERIFY(at.center().x() > bar.center().x());
    // Counts exactly white pixels inside the label; more than ten means the caption was drawn in
    // white, not just a stray pixel.
    int white = 0;
    for (int y = at.top(); y <= at.bottom(); ++y)
        for (int x = at.left(); x <= at.right(); ++x)
            white += img.pixelColor(x, y) == QColor(Qt::white);
    QVERIFY(white > 10);
}

ODOLINK_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
