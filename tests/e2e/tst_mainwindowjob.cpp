/*
 * Drives the main window through passes against a simulated service, started once for the test
 * case. It checks how the stop button, a close from outside and a rejected database insert end or
 * continue a pass, and how the window is coloured. The stop button opens a modal question that
 * ModalWatch answers with a key. When the press comes from the clock's wake callback, a zero-delay
 * timer defers it so the modal dialog runs from the event loop. Reading counts include one earlier
 * reading per vehicle from the fleet description.
 */
#include "AppTestMain.h"
#include "Gauge.h"
#include "ModalWatch.h"
#include "PassRun.h"
#include "ZeltButtons.h"
#include "ZeltErrors.h"
#include "ZeltMessageDlg.h"

#include <QApplication>
#include <QTimer>

namespace {

const QDateTime kNow(QDate(2025, 3, 5), QTime(14, 7, 9));

// Every vehicle has one earlier reading of 1000, dated the day before the run.
TFleetDescription vehicles(int n) {
    TFleetDescription d;
    d.Company = QStringLiteral("ACME");
    for (int i = 0; i < n; ++i)
        d.Vehicles << PassRun::Vehicle(i + 1, QStringLiteral("B-0%1-ABC").arg(i + 1), QStringLiteral("111"),
                                       {{PassRun::DateText(kNow.addDays(-1)), 1000}});
    return d;
}

// Presses the stop button and answers its question with a key (Enter: Yes, Escape: No).
void pressStop(TDEzeriRAZ& w, Qt::Key answer) {
    // The text is the failure shown if the question is never answered.
    ModalWatch watch(QStringLiteral("the stop question should have been answered with a key"));
    watch.OnShown([answer](QWidget* dlg) { QTest::keyClick(dlg, answer); });
    w.ZeltTouchButton1->click();
    QVERIFY2(watch.Seen(), "the stop button should have asked its question");
}

// Counts lines equal to the text, not lines that merely contain it.
int count(const QStringList& lines, const QString& text) {
    return int(lines.count(text));
}

} // namespace

class TestMainWindowJob final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(FSim.Start(DefaultSimData()), qPrintable(FSim.Error())); }
    void stopAnswers_data();
    void stopAnswers();
    void yesDuringTheWaitEndsItAtOnce();
    void closeWhileTheStopQuestionIsOpen();
    void rejectedInsertShowsTheErrorAndStaysOpen();
    void windowColours();

private:
    SimProcess FSim;
};

void TestMainWindowJob::stopAnswers_data() {
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("stopLines");
    QTest::addColumn<int>("readings");
    // Only the last answer decides whether the stop holds, as the comparison with StopFortat below
    // checks.
    QTest::newRow("yes before the first tick: one vehicle, then stop")
        << QList<int>{Qt::Key_Return} << 1 << 1;
    QTest::newRow("yes then no before the check: the pass goes on")
        << QList<int>{Qt::Key_Return, Qt::Key_Escape} << 1 << 2;
    QTest::newRow("no alone logs nothing") << QList<int>{Qt::Key_Escape} << 0 << 2;
}

void TestMainWindowJob::stopAnswers() {
    QFETCH(QList<int>, answers);
    QFETCH(int, stopLines);
    QFETCH(int, readings);
    PassRun run(kNow);
    run.Prepare(vehicles(2), FSim.Url());
    run.Window->show();
    for (int key : answers)
        pressStop(*run.Window, Qt::Key(key));
    QCOMPARE(run.Window->StopFortat, answers.last() == Qt::Key_Return);
    QVERIFY(run.Run());
    const QStringList m = run.Messages();
    QCOMPARE(count(m, QStringLiteral("Oprire fortata update ")), stopLines);
    if (stopLines)
        QVERIFY(m.indexOf(QStringLiteral("Oprire fortata update ")) <
                m.indexOf(QStringLiteral("Start Update Kilometri bord")));
    // Minus the two earlier readings, one for each vehicle.
    QCOMPARE(run.Readings().size() - 2, readings);
}

void TestMainWindowJob::yesDuringTheWaitEndsItAtOnce() {
    PassRun run(kNow);
    run.Prepare(vehicles(3), FSim.Url());
    QDateTime pressedAt;
    // Called when the run asks the clock to wait; only the first wait triggers the press.
    run.Clock.OnWakeRequested = [&](const QDateTime&) {
        if (!pressedAt.isValid()) {
            pressedAt = run.Clock.now();
            QTimer::singleShot(0, run.Window.get(), [&] { pressStop(*run.Window, Qt::Key_Return); });
        }
    };
    QVERIFY(run.Run());
    QVERIFY(pressedAt.isValid());
    // The run ends within 2 s of the press on the run's clock, instead of sitting out the wait.
    QVERIFY(run.Clock.now() <= pressedAt.addSecs(2));
    const QStringList m = run.Messages();
    QCOMPARE(count(m, QStringLiteral("Oprire fortata update ")), 1);
    QCOMPARE(m.last(), QStringLiteral("Final Update Kilometri bord"));
    // Three earlier readings plus the first vehicle's; the other two vehicles were not asked.
    QCOMPARE(run.Readings().size(), 3 + 1);
    QVERIFY(!run.Window->isVisible());
}

// A close from outside (a signal, the window manager) while the stop question is open: the question
// closes unanswered, and that does not take back the stop the close made.
void TestMainWindowJob::closeWhileTheStopQuestionIsOpen() {
    PassRun run(kNow);
    run.Prepare(vehicles(2), FSim.Url());
    bool asked = false;
    run.Clock.OnWakeRequested = [&](const QDateTime&) {
        if (asked)
            return;
        asked = true;
        // Deferred so the modal question opens from the event loop, not from inside the clock
        // callback.
        QTimer::singleShot(0, run.Window.get(), [&] {
            ModalWatch watch(QStringLiteral("closing the window should have closed the stop question"));
            watch.OnShown([&](QWidget* dlg) {
                run.Window->close();
                dlg->close();
            });
            run.Window->ZeltTouchButton1->click();
            QVERIFY(watch.Seen());
        });
    };
    QVERIFY(run.Run());
    QVERIFY(asked);
    QVERIFY(run.Window->StopFortat);
    QVERIFY(!run.Window->isVisible());
    // The first vehicle's reading, stored before the wait; the second vehicle is never asked.
    QCOMPARE(run.Readings().size(), 2 + 1);
    const QStringList m = run.Messages();
    QCOMPARE(count(m, QStringLiteral("Oprire fortata update ")), 0);
    // A stop made by closing logs no "Oprire fortata update" line, so the first vehicle's distance
    // stays last.
    QCOMPARE(m.last(), QStringLiteral("KM returnati : 12,500"));
}

void TestMainWindowJob::rejectedInsertShowsTheErrorAndStaysOpen() {
    TZeltGlobalException handler;
    OdolinkApplication::SetErrorHandler(
        [&](QObject* s, const std::exception& e) { handler.OnException(s, e); });
    QList<TZeltAutoAnswer> shown;
    ZeltSetAutoAnswer(true);
    ZeltSetAutoAnswerObserver([&](const TZeltAutoAnswer& a) { shown << a; });

    PassRun run(kNow);
    run.Prepare(vehicles(1), FSim.Url());
    // Every insert into NPARC0 now aborts with "reading rejected", so the first reading cannot be
    // stored.
    run.Sql(QStringLiteral(
        "CREATE TRIGGER no_more BEFORE INSERT ON NPARC0 BEGIN SELECT RAISE(ABORT, 'reading rejected'); END"));
    QVERIFY(run.Run());
    ZeltSetAutoAnswer(false);
    ZeltSetAutoAnswerObserver({});
    OdolinkApplication::SetErrorHandler({});

    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].Title, QStringLiteral("Eroare"));
    QCOMPARE(shown[0].Kind, mtError);
    QVERIFY2(shown[0].Message.contains(QStringLiteral("reading rejected")), qPrintable(shown[0].Message));
    QVERIFY(run.Window->isVisible());
    QCOMPARE(run.Messages().last(), QStringLiteral("Final Update Kilometri bord"));
    // The log file is written only when the window closes, not when the pass ends with this error.
    QVERIFY(!QFile::exists(run.Window->LogFileName()));
    run.Window->close();
    QVERIFY(QFile::exists(run.Window->LogFileName()));
}

void TestMainWindowJob::windowColours() {
    PassRun run(kNow);
    run.Prepare(vehicles(0), FSim.Url());
    // The timer is stopped so the grab shows the idle window.
    run.Window->Timer1->stop();
    run.Window->show();
    // 1 of 2 is half done, so the left end of the bar is green and the right end is grey.
    run.Window->gauge->SetMaxValue(2);
    run.Window->gauge->SetProgress(1);
    QVERIFY(QTest::qWaitForWindowExposed(run.Window.get()));
    const QImage img = run.Window->grab().toImage();
    const QRect client = run.Window->ClientRect();
    // Title bar in the form colour, with a white caption from x = 50.
    QCOMPARE(QColor(img.pixel(client.left() + 200, client.top() + 2)), QColor(46, 121, 167));
    bool white = false;
    for (int x = client.left() + 50; x < client.left() + 150 && !white; ++x)
        for (int y = client.top(); y < client.top() + 20 && !white; ++y)
            white = QColor(img.pixel(x, y)) == QColor(Qt::white);
    QVERIFY(white);
    // The gauge: half done, bar green on grey.
    const QRect g = run.Window->gauge->geometry();
    QCOMPARE(QColor(img.pixel(g.left() + 3, g.bottom() - 2)), QColor(15, 193, 113));
    QCOMPARE(QColor(img.pixel(g.right() - 3, g.bottom() - 2)), QColor(182, 182, 182));
    // The stop button sits at the top right, unlit on the form colour.
    const QRect b = run.Window->ZeltTouchButton1->geometry();
    QCOMPARE(b.right(), client.right());
    QCOMPARE(b.top(), client.top());
    QCOMPARE(QColor(img.pixel(b.left() + 2, b.top() + 2)), QColor(46, 121, 167));
}

ODOLINK_TEST_MAIN(TestMainWindowJob)
#include "tst_mainwindowjob.moc"
