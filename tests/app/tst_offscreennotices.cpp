/*
 * Tests IsOffscreenNotice, which decides from a platform name and a message text whether a warning
 * is one of a few known offscreen-plugin notices, and SilenceOffscreenNotices, which drops those
 * notices from Qt's message output. Only exact texts count, and only on the offscreen platform.
 */
#include "OffscreenNotices.h"

#include <QGuiApplication>
#include <QTest>

namespace {

// Global because a Qt message handler is a plain function and cannot carry state of its own.
QStringList captured;

void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    captured << message;
}

} // namespace

class TestOffscreenNotices final : public QObject {
    Q_OBJECT
private slots:
    void recognised_data();
    void recognised();
    void onlyTheNoticesAreDropped();
};

void TestOffscreenNotices::recognised_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("notice");
    QTest::newRow("raise, offscreen") << "offscreen"
                                      << "This plugin does not support raise()" << true;
    QTest::newRow("size hints, offscreen") << "offscreen"
                                           << "This plugin does not support propagateSizeHints()" << true;
    QTest::newRow("masks, offscreen") << "offscreen"
                                      << "This plugin does not support setting window masks" << true;
    // The same text on another platform is kept.
    QTest::newRow("raise on a real display") << "xcb"
                                             << "This plugin does not support raise()" << false;
    // Missing fonts or OpenGL are real trouble, even offscreen.
    QTest::newRow("application fonts") << "offscreen"
                                       << "This plugin does not support application fonts" << false;
    QTest::newRow("OpenGL") << "offscreen"
                            << "This plugin does not support createPlatformOpenGLContext!" << false;
    // A longer text is not a notice: the match is on the whole message.
    QTest::newRow("longer text") << "offscreen"
                                 << "This plugin does not support raise() on Tuesdays" << false;
    QTest::newRow("other warning") << "offscreen"
                                   << "QSqlDatabase: QOCI driver not loaded" << false;
}

void TestOffscreenNotices::recognised() {
    QFETCH(QString, platform);
    QFETCH(QString, message);
    QFETCH(bool, notice);
    QCOMPARE(IsOffscreenNotice(platform, message), notice);
}

void TestOffscreenNotices::onlyTheNoticesAreDropped() {
    // Needs the offscreen platform, or the notices would not count as notices.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    // capture is installed before the filter, and real warnings are expected to still reach it, so
    // the filter must pass what it keeps on to the handler installed before it.
    const QtMessageHandler before = qInstallMessageHandler(capture);
    SilenceOffscreenNotices();
    captured.clear();
    qWarning("This plugin does not support raise()");
    qWarning("This plugin does not support propagateSizeHints()");
    qWarning("QFile: a real warning");
    // Puts back the original handler, which removes the filter as well.
    qInstallMessageHandler(before);
    QCOMPARE(captured, QStringList{QStringLiteral("QFile: a real warning")});
}

QTEST_MAIN(TestOffscreenNotices)
#include "tst_offscreennotices.moc"
