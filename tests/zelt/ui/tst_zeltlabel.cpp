/*
 * Tests the markup parser and the formatted label that draws it. The parser's output is turned
 * into short bracketed text by describe(), so each markup row compares one expected string. Parent
 * supplies a 300 x 100 coloured widget holding a white, shadowed, transparent label, and countIn
 * and the pixel scans check what is actually drawn. Size and placement tests call Arrange after
 * setting the caption and alignment. The UI session is created in initTestCase and kept for the
 * whole run, because QTEST_MAIN supplies the application.
 */
#include "ZeltActives.h"
#include "ZeltFonts.h"
#include "ZeltForms.h"
#include "ZeltLabelMarkup.h"
#include "ZeltUi.h"

#include <QFontMetrics>
#include <QImage>
#include <QTest>

#include <memory>

namespace {

// One fixed font is used both as the parser's base and for the metric checks, so the widths
// computed by the tests match the label's.
QFont labelFont() {
    return ZeltFonts::FromHeight(QStringLiteral("MS Sans Serif"), 14);
}

// Lines in brackets, runs separated by commas; after a run's text, in braces, what differs from
// the label's font: b(old), i(talic), sh(adow), px=<pixel size>, c=<red,green,blue or system>.
QString describe(const QList<TZeltMarkupLine>& lines) {
    // Runs are compared with the base font's pixel size. A colour prints as red,green,blue taken
    // from the low byte upwards, for example 0x0000FF gives c=255,0,0, and a negative colour
    // prints as sys plus its low byte.
    const QFont base = labelFont();
    QStringList out;
    for (const TZeltMarkupLine& l : lines) {
        QStringList runs;
        for (const TZeltMarkupRun& r : l.Runs) {
            QStringList marks;
            if (r.Font.bold())
                marks << "b";
            if (r.Font.italic())
                marks << "i";
            if (r.Shadow)
                marks << "sh";
            if (r.Font.pixelSize() != base.pixelSize())
                marks << QStringLiteral("px=%1").arg(r.Font.pixelSize());
            // clWhite is the default colour that markup() passes to the parser, so it is left out.
            if (r.Color != clWhite) {
                if (r.Color < 0)
                    marks << QStringLiteral("c=sys%1").arg(r.Color & 0xFF);
                else
                    marks << QStringLiteral("c=%1,%2,%3")
                                 .arg(r.Color & 0xFF)
                                 .arg((r.Color >> 8) & 0xFF)
                                 .arg((r.Color >> 16) & 0xFF);
            }
            // A run with no differences prints as bare text. A shadowed run "b" prints as b{sh}.
            runs << r.Text + (marks.isEmpty() ? QString() : "{" + marks.join(',') + "}");
        }
        out << "[" + runs.join(", ") + "]";
    }
    // Lines are joined with nothing between them, so two lines read "[a][b]".
    return out.join(QString());
}

struct Parent {
    // The widget is owned here, and the label is its Qt child. The 1 x 1 start means any later
    // size comes from the caption and Arrange.
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    TZeltFmtLabel* label = nullptr;
    Parent() {
        widget->resize(300, 100);
        ZeltSetColorOf(widget.get(), clOther);
        label = new TZeltFmtLabel(widget.get());
        label->setFont(labelFont());
        label->SetFontColor(clWhite);
        label->SetShadowColor(clBlack);
        label->SetTransparent(true);
        label->setGeometry(10, 10, 1, 1);
    }
    // Converting to RGB32 makes pixelColor compare exactly with opaque colours.
    QImage shot() const { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

int countIn(const QImage& img, QColor c) {
    // Counts the pixels exactly equal to c. The shadow and empty-caption tests use it for white
    // and black.
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixelColor(x, y) == c;
    return n;
}

} // namespace

class TestZeltLabel final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void markup_data();
    void markup();
    void colourTableEnds();
    void growsToTheText_data();
    void growsToTheText();
    void neverShrinks();
    void placement_data();
    void placement();
    void bottomLabelEndsAtTheBottomOfATitleFormsClientArea();
    void shadowIsDrawnOnePixelRightAndDown();
    void rightAlignedLineEndsAtTheRightEdge();
    void emptyCaptionDrawsNothing();
    void loadingTurnsNineAndTenPointsIntoEight_data();
    void loadingTurnsNineAndTenPointsIntoEight();

private:
    std::unique_ptr<ZeltUiSession> FUi;
};

void TestZeltLabel::initTestCase() {
    // Kept in FUi until the test object is destroyed, so every slot runs inside one session.
    FUi = std::make_unique<ZeltUiSession>();
}

void TestZeltLabel::markup_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("parsed");
    // The expected pixel sizes come from PointsToPixels, so the rows hold whatever 14 and 10
    // points convert to.
    const int px14 = ZeltFonts::PointsToPixels(14);
    const int px10 = ZeltFonts::PointsToPixels(10);
    QTest::newRow("plain") << "abc"
                           << "[abc]";
    QTest::newRow("a%b%c: shadow on b") << "a%b%c"
                                        << "[a, b{sh}, c]";
    QTest::newRow("escaped at sign and 5") << "\\@5"
                                           << "[@5]";
    QTest::newRow("escaped percent, dollar, ampersand") << "\\%\\$\\&x"
                                                        << "[%$&x]";
    QTest::newRow("backslash before other text") << "a\\b"
                                                 << "[a\\b]";
    QTest::newRow("backslash last") << "a\\"
                                    << "[a\\]";
    QTest::newRow("&14Big at 14 points") << "&14Big" << QStringLiteral("[Big{px=%1}]").arg(px14);
    // \r starts a new line. Bold set by $2 carries into it, and the first line ends with an empty
    // bold run.
    QTest::newRow("second line keeps bold") << "x$2\ry"
                                            << "[x, {b}][y{b}]";
    QTest::newRow("styles 1 and 3") << "$1a$3b$0c"
                                    << "[a{i}, b{b,i}, c]";
    // $7 is not a known style, so the bold from $2 stays and the runs merge into "ab".
    QTest::newRow("other style numbers leave the style") << "$2a$7b"
                                                         << "[ab{b}]";
    QTest::newRow("code without digits changes nothing") << "a$b&c@d"
                                                         << "[abcd]";
    // Every code before z applies to that one run: $3 gives bold and italic, &10 the size, % the
    // shadow, and @9 the colour.
    QTest::newRow("changes before text change the run")
        << "$3&10%@9z" << QStringLiteral("[z{b,i,sh,px=%1,c=255,0,0}]").arg(px10);
    // All five digits are consumed, and 12345 is outside the table, so the colour is unchanged.
    QTest::newRow("all digits belong to the code") << "@12345x"
                                                   << "[x]";
    QTest::newRow("last colour of the table") << "@56x"
                                              << "[x{c=240,111,104}]";
    QTest::newRow("a system colour of the table") << "@16x"
                                                  << "[x{c=sys0}]";
    // @57 is past the table, so the red from @9 stays and the two runs merge.
    QTest::newRow("colour past the table is not read") << "@9r@57x"
                                                       << "[rx{c=255,0,0}]";
    QTest::newRow("size 0 is ignored") << "&0x"
                                       << "[x]";
    // A number too large to hold is ignored, not wrapped.
    QTest::newRow("huge number is ignored") << "&99999999999999999999x"
                                            << "[x]";
    // Two separators give three empty lines.
    QTest::newRow("empty lines") << "\r\r"
                                 << "[][][]";
}

void TestZeltLabel::markup() {
    QFETCH(QString, caption);
    QFETCH(QString, parsed);
    QCOMPARE(describe(ZeltParseLabelMarkup(caption, labelFont(), clWhite)), parsed);
}

void TestZeltLabel::colourTableEnds() {
    TColor c = 0;
    // Index 0 is black, 36 is clBtnHighlight, and 56 is the last entry, as the markup row shows.
    // 57 and -1 fail.
    QVERIFY(ZeltMarkupColor(0, c));
    QCOMPARE(c, clBlack);
    QVERIFY(ZeltMarkupColor(36, c));
    QCOMPARE(c, clBtnHighlight);
    QVERIFY(!ZeltMarkupColor(57, c));
    QVERIFY(!ZeltMarkupColor(-1, c));
}

void TestZeltLabel::growsToTheText_data() {
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("sumOfWidths");
    // Centred, the width is that of the wider line. Left or right, it is the sum of both lines'
    // advances.
    QTest::newRow("centred: the wider line") << int(taCenter) << false;
    QTest::newRow("left: the sum of both lines") << int(taLeftJustify) << true;
    QTest::newRow("right: the sum of both lines") << int(taRightJustify) << true;
}

void TestZeltLabel::growsToTheText() {
    QFETCH(int, alignment);
    QFETCH(bool, sumOfWidths);
    Parent p;
    p.label->SetAlignment(TAlignment(alignment));
    p.label->SetCaption(QStringLiteral("abc\rabcdef"));
    p.label->Arrange();
    const QFontMetrics fm(labelFont());
    const int a = fm.horizontalAdvance(QStringLiteral("abc"));
    const int b = fm.horizontalAdvance(QStringLiteral("abcdef"));
    QCOMPARE(p.label->width(), sumOfWidths ? a + b : b);
    // The height is two lines of the font's height.
    QCOMPARE(p.label->height(), 2 * fm.height());
}

void TestZeltLabel::neverShrinks() {
    Parent p;
    // A label already larger than its text keeps its 200 x 50 size after Arrange.
    p.label->setGeometry(10, 10, 200, 50);
    p.label->SetCaption(QStringLiteral("x"));
    p.label->Arrange();
    QCOMPARE(p.label->size(), QSize(200, 50));
}

void TestZeltLabel::placement_data() {
    QTest::addColumn<bool>("framed");
    QTest::addColumn<int>("align");
    QTest::addColumn<QPoint>("topLeft");
    // A 40 x 20 label in a client area of 300 x 100, first at (10, 10) from the client's origin.
    // The framed form is 320 x 120: its client area begins at (10, 10), inside the six-pixel frame
    // and a border of 4; the centred label takes the form's whole width, as the original did.
    QTest::newRow("none") << false << int(alMNone) << QPoint(10, 10);
    // Unframed trace: top gives y = 1, bottom gives 100 - 20 - 1 = 79, left gives x = 1, right
    // gives 300 - 40 - 2 = 258, and centre gives ((300 - 40) / 2, (100 - 20) / 2) = (130, 40).
    QTest::newRow("top") << false << int(alMTop) << QPoint(10, 1);
    QTest::newRow("bottom") << false << int(alMBottom) << QPoint(10, 79);
    QTest::newRow("left") << false << int(alMLeft) << QPoint(1, 10);
    QTest::newRow("right") << false << int(alMRight) << QPoint(258, 10);
    QTest::newRow("centre") << false << int(alMCenter) << QPoint(130, 40);
    QTest::newRow("framed form, none") << true << int(alMNone) << QPoint(20, 20);
    QTest::newRow("framed form, top") << true << int(alMTop) << QPoint(20, 11);
    QTest::newRow("framed form, bottom") << true << int(alMBottom) << QPoint(20, 89);
    QTest::newRow("framed form, left") << true << int(alMLeft) << QPoint(11, 20);
    QTest::newRow("framed form, right") << true << int(alMRight) << QPoint(268, 20);
    // The framed centre is x = 10 + (320 - 40) / 2 = 150 and y = 10 + (100 - 20) / 2 = 50.
    QTest::newRow("framed form, centre") << true << int(alMCenter) << QPoint(150, 50);
}

void TestZeltLabel::placement() {
    QFETCH(bool, framed);
    QFETCH(int, align);
    QFETCH(QPoint, topLeft);
    Parent p;
    std::unique_ptr<TZeltForm> form;
    const QPoint origin = framed ? QPoint(10, 10) : QPoint(0, 0);
    if (framed) {
        form = std::make_unique<TZeltForm>();
        form->SetBorderStyle(bsSizeable);
        form->SetBorderWidth(4);
        form->resize(320, 120);
        QCOMPARE(form->ClientRect(), QRect(10, 10, 300, 100));
        p.label->setParent(form.get());
    }
    p.label->setGeometry(QRect(origin + QPoint(10, 10), QSize(40, 20)));
    p.label->SetCaption(QStringLiteral("i"));
    p.label->SetAlign(TZeltAlign(align));
    p.label->Arrange();
    QCOMPARE(p.label->pos(), topLeft);
    // After the parent grows by 100 pixels, the right-aligned label has moved by the same 100, so
    // its alignment is applied again on resize.
    if (align == alMRight) {
        QWidget* parent = p.label->parentWidget();
        parent->show();
        QVERIFY(QTest::qWaitForWindowExposed(parent));
        parent->resize(parent->width() + 100, parent->height());
        QCOMPARE(p.label->x(), topLeft.x() + 100);
    }
}

void TestZeltLabel::bottomLabelEndsAtTheBottomOfATitleFormsClientArea() {
    // A form with frame, border and a title bar: the label's text is drawn at the bottom of the
    // client area, not a title bar's and a frame's height above it.
    TZeltTitleForm form;
    form.SetColor(clOther);
    form.SetBorderWidth(2);
    form.resize(300, 160);
    form.Loaded();
    auto* label = new TZeltFmtLabel(&form);
    label->setFont(labelFont());
    label->SetFontColor(clWhite);
    label->SetTransparent(true);
    label->SetAlign(alMBottom);
    label->setGeometry(60, 60, 1, 1);
    label->SetCaption(QStringLiteral("Jos"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect client = form.ClientRect();
    QVERIFY(client.top() > 0);
    // The label's bottom row is one above the client area's last row.
    QCOMPARE(label->geometry().bottom(), client.bottom() - 1);

    // Finds the lowest white row in the client area. It must fall within the label's height above
    // the client bottom, and above that bottom.
    const QImage img = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int lowest = -1;
    for (int y = client.top(); y <= client.bottom(); ++y)
        for (int x = client.left(); x <= client.right(); ++x)
            if (img.pixelColor(x, y) == Qt::white)
                lowest = y;
    QVERIFY(lowest > client.bottom() - label->height());
    QVERIFY(lowest < client.bottom());
}

void TestZeltLabel::shadowIsDrawnOnePixelRightAndDown() {
    Parent p;
    p.label->SetCaption(QStringLiteral("%I%"));
    p.label->Arrange();
    const QImage img = p.label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage parentImg = p.shot();
    QVERIFY(countIn(parentImg, QColor(255, 255, 255)) > 5);
    // Every white pixel of the I stem has its black shadow at (+1, +1), unless covered by white.
    int shadows = 0;
    for (int y = 0; y + 1 < img.height(); ++y)
        for (int x = 0; x + 1 < img.width(); ++x)
            if (img.pixelColor(x, y) == Qt::white && img.pixelColor(x + 1, y + 1) == Qt::black)
                ++shadows;
    QVERIFY(shadows > 3);

    p.label->SetCaption(QStringLiteral("I"));
    // Without the marks, no black appears anywhere on the parent.
    QCOMPARE(countIn(p.shot(), QColor(0, 0, 0)), 0);
}

void TestZeltLabel::rightAlignedLineEndsAtTheRightEdge() {
    Parent p;
    // In a 200-wide label, the rightmost white must be at x 195 or beyond and the leftmost past
    // 150, so the text sits at the right end.
    p.label->setGeometry(10, 10, 200, 20);
    p.label->SetAlignment(taRightJustify);
    p.label->SetCaption(QStringLiteral("WWW"));
    const QImage img = p.label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int rightmost = -1;
    int leftmost = img.width();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == Qt::white) {
                rightmost = std::max(rightmost, x);
                leftmost = std::min(leftmost, x);
            }
    QVERIFY(rightmost >= 195);
    QVERIFY(leftmost > 150);
}

void TestZeltLabel::emptyCaptionDrawsNothing() {
    // Nothing is drawn, and the label is neither grown nor placed by its alignment.
    Parent p;
    p.label->setGeometry(10, 10, 60, 20);
    p.label->SetAlign(alMBottom);
    // An empty caption draws no white, and Arrange leaves the 60 x 20 geometry unchanged.
    QCOMPARE(countIn(p.shot(), QColor(255, 255, 255)), 0);
    p.label->Arrange();
    QCOMPARE(p.label->geometry(), QRect(10, 10, 60, 20));
    p.label->SetCaption(QStringLiteral("x"));
    // Setting a caption applies the bottom alignment: 100 - 20 - 1 = 79.
    QCOMPARE(p.label->y(), 100 - 20 - 1);
}

void TestZeltLabel::loadingTurnsNineAndTenPointsIntoEight_data() {
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("after");
    // 9 and 10 points become 8 on loading, while 8 and 11 stay as they are.
    QTest::newRow("9 points") << 9 << 8;
    QTest::newRow("10 points") << 10 << 8;
    QTest::newRow("11 points stay") << 11 << 11;
    QTest::newRow("8 points stay") << 8 << 8;
}

void TestZeltLabel::loadingTurnsNineAndTenPointsIntoEight() {
    QFETCH(int, points);
    QFETCH(int, after);
    // A label of a form's definition, loaded with its form.
    TZeltTitleForm form;
    auto* label = new TZeltFmtLabel(&form);
    label->setFont(ZeltFonts::FromPoints(QStringLiteral("MS Sans Serif"), points));
    // The label is loaded through its form's Loaded, not on its own.
    form.Loaded();
    QCOMPARE(label->font().pixelSize(), ZeltFonts::PointsToPixels(after));
}

// QTEST_MAIN supplies the application and runs the slots, and initTestCase adds the UI session.
QTEST_MAIN(TestZeltLabel)
#include "tst_zeltlabel.moc"
