// What reaches the screen, measured in pixels: the message dialog's text at the size its font
// height asks for, and pictures without a fringe of their transparent key colour.
#include "ZeltButtons.h"
#include "ZeltFonts.h"
#include "ZeltMessage.h"
#include "ZeltMessageDlg.h"
#include "ZeltTexte.h"
#include "ZeltUi.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

const QColor kSilver(192, 192, 192);

// Shows the dialog with `call` and, once it is up, hands it to `act`, which must close it.
bool withOpenDialog(const std::function<TModalResult()>& call,
                    const std::function<void(TMessageForm*)>& act) {
    bool seen = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<TMessageForm*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible())
            return;
        poll.stop();
        seen = true;
        act(dlg);
    });
    // Nothing answers a dialog that never came up in time: the test fails instead of waiting.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    giveUp.start(20000);
    poll.start();
    call();
    return seen;
}

// Rows [first, last] of `img` holding a pixel of `colour`; an empty range when there is none.
std::pair<int, int> rowsOf(const QImage& img, const QColor& colour) {
    int first = -1;
    int last = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == colour) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

// A pixel the key colour (255, 0, 255) has tinted: red and blue both well above green. None of the
// pictures measured here has such a colour of its own.
bool keyTinted(QRgb p) {
    return qMin(qRed(p), qBlue(p)) - qGreen(p) > 24;
}

} // namespace

class TestZeltLook final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void messageTextBand_data();
    void messageTextBand();
    void noKeyColourAroundPictures_data();
    void noKeyColourAroundPictures();

private:
    QTemporaryDir FDir;
};

void TestZeltLook::initTestCase() {
    QVERIFY(FDir.isValid());
    QVERIFY(QDir::setCurrent(FDir.path()));
    if (!ZeltFonts::LookAlikesLoaded())
        QSKIP("the look-alike fonts (fonts-wine) are not installed");
}

void TestZeltLook::messageTextBand_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("band");
    // Height -13 is a character height of 13 pixels: the face's 16-pixel cell (ascent 13, descent
    // 3), whose letters span 13 rows from ascender to descender, with capitals 10 high. The 13-pixel
    // cell (height -11) spans 11 rows.
    QTest::newRow("ascenders and descenders: the stop question")
        << QStringLiteral("Opresti procesul de actualizare ?") << 13;
    QTest::newRow("capitals alone") << QStringLiteral("EROARE") << 10;
}

void TestZeltLook::messageTextBand() {
    QFETCH(QString, message);
    QFETCH(int, band);
    std::pair<int, int> rows{-1, -1};
    const bool seen = withOpenDialog(
        [&] {
            return ZeltMessageDlg(message, QStringLiteral("Confirmare"), mtConfirmation, {mbYes, mbNo}, mbYes,
                                  0);
        },
        [&](TMessageForm* dlg) {
            const QRect label(dlg->MsgLAbel->mapTo(dlg, QPoint(0, 0)), dlg->MsgLAbel->size());
            rows = rowsOf(dlg->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(label), kSilver);
            dlg->close();
        });
    QVERIFY(seen);
    QVERIFY(rows.first >= 0);
    QCOMPARE(rows.second - rows.first + 1, band);
}

void TestZeltLook::noKeyColourAroundPictures_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("numGlyphs");
    QTest::addColumn<int>("badge");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("background");
    QTest::newRow("OK glyph with its check mark") << int(mkOK) << 3 << 0 << true << QColor(57, 62, 73);
    QTest::newRow("OK glyph on a white face") << int(mkOK) << 3 << 0 << true << QColor(Qt::white);
    QTest::newRow("OK glyph on the green badge") << int(mkOK) << 3 << 1 << true << QColor(46, 121, 167);
    QTest::newRow("disabled glyph on the badge's disabled half")
        << int(mkNo) << 3 << 1 << false << QColor(46, 121, 167);
    QTest::newRow("printer of the icon strip") << int(mkPrint) << 3 << 0 << true << QColor(46, 121, 167);
    QTest::newRow("envelope of the icon strip") << int(mkMail) << 3 << 0 << true << QColor(Qt::white);
    QTest::newRow("arrow of the icon strip, badge 6's colour")
        << int(mkNext) << 2 << 6 << true << QColor(Qt::black);
    QTest::newRow("disabled icon strip") << int(mkPrint) << 2 << 0 << false << QColor(46, 121, 167);
}

void TestZeltLook::noKeyColourAroundPictures() {
    QFETCH(int, kind);
    QFETCH(int, numGlyphs);
    QFETCH(int, badge);
    QFETCH(bool, enabled);
    QFETCH(QColor, background);
    QWidget form;
    form.resize(200, 100);
    ZeltSetColorOf(&form, ZeltRGB(background.red(), background.green(), background.blue()));
    auto* b = new TZeltTouchButton(&form, TZeltButtonKind(kind));
    b->setGeometry(0, 0, 120, 50);
    b->SetCaptionVisible(false);
    b->SetNumGlyphs(numGlyphs);
    b->SetTipBulina(badge);
    form.setEnabled(enabled);

    const QImage img = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int drawn = 0;
    QStringList tinted;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            drawn += QColor(p) != background;
            if (keyTinted(p) && tinted.size() < 5)
                tinted << QStringLiteral("(%1,%2)=%3,%4,%5")
                              .arg(x)
                              .arg(y)
                              .arg(qRed(p))
                              .arg(qGreen(p))
                              .arg(qBlue(p));
        }
    QVERIFY2(drawn >= 20, "the picture is drawn");
    QVERIFY2(tinted.isEmpty(), qPrintable(tinted.join(u' ')));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ZeltUiSession ui;
    TestZeltLook t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_zeltlook.moc"
