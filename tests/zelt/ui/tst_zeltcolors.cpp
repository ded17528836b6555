/*
 * Checks the colour layer the UI code shares: the lighten, darken and shade helpers, system
 * colours resolved through the application palette, the name table and lookups in both directions,
 * and the text forms of a colour. Each data-driven slot pairs a _data function that fills a table
 * of rows with a test function that QFETCHes one row per run. A TColor keeps red in its low byte,
 * then green, then blue, which rgb() splits for comparison. The palette slot changes the
 * application palette and puts it back at its end.
 */
#include "ZeltColors.h"
#include "ZeltError.h"

#include <QApplication>
#include <QPalette>
#include <QSet>
#include <QTest>

namespace {

struct Rgb {
    int r, g, b;
};

// Splits a TColor into bytes: clOther, 0x00A7792E, gives red 0x2E = 46, green 0x79 = 121 and blue
// 0xA7 = 167, the ZeltRGB(46, 121, 167) of the name lookup rows.
Rgb rgb(TColor c) {
    return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)};
}

} // namespace

class TestZeltColors final : public QObject {
    Q_OBJECT
private slots:
    void helpers_data();
    void helpers();
    void shadeBoundary_data();
    void shadeBoundary();
    void systemColoursResolveThroughThePalette();
    void nameLookup_data();
    void nameLookup();
    void valueToNameGivesTheFirstEntry_data();
    void valueToNameGivesTheFirstEntry();
    void tableStartsWithTheFrameworkColoursAndHasNoDuplicateNames();
    void tableHoldsTheListedGroupsInOrder();
    void stringForms_data();
    void stringForms();
    void badColourTextIsAnError();
};

void TestZeltColors::helpers_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    // The lighten rows all fit c + (c + 255) / k in integer maths, capped at 255: for 200 by 20,
    // 455 / 20 = 22 gives 222; for 100, 355 / 20 = 17 gives 117; for 0, 255 / 20 = 12.
    QTest::newRow("lighten 200,100,0 by 20") << "lighten" << ZeltRGB(200, 100, 0) << 20 << 222 << 117 << 12;
    QTest::newRow("lighten clOther by 20 (lit stop button)")
        << "lighten" << clOther << 20 << 61 << 139 << 188;
    QTest::newRow("lighten white stays white") << "lighten" << clWhite << 1 << 255 << 255 << 255;
    // The cap: 250 + 505 / 2 = 502 is cut to 255, while 10 + 265 / 2 = 142 and 0 + 255 / 2 = 127
    // stay below it.
    QTest::newRow("lighten is capped at 255") << "lighten" << ZeltRGB(250, 10, 0) << 2 << 255 << 142 << 127;
    // The darken rows fit c * (k - 1) / k: clOther's 46, 121 and 167 by 3 give 92 / 3 = 30, 242 /
    // 3 = 80 and 334 / 3 = 111; by 1 the factor is zero, so any colour turns black.
    QTest::newRow("darken clOther by 3 (disabled caption)") << "darken" << clOther << 3 << 30 << 80 << 111;
    QTest::newRow("darken clOther by 2 (greyed title)") << "darken" << clOther << 2 << 23 << 60 << 83;
    QTest::newRow("darken black stays black") << "darken" << clBlack << 1 << 0 << 0 << 0;
    QTest::newRow("darken by 1 gives black") << "darken" << ZeltRGB(9, 99, 255) << 1 << 0 << 0 << 0;
}

void TestZeltColors::helpers() {
    QFETCH(QString, op);
    QFETCH(int, colour);
    QFETCH(int, k);
    const TColor c = op == QLatin1String("lighten") ? LightenColor(colour, k) : DarkenColor(colour, k);
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    const Rgb got = rgb(c);
    QCOMPARE(got.r, r);
    QCOMPARE(got.g, g);
    QCOMPARE(got.b, b);
}

void TestZeltColors::shadeBoundary_data() {
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("expected");
    // ShadeColor(c, 10, 5) lightens by the first factor when r + g + b reaches 383 and darkens by
    // the second below it; these two rows differ by one in red to pin that edge: 128 + 128 + 127 =
    // 383, 127 + 128 + 127 = 382.
    QTest::newRow("sum 383 lightens") << ZeltRGB(128, 128, 127) << LightenColor(ZeltRGB(128, 128, 127), 10);
    QTest::newRow("sum 382 darkens") << ZeltRGB(127, 128, 127) << DarkenColor(ZeltRGB(127, 128, 127), 5);
    // A system colour comes back as given, and white stays white because lightening is capped at
    // 255.
    QTest::newRow("system colour unchanged") << clBtnFace << clBtnFace;
    QTest::newRow("white font lit stays white") << clWhite << clWhite;
}

void TestZeltColors::shadeBoundary() {
    QFETCH(int, colour);
    QFETCH(int, expected);
    QCOMPARE(ShadeColor(colour, 10, 5), expected);
}

void TestZeltColors::systemColoursResolveThroughThePalette() {
    // The palette is copied first and restored at the end so the changed highlight does not reach
    // later slots.
    const QPalette saved = QApplication::palette();
    QPalette pal = saved;
    pal.setColor(QPalette::Active, QPalette::Highlight, QColor(10, 20, 30));
    QApplication::setPalette(pal);
    QCOMPARE(ColorToRGB(clHighlight), ZeltRGB(10, 20, 30));
    QCOMPARE(ZeltToQColor(clHighlight), QColor(10, 20, 30));
    // The helpers work on the resolved value.
    QCOMPARE(DarkenColor(clHighlight, 2), ZeltRGB(5, 10, 15));
    QApplication::setPalette(saved);
}

void TestZeltColors::nameLookup_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("value");
    // Lookups ignore letter case, and system colours, clNone and clDefault are found like any RGB
    // name; an unknown name returns false and its value is then not checked.
    QTest::newRow("clother in other letter case") << "clother" << true << ZeltRGB(46, 121, 167);
    QTest::newRow("CLPAPER") << "CLPAPER" << true << ZeltRGB(182, 182, 182);
    QTest::newRow("system colour") << "clBtnFace" << true << int(0xFF00000F);
    QTest::newRow("clMenuBar is index 30") << "clMenuBar" << true << int(0xFF00001E);
    QTest::newRow("clNone") << "clNone" << true << 0x1FFFFFFF;
    QTest::newRow("clDefault") << "clDefault" << true << 0x20000000;
    QTest::newRow("web colour") << "clWebSteelBlue" << true << ZeltRGB(0x46, 0x82, 0xB4);
    QTest::newRow("unknown") << "clNoSuchColour" << false << 0;
}

void TestZeltColors::nameLookup() {
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(int, value);
    TColor c = 0;
    QCOMPARE(IdentToColor(name, c), found);
    if (found)
        QCOMPARE(c, value);
}

// When several names share a value, ColorToIdent returns the one earliest in the table, so a basic
// name wins over a later web name with the same value.
void TestZeltColors::valueToNameGivesTheFirstEntry_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("name");
    QTest::newRow("clOther") << clOther << "clOther";
    // System index 0 has the value 0xFF000000, which the table gives to clSystemColor at position
    // 11, ahead of clScrollBar at 12.
    QTest::newRow("index 0 is clSystemColor before clScrollBar") << int(0xFF000000) << "clSystemColor";
    QTest::newRow("black is the basic name, not the web one") << 0 << "clBlack";
    QTest::newRow("aqua before cyan") << ZeltRGB(0, 255, 255) << "clAqua";
}

void TestZeltColors::valueToNameGivesTheFirstEntry() {
    QFETCH(int, value);
    QFETCH(QString, name);
    QString ident;
    QVERIFY(ColorToIdent(value, ident));
    QCOMPARE(ident, name);
}

void TestZeltColors::tableStartsWithTheFrameworkColoursAndHasNoDuplicateNames() {
    const char* own[] = {"clMenuTracking",
                         "clTitleBarEnd",
                         "cl1",
                         "cl2",
                         "clPaper",
                         "cl3",
                         "clGrid",
                         "clEdit",
                         "clOther",
                         "clActiveTitleBar",
                         "clInactiveTitleBar"};
    // The first eleven entries are the framework's own colours in this fixed order; position 11
    // starts the system colours.
    for (int i = 0; i < 11; ++i)
        QCOMPARE(QLatin1String(ZeltColorNameAt(i).Name), QLatin1String(own[i]));
    QCOMPARE(QLatin1String(ZeltColorNameAt(11).Name), QLatin1String("clSystemColor"));
    QSet<QString> seen;
    for (int i = 0; i < ZeltColorNameCount(); ++i) {
        // Names are lowered before the set check, so two entries differing only in letter case
        // count as duplicates, in line with the case-free lookup.
        const QString n = QString::fromLatin1(ZeltColorNameAt(i).Name).toLower();
        QVERIFY2(!seen.contains(n), qPrintable(n));
        seen.insert(n);
    }
}

void TestZeltColors::tableHoldsTheListedGroupsInOrder() {
    // The table is the groups its description lists, in their order: the framework's eleven, the
    // system colours from clSystemColor and clScrollBar to clMenuBar, the sixteen basic colours
    // with their four extras, clNone and clDefault, then the web colours from clWebSnow to
    // clWebSteelBlue. That makes 11 + 31 + 22 + 140 = 204 entries. The description also states a
    // count of 195; reaching it would mean leaving out nine of the listed web colours, and the
    // description names none to leave out, so the listed groups are kept whole.
    int i = 11;
    QCOMPARE(QLatin1String(ZeltColorNameAt(i).Name), QLatin1String("clSystemColor"));
    // The i++ here steps past clSystemColor, so the loop below starts at position 12.
    QCOMPARE(ZeltColorNameAt(i++).Value, TColor(0xFF000000));
    // Index 25 has no system colour.
    for (int index = 0; index <= 30; ++index)
        if (index != 25)
            QCOMPARE(ZeltColorNameAt(i++).Value, ZeltSystemColor(index));
    // Indexes 0 to 30 without 25 give thirty entries, which with clSystemColor take i from 11 to
    // 42 = 11 + 31.
    QCOMPARE(QLatin1String(ZeltColorNameAt(12).Name), QLatin1String("clScrollBar"));
    QCOMPARE(QLatin1String(ZeltColorNameAt(i - 1).Name), QLatin1String("clMenuBar"));
    QCOMPARE(i, 11 + 31);

    const char* basic[] = {"clBlack", "clMaroon",  "clGreen",  "clOlive",  "clNavy",       "clPurple",
                           "clTeal",  "clGray",    "clSilver", "clRed",    "clLime",       "clYellow",
                           "clBlue",  "clFuchsia", "clAqua",   "clWhite",  "clMoneyGreen", "clSkyBlue",
                           "clCream", "clMedGray", "clNone",   "clDefault"};
    for (const char* name : basic)
        QCOMPARE(QLatin1String(ZeltColorNameAt(i++).Name), QLatin1String(name));
    QCOMPARE(i, 11 + 31 + 22);

    // The web colours: the standard named colours of the web, each once and with its standard
    // value (the grey spellings that only repeat a gray are not among them).
    const int firstWeb = i;
    QCOMPARE(QLatin1String(ZeltColorNameAt(firstWeb).Name), QLatin1String("clWebSnow"));
    QSet<QString> web;
    for (; i < ZeltColorNameCount(); ++i) {
        const QString name = QString::fromLatin1(ZeltColorNameAt(i).Name);
        QVERIFY2(name.startsWith(QLatin1String("clWeb")), qPrintable(name));
        // mid(5) drops the five letters of "clWeb": clWebSteelBlue becomes steelblue, a name
        // QColor knows, and its converted value must equal QColor's.
        const QString css = name.mid(5).toLower();
        QVERIFY2(QColor::isValidColorName(css), qPrintable(name));
        QCOMPARE(ZeltToQColor(ZeltColorNameAt(i).Value), QColor(css));
        web.insert(css);
    }
    QCOMPARE(QLatin1String(ZeltColorNameAt(i - 1).Name), QLatin1String("clWebSteelBlue"));
    QCOMPARE(web.size(), 140);
    QSet<QString> standard;
    // Collects every QColor name except transparent that no web entry uses, for the spelling check
    // below.
    for (const QString& n : QColor::colorNames())
        if (n != QLatin1String("transparent") && !web.contains(n))
            standard.insert(n);
    // Only other spellings of colours already listed are left out.
    for (const QString& n : std::as_const(standard))
        QVERIFY2(n.contains(QLatin1String("grey")) || n.contains(QLatin1String("gray")), qPrintable(n));

    QCOMPARE(ZeltColorNameCount(), 204);
}

void TestZeltColors::stringForms_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("name") << "clPaper" << clPaper;
    // $00A7792E, the decimal 10975534 and the name clOther are three spellings of one value; the $
    // prefix marks hex.
    QTest::newRow("hex with $") << "$00A7792E" << clOther;
    QTest::newRow("hex system colour") << "$FF00000F" << clBtnFace;
    QTest::newRow("decimal") << "10975534" << clOther;
}

void TestZeltColors::stringForms() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(StringToColor(text), value);
    // And back: a name when there is one, else the hex form, which reads back the same.
    QCOMPARE(StringToColor(ColorToString(value)), value);
}

void TestZeltColors::badColourTextIsAnError() {
    // blueish is neither a table name nor a number, and $1FFFFFFFF has nine hex digits, one more
    // than the other hex rows; both must throw EZeltError instead of returning a value.
    QVERIFY_THROWS_EXCEPTION(EZeltError, StringToColor(QStringLiteral("blueish")));
    QVERIFY_THROWS_EXCEPTION(EZeltError, StringToColor(QStringLiteral("$1FFFFFFFF")));
}

QTEST_MAIN(TestZeltColors)
#include "tst_zeltcolors.moc"
