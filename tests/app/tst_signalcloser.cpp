/*
 * Tests SignalCloser by starting this same executable again as a child process, selected by an
 * environment variable, and sending it POSIX signals. In "loop" mode the child sits in its event
 * loop and must end with exit code 0 and its window hidden. In "stuck" mode it never returns to
 * the event loop, and the cases expect it to end as though the signal's default action ran: after
 * a grace time for one signal, or at once on a second. The parent waits for the child's "ready"
 * line before signalling, so the closer is in place first.
 */
#include "SignalCloser.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// The child's part: a window under a SignalCloser, either in the event loop ("loop") or stuck in
// something that never returns to it ("stuck", as a database call that hangs would be).
int childMain(int argc, char** argv, const QByteArray& mode) {
    // The parent sets QT_QPA_PLATFORM to offscreen, so this child can create a widget without a
    // display.
    QApplication app(argc, argv);
    QWidget window;
    SignalCloser closer(&window);
    window.show();
    // Printed only after the closer exists and the window is shown; the parent signals only after
    // reading it.
    std::puts("ready");
    std::fflush(stdout);
    if (mode == "stuck") {
        for (;;)
            ::sleep(60);
    }
    // 3 marks a loop that returned nonzero or a window left visible, unlike the 0 the orderly
    // cases expect.
    return app.exec() == 0 && !window.isVisible() ? 0 : 3;
}

// Set, and non-empty, only in the child's environment; main uses it to choose which role to run.
const char kModeVariable[] = "ODOLINK_SIGNALCLOSER_CHILD";

struct Child {
    QProcess Process;
    explicit Child(const char* mode) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kModeVariable), QString::fromLatin1(mode));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        Process.setProcessEnvironment(env);
        // Runs the test binary itself with no arguments.
        Process.start(QCoreApplication::applicationFilePath(), {});
    }
    // Kills a child still running when the case ends, for example after a failed check, so no
    // process outlives the test.
    ~Child() {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished();
        }
    }
    // Output can arrive in pieces; each read is searched for "ready", and the wait gives up after
    // 10 seconds without new output.
    bool Ready() {
        while (!Process.readAllStandardOutput().contains("ready"))
            if (!Process.waitForReadyRead(10000))
                return false;
        return true;
    }
    void Signal(int sig) const { ::kill(pid_t(Process.processId()), sig); }
};

} // namespace

class TestSignalCloser final : public QObject {
    Q_OBJECT
private slots:
    void ends_data();
    void ends();
};

void TestSignalCloser::ends_data() {
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<bool>("orderly");
    QTest::addColumn<int>("endedBy"); // the signal whose default action ended it, when not orderly
    QTest::newRow("SIGTERM in the event loop: an orderly end")
        << QByteArray("loop") << QList<int>{SIGTERM} << true << 0;
    QTest::newRow("SIGINT in the event loop: an orderly end")
        << QByteArray("loop") << QList<int>{SIGINT} << true << 0;
    QTest::newRow("stuck: the grace time over, ended as the signal would")
        << QByteArray("stuck") << QList<int>{SIGINT} << false << int(SIGINT);
    QTest::newRow("stuck: a second signal ends it at once")
        << QByteArray("stuck") << QList<int>{SIGINT, SIGTERM} << false << int(SIGTERM);
}

// Whatever the program is doing, the signal ends it within a few seconds.
void TestSignalCloser::ends() {
    QFETCH(QByteArray, mode);
    QFETCH(QList<int>, sent);
    QFETCH(bool, orderly);
    QFETCH(int, endedBy);
    Child child(mode.constData());
    QVERIFY(child.Ready());
    for (int sig : sent) {
        child.Signal(sig);
        // The pause gives the child time to react to one signal before the next is sent.
        QTest::qWait(200);
    }
    // Allows the child up to 10 seconds to end, however it ends.
    QVERIFY2(QTest::qWaitFor([&] { return child.Process.state() == QProcess::NotRunning; }, 10000),
             "the child did not end");
    if (orderly) {
        QCOMPARE(child.Process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.Process.exitCode(), 0);
    } else {
        QCOMPARE(child.Process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.Process.exitCode(), endedBy);
    }
}

int main(int argc, char** argv) {
    const QByteArray mode = qgetenv(kModeVariable);
    // In the child, no test object is created and QTest does not run.
    if (!mode.isEmpty())
        return childMain(argc, argv, mode);
    QCoreApplication app(argc, argv);
    TestSignalCloser tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_signalcloser.moc"
