/*
 * Qt Test checks for the Zelt button widgets: the kind table, how kind, caption and modal result
 * interact, colour taken from the parent, the lit state shared through the static LitButton,
 * keyboard flashing, dialog results, exact rendered pixels and layout arithmetic. Helpers in the
 * anonymous namespace build a coloured form and a stop button, grab widgets as RGB32 images and
 * count, locate or band pixels of one exact colour. initTestCase must run first: it keeps a
 * ZeltUiSession alive for the whole run and requires the look-alike fonts that the pixel checks
 * depend on. Each test owns its form through a unique_ptr, so the form and its child buttons are
 * destroyed when the test returns.
 */
#include "ZeltButtons.h"
#include "ZeltFonts.h"
#include "ZeltPictures.h"
#include "ZeltUi.h"

#include <QDialog>
#include <QImage>
#include <QMouseEvent>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// A window in the main window's colour, as buttons are parented in the program.
std::unique_ptr<QWidget> makeForm() {
    // The 200 x 100 size leaves room for the stop button, which ends exactly at the right edge
    // (172 + 28 = 200).
    auto form = std::make_unique<QWidget>();
    form->resize(200, 100);
    ZeltSetColorOf(form.get(), clOther);
    return form;
}

// The stop button of the main window.
TZeltTouchButton* makeStopButton(QWidget* form) {
    // The form owns the button through Qt parenting, so callers get a raw pointer and never delete
    // it.
    auto* b = new TZeltTouchButton(form);
    b->SetCaption(QStringLiteral(" X"));
    b->setGeometry(172, 0, 28, 30);
    b->setFont(ZeltFonts::FromHeight(QStringLiteral("Tahoma"), 13, true));
    b->SetFontColor(clWhite);
    return b;
}

// Bounds are inclusive because QRect's right() and bottom() are the last pixel, not one past it. A
// null rect means the whole image. Matching is exact, so anti-aliased edge pixels of another shade
// are not counted.
int countPixels(const QImage& img, QColor c, QRect area = QRect()) {
    if (area.isNull())
        area = img.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += img.pixelColor(x, y) == c;
    return n;
}

// Leftmost column holding a pixel of that colour, or -1.
int firstColumnOf(const QImage& img, QColor c) {
    // Columns are scanned in the outer loop, so the first hit is the leftmost column, whatever its
    // row.
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixelColor(x, y) == c)
                return x;
    return -1;
}

// Rows holding a pixel of that colour, merged into runs.
int rowBandsOf(const QImage& img, QColor c) {
    // A band is a run of consecutive rows that each hold the colour. For example, hits in rows 3
    // to 5 and 9 to 10 give 2. Text lines separated by blank rows therefore count one band per
    // line.
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < img.height(); ++y) {
        bool hit = false;
        for (int x = 0; x < img.width() && !hit; ++x)
            hit = img.pixelColor(x, y) == c;
        if (hit && !inBand)
            ++bands;
        inBand = hit;
    }
    return bands;
}

// grab() renders even a hidden widget. Converting to RGB32 makes every pixel opaque, so pixelColor
// compares cleanly with the opaque constants and pixel() values match sets built from images
// converted the same way.
QImage shot(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The move is delivered synchronously with sendEvent at the widget's centre, so the real cursor
// position and the window system play no part.
void moveMouseOver(QWidget* w) {
    const QPointF local(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

// The exact colours the checks expect: the form colour an idle button is drawn in, the lit face,
// the disabled caption, and the caption and accelerator colours.
const QColor kFormColour(46, 121, 167);
const QColor kLitColour(61, 139, 188);
const QColor kDisabledCaption(30, 80, 111);
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);

} // namespace

class TestZeltButtons final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void kindTable_data();
    void kindTable();
    void kindCaptionAndResultRules_data();
    void kindCaptionAndResultRules();
    void parentColourIsTaken();
    void focusLightsOneButtonAtATime();
    void mouseMovesTheLitStateAndTheFocus();
    void disablingTheLitButtonForgetsIt();
    void keyboardClickFlashesThePressedLook();
    void mouseClickDoesNotFlash();
    void modalResultEndsTheDialog();
    void stopButtonPixels();
    void layoutArithmetic_data();
    void layoutArithmetic();
    void hashBreaksLines_data();
    void hashBreaksLines();
    void acceleratorLetterIsRed();
    void niceButtonAnswersOnlyOnItsFace();
    void niceButtonCaptionColours();
    void menuMarkBelowTag9989();
    void pressedLookIsSunken();
    void iconStyleDrawsTheKindsIcon_data();
    void iconStyleDrawsTheKindsIcon();

private:
    // Held for the whole run and destroyed with the test object, after every test slot has
    // finished.
    std::unique_ptr<ZeltUiSession> FUi;
};

void TestZeltButtons::initTestCase() {
    FUi = std::make_unique<ZeltUiSession>();
    // The pixel tests compare exact colours and glyph positions, which depend on the font metrics.
    QVERIFY2(ZeltFonts::LookAlikesLoaded(), "fonts-wine is needed for exact pixels");
}

// Each row pairs a kind with its table caption and modal result. The last two rows expect the
// custom entry, which shows that out-of-range values fall back to it.
void TestZeltButtons::kindTable_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("result");
    QTest::newRow("mkFirst") << int(mkFirst) << "f" << 0;
    QTest::newRow("mkOK") << int(mkOK) << "O&K" << 1;
    QTest::newRow("mkCancel") << int(mkCancel) << "&Renunt" << 2;
    QTest::newRow("mkYes") << int(mkYes) << "&Da" << 6;
    QTest::newRow("mkNo") << int(mkNo) << "&Nu" << 7;
    QTest::newRow("mkClose") << int(mkClose) << "I&esire" << 2;
    QTest::newRow("mkAll") << int(mkAll) << "&Toate" << 12;
    QTest::newRow("mkMail") << int(mkMail) << "E&Mail" << 0;
    QTest::newRow("mkYesToAll") << int(mkYesToAll) << "Toate=DA" << 14;
    QTest::newRow("mkNoToAll") << int(mkNoToAll) << "Toate=NU" << 13;
    QTest::newRow("mkCustom") << int(mkCustom) << "" << 0;
    QTest::newRow("last kind") << int(mkZar2) << "" << 0;
    QTest::newRow("out of range reads as custom") << 999 << "" << 0;
}

void TestZeltButtons::kindTable() {
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(int, result);
    // The info is taken by const reference, since the lookup returns a table entry rather than a
    // copy.
    const TZeltButtonKindInfo& info = ZeltButtonKindInfo(TZeltButtonKind(kind));
    QCOMPARE(info.Caption, caption);
    QCOMPARE(info.ModalResult, result);
}

// A null caption and a result of -1 stand for "not assigned". Only values set before SetKind are
// kept, and the rest come from the kind's table entry.
void TestZeltButtons::kindCaptionAndResultRules_data() {
    QTest::addColumn<QString>("assignedCaption");
    QTest::addColumn<int>("assignedResult");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("result");
    QTest::newRow("nothing assigned: both follow the kind") << QString() << -1 << "&Da" << 6;
    QTest::newRow("caption assigned: kept, result follows") << "Stop" << -1 << "Stop" << 6;
    QTest::newRow("result assigned: kept, caption follows") << QString() << 2 << "&Da" << 2;
    QTest::newRow("both assigned: both kept") << "Stop" << 0 << "Stop" << 0;
}

void TestZeltButtons::kindCaptionAndResultRules() {
    QFETCH(QString, assignedCaption);
    QFETCH(int, assignedResult);
    QFETCH(QString, caption);
    QFETCH(int, result);
    // A fresh button is mkCustom with a null caption, the starting point every row relies on.
    TZeltNiceButton b;
    QCOMPARE(b.Kind(), mkCustom);
    QCOMPARE(b.Caption(), QString());
    if (!assignedCaption.isNull())
        b.SetCaption(assignedCaption);
    if (assignedResult >= 0)
        b.SetModalResult(assignedResult);
    // mkYes gives caption "&Da" and result 6 according to the kind table.
    b.SetKind(mkYes);
    QCOMPARE(b.Caption(), caption);
    QCOMPARE(b.ModalResult(), result);
    // A later kind follows the same rules.
    b.SetKind(mkCustom);
    // An assigned caption survives the switch back. An unassigned one takes mkCustom's empty table
    // caption.
    QCOMPARE(b.Caption(), assignedCaption.isNull() ? QString() : assignedCaption);
}

// The button copies its parent's colour both at construction and on reparenting, and its disabled
// colour is derived from it.
void TestZeltButtons::parentColourIsTaken() {
    auto form = makeForm();
    TZeltTouchButton b(form.get());
    QCOMPARE(b.Color(), clOther);
    QCOMPARE(b.BackColor, clOther);
    QWidget other;
    ZeltSetColorOf(&other, clPaper);
    b.setParent(&other);
    QCOMPARE(b.Color(), clPaper);
    QCOMPARE(b.DisableColor(), DarkenColor(clPaper, 3));
    // b is declared before other and so outlives it. Detaching stops other's destructor from
    // deleting a stack object.
    b.setParent(nullptr);
}

void TestZeltButtons::focusLightsOneButtonAtATime() {
    auto form = makeForm();
    auto* a = new TZeltTouchButton(form.get());
    auto* b = new TZeltTouchButton(form.get());
    // Places b below a, apart from it.
    b->move(0, 40);
    form->show();
    // setFocus only gives focus inside an active window, so the test waits for activation first.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    a->setFocus();
    QVERIFY(a->IsLit());
    QCOMPARE(TZeltNiceButton::LitButton(), a);
    b->setFocus();
    QVERIFY(!a->IsLit());
    QVERIFY(b->IsLit());
    QCOMPARE(TZeltNiceButton::LitButton(), b);
    // Destroying the form deletes both buttons. The static lit pointer must be cleared then, or it
    // would dangle.
    form.reset();
    QCOMPARE(TZeltNiceButton::LitButton(), nullptr);
}

void TestZeltButtons::mouseMovesTheLitStateAndTheFocus() {
    auto form = makeForm();
    auto* a = new TZeltTouchButton(form.get());
    auto* b = new TZeltTouchButton(form.get());
    b->move(0, 40);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // a starts lit through focus, so the move must take both the light and the focus away from it.
    a->setFocus();
    moveMouseOver(b);
    QVERIFY(b->IsLit());
    QVERIFY(!a->IsLit());
    QVERIFY(b->hasFocus());
    // Leaving a focused button keeps it lit.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(b, &leave);
    QVERIFY(b->IsLit());
}

void TestZeltButtons::disablingTheLitButtonForgetsIt() {
    auto form = makeForm();
    auto* a = new TZeltTouchButton(form.get());
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    moveMouseOver(a);
    QCOMPARE(TZeltNiceButton::LitButton(), a);
    // Disabling alone must clear the static pointer, with no focus change or mouse leave involved.
    a->setEnabled(false);
    QCOMPARE(TZeltNiceButton::LitButton(), nullptr);
    QVERIFY(!a->IsLit());
}

void TestZeltButtons::keyboardClickFlashesThePressedLook() {
    auto form = makeForm();
    auto* b = makeStopButton(form.get());
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    b->setFocus();
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    // Space clicks a focused button. Right after the click the pressed look is forced on as a
    // flash.
    QTest::keyClick(b, Qt::Key_Space);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(b->ForcedDown());
    QVERIFY(b->IsLit());
    // QTRY_VERIFY polls within its timeout until a timer ends the flash. The count check
    // afterwards shows that ending it emits no second click.
    QTRY_VERIFY(!b->ForcedDown());
    QVERIFY(!b->IsMouseDown());
    QCOMPARE(clicked.count(), 1);
}

void TestZeltButtons::mouseClickDoesNotFlash() {
    auto form = makeForm();
    auto* b = makeStopButton(form.get());
    form->show();
    // Exposure is enough here: a mouse click needs neither focus nor an active window.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    // (10, 10) lies inside the 28 x 30 button. A mouse press and release must not trigger the
    // keyboard flash.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!b->ForcedDown());
    QVERIFY(!b->IsMouseDown());
}

void TestZeltButtons::modalResultEndsTheDialog() {
    QDialog dialog;
    auto* yes = new TZeltNiceButton(&dialog, mkYes);
    QSignalSpy finished(&dialog, &QDialog::finished);
    // open() shows the dialog without blocking, so the click can run afterwards in the same
    // thread.
    dialog.open();
    yes->click();
    QCOMPARE(finished.count(), 1);
    // 6 is mkYes's modal result from the kind table, passed on to the dialog.
    QCOMPARE(dialog.result(), 6);
}

void TestZeltButtons::stopButtonPixels() {
    auto form = makeForm();
    auto* b = makeStopButton(form.get());
    QCOMPARE(b->size(), QSize(28, 30));

    // The first grab happens before the form is shown, so the button is neither focused nor lit.
    QImage img = shot(b);
    QCOMPARE(img.pixelColor(1, 1), kFormColour);
    QCOMPARE(img.pixelColor(0, 0), kFormColour);
    QVERIFY(countPixels(img, kWhite) > 10);
    // The caption " X" begins at x = 5 (its leading blank is drawn too).
    QVERIFY2(firstColumnOf(img, kWhite) >= 5, qPrintable(QString::number(firstColumnOf(img, kWhite))));
    QVERIFY(firstColumnOf(img, kWhite) <= 12);
    // One band means the caption drew on a single line.
    QCOMPARE(rowBandsOf(img, kWhite), 1);

    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    b->setFocus();
    img = shot(b);
    QCOMPARE(img.pixelColor(1, 1), kLitColour);
    QCOMPARE(img.pixelColor(0, 0), kLitColour); // the frame
    // Both opposite corners take the lit colour, so the lit face covers the frame too.
    QCOMPARE(img.pixelColor(27, 29), kLitColour);
    QVERIFY(countPixels(img, kWhite) > 10);

    b->setEnabled(false);
    img = shot(b);
    QCOMPARE(img.pixelColor(1, 1), kFormColour);
    // Disabled, no white remains: the caption is redrawn in the disabled colour.
    QCOMPARE(countPixels(img, kWhite), 0);
    QVERIFY(countPixels(img, kDisabledCaption) > 10);
}

void TestZeltButtons::layoutArithmetic_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<bool>("centered");
    QTest::addColumn<bool>("captionOver");
    QTest::addColumn<QPoint>("glyph");
    QTest::addColumn<QPoint>("text");
    // Button 100 x 40, glyph 16 x 16, text 30 x 13.
    QTest::newRow("left, automatic margin")
        << int(blGlyphLeft) << -1 << -1 << false << false << QPoint(18, 12) << QPoint(51, 13);
    QTest::newRow("right, automatic margin")
        << int(blGlyphRight) << -1 << 4 << false << false << QPoint(66, 12) << QPoint(16, 13);
    QTest::newRow("top, automatic margin")
        << int(blGlyphTop) << -1 << 2 << false << false << QPoint(42, 3) << QPoint(35, 24);
    QTest::newRow("bottom, automatic margin")
        << int(blGlyphBottom) << -1 << 2 << false << false << QPoint(42, 21) << QPoint(35, 3);
    QTest::newRow("left, margin 4") << int(blGlyphLeft) << 4 << 2 << false << false << QPoint(4, 12)
                                    << QPoint(48, 13);
    QTest::newRow("right, margin 4") << int(blGlyphRight) << 4 << 2 << false << false << QPoint(62, 12)
                                     << QPoint(4, 13);
    QTest::newRow("top, margin 4") << int(blGlyphTop) << 4 << 2 << false << false << QPoint(42, 4)
                                   << QPoint(35, 26);
    QTest::newRow("bottom, margin 4")
        << int(blGlyphBottom) << 4 << 2 << false << false << QPoint(42, 23) << QPoint(35, 4);
    QTest::newRow("centered") << int(blGlyphLeft) << -1 << -1 << true << false << QPoint(42, 12)
                              << QPoint(35, 13);
    QTest::newRow("caption over the glyph")
        << int(blGlyphLeft) << -1 << -1 << false << true << QPoint(18, 12) << QPoint(35, 13);
}

void TestZeltButtons::layoutArithmetic() {
    QFETCH(int, layout);
    QFETCH(int, margin);
    QFETCH(int, spacing);
    QFETCH(bool, centered);
    QFETCH(bool, captionOver);
    QFETCH(QPoint, glyph);
    QFETCH(QPoint, text);
    TZeltTouchButton b;
    b.SetButtonLayout(TButtonLayout(layout));
    b.SetMargin(margin);
    b.SetSpacing(spacing);
    b.SetCentered(centered);
    b.SetCaptionOver(captionOver);
    // Positions come from the sizes passed in, not from real fonts or pictures, so this test needs
    // no rendering.
    const auto l = b.ComputeLayout(QSize(16, 16), QSize(30, 13), QSize(100, 40), false);
    QCOMPARE(l.Glyph, glyph);
    QCOMPARE(l.Text, text);
}

void TestZeltButtons::hashBreaksLines_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("lines");
    // The 80 x 50 size leaves room for two lines. A lone '#' is drawn literally and still gives
    // one band.
    QTest::newRow("A#B draws two lines") << "A#B" << 2;
    QTest::newRow("# alone is drawn as #") << "#" << 1;
    QTest::newRow("no hash, one line") << "AB" << 1;
}

void TestZeltButtons::hashBreaksLines() {
    QFETCH(QString, caption);
    QFETCH(int, lines);
    auto form = makeForm();
    auto* b = makeStopButton(form.get());
    // Enlarges the stop button so the captions have room.
    b->setGeometry(0, 0, 80, 50);
    b->SetCaption(caption);
    const QImage img = shot(b);
    QCOMPARE(rowBandsOf(img, kWhite), lines);
}

void TestZeltButtons::acceleratorLetterIsRed() {
    auto form = makeForm();
    auto* b = makeStopButton(form.get());
    b->setGeometry(0, 0, 80, 30);
    b->SetCaption(QStringLiteral("&Da"));
    QImage img = shot(b);
    // '&' marks the next letter, which is drawn in red.
    const int red = firstColumnOf(img, kRed);
    QVERIFY(red >= 0);
    QVERIFY(countPixels(img, kWhite) > 0);
    // The red letter comes first, the rest in the font colour.
    QVERIFY(red < firstColumnOf(img, kWhite));

    // A doubled ampersand draws one literal '&' with no accelerator, so no red appears.
    b->SetCaption(QStringLiteral("&&"));
    img = shot(b);
    QCOMPARE(countPixels(img, kRed), 0);
    QVERIFY(countPixels(img, kWhite) > 0);
}

void TestZeltButtons::niceButtonAnswersOnlyOnItsFace() {
    auto form = makeForm();
    auto* b = new TZeltNiceButton(form.get(), mkYes);
    b->setGeometry(0, 0, 95, 57);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    // (10, 2) sits near the top edge, outside the drawn face, so it gives no click. (47, 28) is
    // the centre of 95 x 57.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 2));
    QCOMPARE(clicked.count(), 0);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(47, 28));
    QCOMPARE(clicked.count(), 1);
}

void TestZeltButtons::niceButtonCaptionColours() {
    auto form = makeForm();
    auto* b = new TZeltNiceButton(form.get(), mkYes);
    b->setGeometry(0, 0, 95, 57);
    b->setFont(ZeltFonts::FromHeight(QStringLiteral("Tahoma"), 13, true));
    b->SetFontColor(clWhite);
    // Not lit: the font colour with the accelerator letter in red.
    QImage img = shot(b);
    QVERIFY(countPixels(img, kRed) > 5);
    QVERIFY(countPixels(img, kWhite) > 5);
    // Lit: all in red.
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    b->setFocus();
    img = shot(b);
    QVERIFY(countPixels(img, kRed) > 10);
    // Lit, the whole caption is red and no white pixel remains.
    QCOMPARE(countPixels(img, kWhite), 0);
    // Disabled: in the darkened face colour.
    b->setEnabled(false);
    img = shot(b);
    QCOMPARE(countPixels(img, kRed), 0);
    QVERIFY(countPixels(img, kDisabledCaption) > 10);
}

void TestZeltButtons::menuMarkBelowTag9989() {
    auto form = makeForm();
    auto* b = makeStopButton(form.get());
    b->setGeometry(0, 0, 80, 30);
    b->SetCaption(QStringLiteral("M"));
    const int plain = firstColumnOf(shot(b), kWhite);
    // Tags -9990 and -9991 draw a mark before the caption and move the caption right. -9989 draws
    // none.
    b->SetTag(-9990);
    QImage img = shot(b);
    // A red mark left of the caption, which moves 8 pixels right.
    QVERIFY(countPixels(img, kRed) > 0);
    QVERIFY(firstColumnOf(img, kRed) < firstColumnOf(img, kWhite));
    b->SetTag(-9991);
    img = shot(b);
    QCOMPARE(countPixels(img, kRed), 0);
    // A white mark this time, still left of where the caption went.
    QVERIFY(firstColumnOf(img, kWhite) < plain + 8);
    QVERIFY(firstColumnOf(img, kWhite) > plain - 3);
    b->SetTag(-9989);
    // Back at -9989 the caption returns exactly to its plain column.
    QCOMPARE(firstColumnOf(shot(b), kWhite), plain);
}

void TestZeltButtons::pressedLookIsSunken() {
    auto form = makeForm();
    auto* b = makeStopButton(form.get());
    const QColor dark = ZeltToQColor(cl3DDkShadow);
    const QColor light = ZeltToQColor(clBtnHighlight);
    // The inner edge's dark shadow is not the outer edge's shadow, so the two cannot be mixed up.
    QVERIFY(dark != ZeltToQColor(clBtnShadow));
    // Forcing the pressed look draws it without any press or focus.
    b->SetForcedDown(true);
    const QImage img = shot(b);
    // The top and left edges, including corner (0, 0), are dark.
    for (const QPoint& at : {QPoint(10, 0), QPoint(0, 15), QPoint(0, 0)})
        QCOMPARE(img.pixelColor(at), dark);
    // The bottom and right edges, including corner (27, 29), are light, which is the sunken look.
    for (const QPoint& at : {QPoint(10, 29), QPoint(27, 15), QPoint(27, 29)})
        QCOMPARE(img.pixelColor(at), light);
}

void TestZeltButtons::iconStyleDrawsTheKindsIcon_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("numGlyphs");
    QTest::addColumn<int>("badge");
    QTest::addColumn<bool>("enabled");
    // Every row expects the pixels of the kind's icon cell, taken from the strip that the badge or
    // the disabled state selects.
    QTest::newRow("mkPrint: 3 glyphs mean the icon style") << int(mkPrint) << 3 << 0 << true;
    QTest::newRow("mkMail: 3 glyphs mean the icon style") << int(mkMail) << 3 << 0 << true;
    QTest::newRow("mkOK with 2 glyphs") << int(mkOK) << 2 << 0 << true;
    QTest::newRow("mkOK with 2 glyphs, badge 6's strip") << int(mkOK) << 2 << 6 << true;
    QTest::newRow("mkOK with 2 glyphs, disabled strip") << int(mkOK) << 2 << 0 << false;
    QTest::newRow("a kind without a mark of its own") << int(mkStoc) << 2 << 0 << true;
}

void TestZeltButtons::iconStyleDrawsTheKindsIcon() {
    QFETCH(int, kind);
    QFETCH(int, numGlyphs);
    QFETCH(int, badge);
    QFETCH(bool, enabled);
    auto form = makeForm();
    auto* b = new TZeltTouchButton(form.get(), TZeltButtonKind(kind));
    b->setGeometry(0, 0, 120, 50);
    // Hiding the caption keeps text pixels out of the colour search.
    b->SetCaptionVisible(false);
    b->SetNumGlyphs(numGlyphs);
    b->SetTipBulina(badge);
    b->setEnabled(enabled);

    // The kind's cell of the strip, without its key colour.
    const QImage strip =
        ZeltPicture(enabled ? QStringLiteral("icons/%1").arg(badge) : QStringLiteral("icons/disabled"))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    // The strip holds one 32 x 32 cell per kind, and kind n's cell starts at x = 32 * n.
    QCOMPARE(strip.height(), 32);
    QCOMPARE(strip.width(), 32 * ZeltButtonKindCount);
    const QImage cell = strip.copy(32 * kind, 0, 32, 32);
    // The cell's corner pixel is treated as its key colour and left out. So is the form colour,
    // which the button background would match anyway.
    const QColor key = cell.pixelColor(0, 0);
    QSet<QRgb> colours;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (cell.pixelColor(x, y) != key && cell.pixelColor(x, y) != kFormColour)
                colours.insert(cell.pixel(x, y));
    QVERIFY(!colours.isEmpty());

    // Those colours show on the button, within a 32 x 32 square.
    const QImage img = shot(b);
    // A null QRect united with a pixel rect yields that rect, so the box grows to cover every
    // matching pixel.
    QRect box;
    int found = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (colours.contains(img.pixel(x, y))) {
                ++found;
                box |= QRect(x, y, 1, 1);
            }
    QVERIFY2(found >= 20, qPrintable(QString::number(found)));
    // Twenty or more matching pixels inside at most 32 x 32 means the icon is drawn, no larger
    // than its cell.
    QVERIFY(box.width() <= 32 && box.height() <= 32);
}

// Creates the application object the widgets need and runs the private slots in declaration order.
QTEST_MAIN(TestZeltButtons)
#include "tst_zeltbuttons.moc"
