// The data-editing form: its settings file, placement on screen, close order, hidden controls and
// the keyboard macro keys.
#include "ZeltAccel.h"
#include "ZeltButtons.h"
#include "ZeltDBEditForm.h"
#include "ZeltIniFile.h"
#include "ZeltMessageDlg.h"
#include "ZeltPanel.h"
#include "ZeltPersistent.h"
#include "ZeltTabs.h"
#include "ZeltTitle.h"
#include "ZeltUi.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <optional>

namespace {

// The key the form's rows sit under: FORM@, the object name in upper case, and _0 for Tag 0;
// readers and tables are queried with this upper-case form.
const QString kKey = QStringLiteral("FORM@DEZERIRAZ_0");
// The settings file name, object name plus _0, taken relative to the current directory, which init
// points at a fresh temporary folder.
const QString kFile = QStringLiteral("DEzeriRAZ_0");

// A window as the main window is made: component name DEzeriRAZ, Tag 0, colour clOther.
class MainLike final : public TZeltDBEditForm {
public:
    // Built as the main window is: the size, colour and centring set here are the defined values
    // stored rows are compared with, and Edit1 is a named control for the hidden-controls and
    // macro slots.
    MainLike() {
        setObjectName(QStringLiteral("DEzeriRAZ"));
        setWindowTitle(QStringLiteral("GPS Tracking"));
        SetColor(clOther);
        setMinimumHeight(150);
        SetClientSize(542, 191);
        SetPosition(poScreenCenter);
        Edit = new QLineEdit(this);
        Edit->setObjectName(QStringLiteral("Edit1"));
        Edit->setGeometry(20, 60, 200, 24);
    }
    QLineEdit* Edit;
    // What the window's own close handler found on disk.
    std::optional<bool> FileWrittenAtFormClose;

protected:
    // Runs inside the close, so reading the file here records whether the WIDTH row was already on
    // disk; the optional stays empty if the handler never runs and is false when no readable file
    // holds that row.
    void FormClose(TCloseAction&) override {
        TZeltXMLControlReader r(kFile);
        FileWrittenAtFormClose = r.Loaded() && !r.ReadProperty(kKey, QStringLiteral("WIDTH")).isEmpty();
    }
};

void showAndClose(TZeltDBEditForm& form) {
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.close();
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes rows as an earlier run would have left them, before the form is built; Flush puts them on
// disk so the form's read at show finds them. Names are given in mixed case while checks read
// upper case, so both must reach the same row.
void writeRows(const QList<std::pair<QString, QString>>& rows) {
    TZeltXMLControlWriter w(kFile);
    for (const auto& [property, value] : rows)
        w.WriteProperty(kKey, property, value);
    w.Flush();
}

} // namespace

class TestZeltDBEditForm final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void closeWritesSizeAndPositionOnly();
    void colourRowRecoloursNextShow();
    void changedColourIsWrittenAndUndoneColourDropped();
    void dynamicWidthRestoresSizeAndPosition();
    void unreadableFileIgnoredAndReplaced_data();
    void unreadableFileIgnoredAndReplaced();
    void closeWithoutWritableFolderStillCloses();
    void badRowCostsOnlyThatRow_data();
    void badRowCostsOnlyThatRow();
    void controlColourRowsBothWays_data();
    void controlColourRowsBothWays();
    void placement_data();
    void placement();
    void hiddenControlsFileHidesControls();
    void f7ChangesNothingUnlessPrepared_data();
    void f7ChangesNothingUnlessPrepared();
    void macroRecordedSavedAndPlayed();

private:
    std::unique_ptr<QTemporaryDir> FDir;
    QString FOldCurrent;
};

// Each slot gets its own temporary folder as current directory, so settings files, hidden-control
// lists and macros of one slot never reach another; the name prompt is cleared for the same
// reason.
void TestZeltDBEditForm::init() {
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FOldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(FDir->path()));
    TZeltAccel::SetNamePrompt(nullptr);
}

// The old directory is restored first so the folder is no longer the working directory when it is
// deleted.
void TestZeltDBEditForm::cleanup() {
    QDir::setCurrent(FOldCurrent);
    FDir.reset();
}

void TestZeltDBEditForm::closeWritesSizeAndPositionOnly() {
    MainLike form;
    showAndClose(form);
    // SaveName is the file name and KeySaveName the key in mixed case; only the four geometry rows
    // are written, since the colour is still the defined clOther.
    QCOMPARE(form.SaveName, kFile);
    QCOMPARE(form.KeySaveName, QStringLiteral("Form@DEzeriRAZ_0"));
    QVERIFY(QFile::exists(FDir->filePath(kFile)));
    const auto table = TZeltSettingsTable::FromBytes(fileBytes(FDir->filePath(kFile)));
    QVERIFY(table);
    QCOMPARE(table->Value(kKey, QStringLiteral("WIDTH")), QString::number(form.width()));
    QCOMPARE(table->Value(kKey, QStringLiteral("HEIGHT")), QString::number(form.height()));
    QCOMPARE(table->Value(kKey, QStringLiteral("TOP")), QString::number(form.y()));
    QCOMPARE(table->Value(kKey, QStringLiteral("LEFT")), QString::number(form.x()));
    QCOMPARE(table->Value(kKey, QStringLiteral("COLOR")), QString());
    QCOMPARE(table->RowCount(), 4);
    // Stored in upper case, under the form's key.
    QVERIFY(fileBytes(FDir->filePath(kFile)).contains("Key=\"FORM@DEZERIRAZ_0\""));
    // The settings were on disk before the window's own close handler ran.
    QCOMPARE(form.FileWrittenAtFormClose, std::optional<bool>(true));
}

// With DynamicWidth off only the colour row is applied: LoadedCount counts that one row, and the
// stored 900 by 700 size is ignored.
void TestZeltDBEditForm::colourRowRecoloursNextShow() {
    const TColor stored = ZeltRGB(232, 190, 128);
    writeRows({{QStringLiteral("Color"), QString::number(stored)},
               {QStringLiteral("Width"), QStringLiteral("900")},
               {QStringLiteral("Height"), QStringLiteral("700")}});
    MainLike form;
    const QSize defined = form.size();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.Color(), stored);
    // The size rows are not read: the window keeps its definition's size.
    QCOMPARE(form.size(), defined);
    QCOMPARE(form.LoadedCount, 1);
    QVERIFY(form.FixedPosition);
    form.close();
    // Still a changed colour, so still stored.
    TZeltXMLControlReader r(kFile);
    QCOMPARE(r.ReadProperty(kKey, QStringLiteral("COLOR")), QString::number(stored));
}

void TestZeltDBEditForm::changedColourIsWrittenAndUndoneColourDropped() {
    {
        MainLike form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The first run stores this grey; the second loads it and returns to clOther; the third
        // shows clOther, which it could not if the grey row had stayed.
        form.SetColor(ZeltRGB(128, 128, 128));
        form.close();
        TZeltXMLControlReader r(kFile);
        QCOMPARE(r.ReadProperty(kKey, QStringLiteral("COLOR")), QString::number(ZeltRGB(128, 128, 128)));
    }
    {
        // The user picks the window's own colour again: the next run shows that colour.
        MainLike form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.Color(), ZeltRGB(128, 128, 128));
        form.SetColor(clOther);
        form.close();
    }
    MainLike form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.Color(), clOther);
    form.close();
}

void TestZeltDBEditForm::dynamicWidthRestoresSizeAndPosition() {
    // With DynamicWidth on and poDesigned placement all four geometry rows are taken, so
    // LoadedCount is 4 and the window sits at left 44, top 33, sized 610 by 420.
    writeRows({{QStringLiteral("Width"), QStringLiteral("610")},
               {QStringLiteral("Height"), QStringLiteral("420")},
               {QStringLiteral("Top"), QStringLiteral("33")},
               {QStringLiteral("Left"), QStringLiteral("44")}});
    MainLike form;
    form.DynamicWidth = true;
    form.SetPosition(poDesigned);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.size(), QSize(610, 420));
    QCOMPARE(form.pos(), QPoint(44, 33));
    QVERIFY(form.FixedPosition);
    QCOMPARE(form.LoadedCount, 4);
    form.close();
}

void TestZeltDBEditForm::unreadableFileIgnoredAndReplaced_data() {
    QTest::addColumn<QByteArray>("content");
    TZeltSettingsTable t;
    t.SetValue(kKey, QStringLiteral("COLOR"), QString::number(ZeltRGB(1, 2, 3)));
    const QByteArray whole = t.ToBytes();
    // Three contents the form must not use: a valid table cut short by its last 12 bytes, bytes
    // that are no settings at all, and a well-formed file whose only colour is not a number.
    QTest::newRow("truncated") << whole.left(whole.size() - 12);
    QTest::newRow("garbage") << QByteArray("\x7f\x45\x4c\x46 not settings at all");
    QTest::newRow("a colour that is no number")
        << QByteArray("<ZeltPersistent version=\"1\"><Row Key=\"FORM@DEZERIRAZ_0\" Property=\"COLOR\" "
                      "Value=\"green\"/></ZeltPersistent>");
}

void TestZeltDBEditForm::unreadableFileIgnoredAndReplaced() {
    QFETCH(QByteArray, content);
    {
        QFile f(kFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // After any of them the form keeps its defined colour, and the close writes a new readable
    // file with the geometry and no colour row.
    MainLike form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.Color(), clOther);
    form.close();
    TZeltXMLControlReader r(kFile);
    QVERIFY(r.Loaded());
    QCOMPARE(r.ReadProperty(kKey, QStringLiteral("WIDTH")), QString::number(form.width()));
    QCOMPARE(r.ReadProperty(kKey, QStringLiteral("COLOR")), QString());
}

void TestZeltDBEditForm::closeWithoutWritableFolderStillCloses() {
    // The directory is made, made current and then removed, so the form has nowhere to write its
    // settings file.
    const QString gone = FDir->filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkdir(gone));
    QVERIFY(QDir::setCurrent(gone));
    QVERIFY(QDir().rmdir(gone));
    MainLike form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
    QCOMPARE(form.FileWrittenAtFormClose, std::optional<bool>(false));
}

void TestZeltDBEditForm::badRowCostsOnlyThatRow_data() {
    QTest::addColumn<bool>("buttonRow"); // a good row for the stop button after the bad one
    QTest::newRow("COLOR=green alone") << false;
    QTest::newRow("COLOR=green, then a good button colour") << true;
}

void TestZeltDBEditForm::badRowCostsOnlyThatRow() {
    QFETCH(bool, buttonRow);
    const TColor red = ZeltRGB(200, 0, 0);
    // COLOR=green cannot be read as a colour; with buttonRow a readable button colour follows it,
    // and that row must still be applied.
    QList<std::pair<QString, QString>> rows{{QStringLiteral("Color"), QStringLiteral("green")}};
    if (buttonRow)
        rows.append({QStringLiteral("ZeltTouchButton1_Color"), QString::number(red)});
    writeRows(rows);

    MainLike form;
    auto* stop = new TZeltTouchButton(&form);
    stop->setObjectName(QStringLiteral("ZeltTouchButton1"));
    stop->SetCaption(QStringLiteral(" X"));
    // The stop button takes the top-right 28 by 30 of the client area, away from the pixel sampled
    // below.
    stop->setGeometry(form.ClientRect().right() - 28, form.ClientRect().top(), 28, 30);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Everything but the bad row as defined or stored: the colour, the button's colour, and the
    // platform's centring (not the framework's 120 pixels from the top).
    QCOMPARE(form.Color(), clOther);
    QCOMPARE(stop->Color(), buttonRow ? red : clOther);
    QVERIFY(form.FixedPosition);
    const QRect sg = form.screen()->geometry();
    // Example: on a 1920 by 1080 screen at 0,0 a 560 by 230 window gets x = (1920 - 560) / 2 = 680
    // and y = (1080 - 230) / 2 = 425.
    const QRect centred(sg.x() + (sg.width() - form.width()) / 2, sg.y() + (sg.height() - form.height()) / 2,
                        form.width(), form.height());
    QCOMPARE(form.geometry(), centred);
    // On the screen: the window's own colour where the centred window's background lies.
    const QImage screen = form.screen()
                              ->grabWindow(0, centred.x(), centred.y(), centred.width(), centred.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    QVERIFY(!screen.isNull());
    // The sample lies 100 right of the middle and 30 above the bottom, clear of Edit1 and the stop
    // button; window id 0 makes grabWindow copy that rectangle of the whole screen.
    QCOMPARE(screen.pixelColor(form.width() / 2 + 100, form.height() - 30), ZeltToQColor(clOther));

    form.close();
    const auto table = TZeltSettingsTable::FromBytes(fileBytes(kFile));
    QVERIFY(table);
    for (const char* property : {"WIDTH", "HEIGHT", "TOP", "LEFT"})
        QVERIFY(!table->Value(kKey, QLatin1String(property)).isEmpty());
    // The form's own record buttons add no rows since their colours are unchanged; a button colour
    // read from the file is written back, giving 5 rows instead of 4.
    QCOMPARE(table->Value(kKey, QStringLiteral("BRECORD_COLOR")), QString());
    QCOMPARE(table->Value(kKey, QStringLiteral("BWIZZARD_COLOR")), QString());
    QCOMPARE(table->Value(kKey, QStringLiteral("ZELTTOUCHBUTTON1_COLOR")),
             buttonRow ? QString::number(red) : QString());
    QCOMPARE(table->RowCount(), buttonRow ? 5 : 4);
}

void TestZeltDBEditForm::controlColourRowsBothWays_data() {
    QTest::addColumn<QString>("entry");
    // Each entry is a control's object name, an underscore and the colour name the form uses for
    // that control.
    QTest::newRow("grid colour") << "Grid1_Color";
    QTest::newRow("grid fixed-cell colour") << "Grid1_FixColor";
    QTest::newRow("tree colour") << "Tree1_TColor";
    QTest::newRow("tab control's middle colour") << "Tab1_MiddleCol";
    QTest::newRow("touch button colour") << "Btn1_Color";
}

void TestZeltDBEditForm::controlColourRowsBothWays() {
    QFETCH(QString, entry);
    const TColor stored = ZeltRGB(10, 20, 30);
    const TColor picked = ZeltRGB(40, 50, 60);

    // The controls the form collects at its first show, and the colour the entry stands for.
    struct Controls {
        QTableView* Grid;
        QTreeView* Tree;
        TZeltTabControl* Tab;
        TZeltTouchButton* Btn;
    };
    // The controls must exist before the first show, when the form collects them; every run builds
    // the same four with the same names and places.
    auto build = [](MainLike& form) {
        Controls c{new QTableView(&form), new QTreeView(&form), new TZeltTabControl(&form),
                   new TZeltTouchButton(&form)};
        c.Grid->setObjectName(QStringLiteral("Grid1"));
        c.Tree->setObjectName(QStringLiteral("Tree1"));
        c.Tab->setObjectName(QStringLiteral("Tab1"));
        c.Btn->setObjectName(QStringLiteral("Btn1"));
        c.Grid->setGeometry(20, 90, 150, 50);
        c.Tree->setGeometry(180, 90, 150, 50);
        c.Tab->setGeometry(340, 90, 150, 50);
        c.Btn->setGeometry(20, 150, 80, 30);
        return c;
    };
    // Reads the colour the entry stands for: the table's Base role, its horizontal header's Button
    // role, the tree's Base role, the tab control's middle colour, else the button's colour.
    auto colour = [&entry](const Controls& c) -> TColor {
        if (entry == "Grid1_Color")
            return ZeltFromQColor(c.Grid->palette().color(QPalette::Base));
        if (entry == "Grid1_FixColor")
            return ZeltFromQColor(c.Grid->horizontalHeader()->palette().color(QPalette::Button));
        if (entry == "Tree1_TColor")
            return ZeltFromQColor(c.Tree->palette().color(QPalette::Base));
        if (entry == "Tab1_MiddleCol")
            return c.Tab->MiddleCol();
        return c.Btn->Color();
    };
    // Sets that same colour as a user change would, through the widget's palette or the control's
    // own setter.
    auto setColour = [&entry](const Controls& c, TColor v) {
        auto setRole = [v](QWidget* w, QPalette::ColorRole role) {
            QPalette pal = w->palette();
            pal.setColor(role, ZeltToQColor(v));
            w->setPalette(pal);
        };
        if (entry == "Grid1_Color")
            setRole(c.Grid, QPalette::Base);
        else if (entry == "Grid1_FixColor")
            setRole(c.Grid->horizontalHeader(), QPalette::Button);
        else if (entry == "Tree1_TColor")
            setRole(c.Tree, QPalette::Base);
        else if (entry == "Tab1_MiddleCol")
            c.Tab->SetMiddleCol(v);
        else
            c.Btn->SetColor(v);
    };
    auto storedRow = [&entry] {
        TZeltXMLControlReader r(kFile);
        return r.ReadProperty(kKey, entry);
    };

    // Read: a stored row gives the control its colour; kept at the close since it still differs.
    writeRows({{entry, QString::number(stored)}});
    {
        MainLike form;
        const Controls c = build(form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(colour(c), stored);
        form.close();
    }
    QCOMPARE(storedRow(), QString::number(stored));

    // Written: a colour changed while the window is open is stored at the close.
    QVERIFY(QFile::remove(kFile));
    TColor defined = 0;
    {
        MainLike form;
        const Controls c = build(form);
        // defined is read before the show and checked after it: with no stored row the show must
        // leave it as built.
        defined = colour(c);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(colour(c), defined);
        setColour(c, picked);
        form.close();
    }
    QCOMPARE(storedRow(), QString::number(picked));

    // Back to the defined colour: the row goes.
    {
        MainLike form;
        const Controls c = build(form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(colour(c), picked);
        // This run first reads the row the second phase stored, then restores the defined colour,
        // after which the close drops the row.
        setColour(c, defined);
        form.close();
    }
    QCOMPARE(storedRow(), QString());
}

void TestZeltDBEditForm::placement_data() {
    QTest::addColumn<bool>("dynamicWidth");
    QTest::addColumn<int>("extraHeight"); // beyond the screen's height; 0: the window's own
    QTest::addColumn<QString>("expect");
    QTest::newRow("platform centring, no stored position") << false << 0 << "centred";
    QTest::newRow("window taller than the screen is placed at top 0") << false << 100 << "top 0";
    // With DynamicWidth and no stored position the window is centred across and put 120 scaled
    // pixels below the screen top: at Scale 1.5, qRound(180) = 180.
    QTest::newRow("no stored position: centred horizontally, 120 from the top") << true << 0 << "120";
    QTest::newRow("taller than the screen without stored position: top 0") << true << 50 << "top 0";
}

void TestZeltDBEditForm::placement() {
    QFETCH(bool, dynamicWidth);
    QFETCH(int, extraHeight);
    QFETCH(QString, expect);
    MainLike form;
    form.DynamicWidth = dynamicWidth;
    const QRect sg = form.screen()->geometry();
    // extraHeight makes the window taller than the screen, which both placement modes must put at
    // the screen top.
    if (extraHeight)
        form.resize(form.width(), sg.height() + extraHeight);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect g = form.geometry();
    // Every row is centred horizontally and must keep a minimum width of at least 400.
    QCOMPARE(g.x(), sg.x() + (sg.width() - g.width()) / 2);
    if (expect == "top 0")
        QCOMPARE(g.y(), sg.y());
    else if (expect == "120")
        QCOMPARE(g.y(), sg.y() + qRound(120 * form.Scale()));
    else
        QCOMPARE(g.y(), sg.y() + (sg.height() - g.height()) / 2);
    QVERIFY(form.minimumWidth() >= 400);
    form.close();
}

void TestZeltDBEditForm::hiddenControlsFileHidesControls() {
    {
        // The hidden-controls file is the settings name plus _Hidden, one object name per line.
        QFile f(kFile + QStringLiteral("_Hidden"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write("Edit1\nNoSuchControl\n");
    }
    MainLike form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Ascunse keeps every listed name in order, even one no control has; that unknown name causes
    // no error while Edit1 is hidden.
    QCOMPARE(form.Ascunse, QStringList({"Edit1", "NoSuchControl"}));
    QVERIFY(!form.Edit->isVisible());
    form.close();
}

void TestZeltDBEditForm::f7ChangesNothingUnlessPrepared_data() {
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("reported");
    QTest::newRow("the user cancels") << true << "" << false;
    QTest::newRow("a name that climbs out of the folder") << false << "../../evil" << true;
    QTest::newRow("a name with a path separator") << false << "a/b" << true;
    QTest::newRow("an empty name") << false << "   " << true;
}

void TestZeltDBEditForm::f7ChangesNothingUnlessPrepared() {
    QFETCH(bool, cancel);
    QFETCH(QString, name);
    QFETCH(bool, reported);
    int asked = 0;
    // The prompt counts its calls and gives the row's answer only when offered Default, so asked
    // shows one prompt per F7 press.
    TZeltAccel::SetNamePrompt([&](QWidget*, const QString& current) -> std::optional<QString> {
        ++asked;
        if (current != QStringLiteral("Default"))
            return QStringLiteral("unexpected");
        return cancel ? std::nullopt : std::optional<QString>(name);
    });
    QStringList messages;
    // Message boxes are answered automatically and their texts collected, so an invalid name
    // yields one counted message instead of a blocking dialog.
    ZeltSetAutoAnswer(true);
    ZeltSetAutoAnswerObserver([&](const TZeltAutoAnswer& a) { messages << a.Message; });
    MainLike form;
    form.AccelBaseFolder = FDir->path();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::keyClick(form.windowHandle(), Qt::Key_F7);
    // Both are switched off before the checks, so a failing check cannot leave automatic answers
    // on for later slots.
    ZeltSetAutoAnswer(false);
    ZeltSetAutoAnswerObserver(nullptr);
    QCOMPARE(asked, 1);
    QVERIFY(!form.WM_RecordMODE);
    QVERIFY(!form.RecPanel->isVisible());
    QCOMPARE(messages.size(), reported ? 1 : 0);
    // Neither the Accel folder nor a file beside the temporary folder may appear: a refused name
    // writes nothing anywhere.
    QVERIFY(!QDir(FDir->filePath(QStringLiteral("Accel"))).exists());
    QVERIFY(!QFileInfo::exists(FDir->filePath(QStringLiteral("../evil.XML"))));
    form.close();
}

void TestZeltDBEditForm::macroRecordedSavedAndPlayed() {
    TZeltAccel::SetNamePrompt(
        [](QWidget*, const QString&) -> std::optional<QString> { return QStringLiteral("Test"); });
    // Macros live under Accel in a folder named by the object name and the window title with its
    // space removed.
    const QString folder = FDir->filePath(QStringLiteral("Accel/DEzeriRAZ_GPSTracking/"));
    {
        MainLike form;
        form.AccelBaseFolder = FDir->path();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Activation gives the window keyboard focus so the F7 and F8 clicks reach it.
        form.activateWindow();
        QTest::keyClick(form.windowHandle(), Qt::Key_F7);
        QVERIFY(form.WM_RecordMODE);
        QVERIFY(form.RecPanel->isVisible());
        QCOMPARE(form.RecPanel->Caption(),
                 QStringLiteral(
                     "RecordMode: WIZZARD = Test;   Inregistreaza controlul cu <DreaptaMouse> sau < F8 >"));
        QCOMPARE(form.RecPanel->Color(), TColor(0x7C7DFC));
        QVERIFY(form.BRecord->isVisible());
        form.Edit->setFocus();
        form.Edit->setText(QStringLiteral("recorded"));
        // F8 while recording takes Edit1 and its text into the macro; the text is set first so the
        // macro holds it.
        QTest::keyClick(form.windowHandle(), Qt::Key_F8);
        // F7 and F8 are the form's: the line edit saw neither.
        QCOMPARE(form.Edit->text(), QStringLiteral("recorded"));
        // The second F7 ends recording and writes Test.XML plus the Wizzard.ini that names the
        // template.
        QTest::keyClick(form.windowHandle(), Qt::Key_F7);
        QVERIFY(!form.WM_RecordMODE);
        QVERIFY(!form.RecPanel->isVisible());
        form.close();
    }
    QVERIFY(QFile::exists(folder + QStringLiteral("Test.XML")));
    QCOMPARE(ZeltIniFile::fromFile(folder + QStringLiteral("Wizzard.ini"))
                 .ReadString(QStringLiteral("TEMPLATE"), QStringLiteral("NAME")),
             QStringLiteral("Test"));

    // A fresh form with Edit1 empty: F8 outside record mode plays the saved macro, restoring the
    // recorded text, and play mode is over once the key returns.
    MainLike form;
    form.AccelBaseFolder = FDir->path();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::keyClick(form.windowHandle(), Qt::Key_F8);
    QCOMPARE(form.Edit->text(), QStringLiteral("recorded"));
    QVERIFY(!form.WM_PlayMODE);
    QVERIFY(!form.RecPanel->isVisible());
    form.close();
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A custom main keeps a ZeltUiSession alive through every slot, made after the QApplication.
    ZeltUiSession ui;
    TestZeltDBEditForm t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_zeltdbeditform.moc"
