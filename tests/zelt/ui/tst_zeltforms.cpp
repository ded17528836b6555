// The form chain: loading fix-ups, the system menu, disabling with the window, the frame and the
// pattern, customizers, modal showing, the right-click notification, transparent mode.
#include "ZeltActives.h"
#include "ZeltButtons.h"
#include "ZeltCommonInfo.h"
#include "ZeltForms.h"
#include "ZeltMessage.h"
#include "ZeltTitle.h"
#include "ZeltUi.h"

#include "ModalWatch.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

// A title form that keeps what the layers told it.
class ProbeForm final : public TZeltTitleForm {
public:
    // Fixes the name, the title and a 400 x 240 size. The frame and mask tests pick their pixels
    // from these numbers, for example row 220 (240 - 20) and the bare point (300, 200).
    explicit ProbeForm(QWidget* owner = nullptr) : TZeltTitleForm(owner) {
        setObjectName(QStringLiteral("Probe"));
        setWindowTitle(QStringLiteral("Probe"));
        resize(400, 240);
    }
    // Filled only by the override below, in arrival order and in global coordinates, so a test can
    // check both how many notifications came and where.
    QList<QPoint> RightClicks;

protected:
    // Records the point instead of acting on it, so a test can tell which of two forms was
    // notified.
    void RightClickNotification(QPoint globalPos) override { RightClicks << globalPos; }
};

// Stores each sender it is given, so a test can count the calls and check which widget made them.
class CountingCustomizer final : public TZeltCustomizer {
public:
    QList<QWidget*> Told;
    void Customize(QWidget* sender) override { Told << sender; }
};

// Renders the widget into an image, so the frame and pattern tests can read single pixels.
QImage grabForm(QWidget& form) {
    return form.grab().toImage();
}

// Returns a QColor, so results compare directly with ZeltToQColor values and Qt colours.
QColor colourAt(const QImage& img, int x, int y) {
    return img.pixelColor(x, y);
}

// Runs `act` on the popup menu that `open` brings up.
QStringList menuTexts(QMenu* menu, QList<bool>* enabled = nullptr) {
    // Walks the actions in menu order and skips separators. When enabled is given, it appends each
    // action's state in step with its text, so enabled[i] belongs to texts[i].
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) {
            texts << a->text();
            if (enabled)
                *enabled << a->isEnabled();
        }
    return texts;
}

} // namespace

// Each slot with a _data partner runs once per row, reading its columns through QFETCH.
class TestZeltForms final : public QObject {
    Q_OBJECT

private slots:
    void loadingFixesColours_data();
    void loadingFixesColours();
    void missingTitleBarAndLabelAreCreated();
    void existingTitleBarIsKept();
    void captionGoesToTheTitleBar();
    void informationLabelFollowsItsCaption();
    void minimumTrackingSize_data();
    void minimumTrackingSize();
    void maximisingPlacesTheFormAtTheOrigin_data();
    void maximisingPlacesTheFormAtTheOrigin();
    void systemMenu();
    void systemMenuOnAltSpaceAndTitleBarRightClick_data();
    void systemMenuOnAltSpaceAndTitleBarRightClick();
    void buttonList();
    void modalWindowDisablesAndRestoresButtons();
    void disablingTheFormItself();
    void skipBotoaneLeavesButtons();
    void customizers();
    void hiddenColors();
    void frame_data();
    void frame();
    void patternBackground();
    void showModalResults_data();
    void showModalResults();
    void rightClickNotifiesThePressedForm_data();
    void rightClickNotifiesThePressedForm();
    void transparentModeCutsTheWindow();
};

// The colour a definition holds and the colour shown after Loaded. 0x909090 becomes 0x808080,
// clDefault becomes 0x909090, and clOther is left alone.
void TestZeltForms::loadingFixesColours_data() {
    QTest::addColumn<int>("defined");
    QTest::addColumn<int>("shown");
    QTest::newRow("0x909090 shows as 0x808080") << 0x909090 << 0x808080;
    QTest::newRow("clDefault becomes 0x909090") << int(clDefault) << 0x909090;
    QTest::newRow("clOther stays") << int(clOther) << int(clOther);
}

void TestZeltForms::loadingFixesColours() {
    QFETCH(int, defined);
    QFETCH(int, shown);
    ProbeForm form;
    form.SetColor(defined);
    // The bar is created before Loaded, so it plays the part of a bar from the definition, and the
    // check below requires that Loaded keeps it.
    auto* bar = new TZeltTitleBar(&form);
    form.Loaded();
    QCOMPARE(form.Color(), TColor(shown));
    QCOMPARE(form.TitleBar(), bar);
    // A plain bar of the definition takes the form's colour (before the title layer's fix) as both
    // gradient colours.
    QCOMPARE(form.TitleBar()->StartColor(), defined == 0x909090 ? TColor(0x808080) : TColor(defined));
    // Start and end are equal, so the gradient is flat.
    QCOMPARE(form.TitleBar()->EndColor(), form.TitleBar()->StartColor());
}

void TestZeltForms::missingTitleBarAndLabelAreCreated() {
    // Nothing calls Loaded here. Showing the form is what creates the bar and the label.
    ProbeForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TZeltTitleBar* bar = form.TitleBar();
    TZeltFmtLabel* label = form.LabelInfo();
    QVERIFY(bar && label);
    // Both generated names carry the suffix 1.
    QCOMPARE(bar->objectName(), QStringLiteral("ZeltTitleBar1"));
    QCOMPARE(label->objectName(), QStringLiteral("FmtLabelInfo1"));
    QCOMPARE(bar->parentWidget(), &form);
    QVERIFY(!bar->Grayed());
    QCOMPARE(bar->TitleColor(), clWhite);
    QCOMPARE(label->Caption(), QString());
    QCOMPARE(label->Alignment(), taRightJustify);
    QVERIFY(label->Transparent());
    QCOMPARE(label->FontColor(), clWhite);
    QCOMPARE(label->ShadowColor(), clBlack);
    // The label font is set by pixel size, 11, not by points.
    QCOMPARE(label->font().pixelSize(), 11);
    QVERIFY(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The label sits at the right end of the bar: its left counts from the client area's origin.
    QCOMPARE(label->x(), form.ClientRect().x() + form.width() - label->width() - 30);
    QCOMPARE(label->y(), form.ClientRect().y() + 1);
    // The bar lies inside the frame, at the top of the client area; layouts begin below it.
    QCOMPARE(bar->geometry().topLeft(), form.ClientRect().topLeft());
    QCOMPARE(bar->width(), form.ClientRect().width());
    // QRect::bottom is inclusive, so the +1 makes the contents start on the first row below the
    // bar.
    QCOMPARE(form.contentsRect().top(), bar->geometry().bottom() + 1);
}

void TestZeltForms::existingTitleBarIsKept() {
    ProbeForm form;
    // A bar with non-default values throughout, so each reset that Loaded makes is visible in the
    // checks that follow.
    auto* bar = new TZeltTitleBar(&form);
    bar->setObjectName(QStringLiteral("MyBar"));
    bar->SetIconStyle(isHoriz);
    bar->SetEndColor(TColor(0x80000000u));
    bar->SetGrayed(true);
    bar->SetTitleColor(clBlack);
    form.Loaded();
    QCOMPARE(form.TitleBar(), bar);
    // No second bar is created beside the existing one.
    QCOMPARE(form.findChildren<TZeltTitleBar*>().size(), 1);
    QVERIFY(!bar->Grayed());
    QCOMPARE(bar->TitleColor(), clWhite);
    // Whatever end colour was set, Loaded replaces it with 0x909090.
    QCOMPARE(bar->EndColor(), TColor(0x909090));
}

void TestZeltForms::captionGoesToTheTitleBar() {
    ProbeForm form;
    // The caption is set after Loaded, so the bar it must reach already exists.
    form.Loaded();
    form.SetCaption(QStringLiteral("GPS Tracking"));
    QCOMPARE(form.TitleBar()->Caption(), QStringLiteral("GPS Tracking"));
    QCOMPARE(form.Caption(), QStringLiteral("GPS Tracking"));
}

void TestZeltForms::informationLabelFollowsItsCaption() {
    ProbeForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TZeltFmtLabel* label = form.LabelInfo();
    // rightEnd is the client origin's x plus the form width minus 30. The label's right edge must
    // stay there for a short caption and a long one, so a longer text grows the label to the left.
    const int rightEnd = form.ClientRect().x() + form.width() - 30;
    for (const QString& caption : {QStringLiteral("abc"), QStringLiteral("a much longer information text")}) {
        label->SetCaption(caption);
        QVERIFY(label->width() > 0);
        QCOMPARE(label->x() + label->width(), rightEnd);
        QCOMPARE(label->y(), form.ClientRect().y() + 1);
    }
}

// Each dimension is raised on its own to at least 30 x 10, for example 12 x 200 becomes 30 x 200.
// A larger minimum set on the form wins over that floor.
void TestZeltForms::minimumTrackingSize_data() {
    QTest::addColumn<QSize>("formMinimum"); // the form's own; empty: none
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("got");
    QTest::newRow("below 30 x 10") << QSize() << QSize(5, 3) << QSize(30, 10);
    QTest::newRow("only the width below") << QSize() << QSize(12, 200) << QSize(30, 200);
    QTest::newRow("only the height below") << QSize() << QSize(200, 2) << QSize(200, 10);
    QTest::newRow("a larger minimum of the form stays") << QSize(100, 50) << QSize(5, 3) << QSize(100, 50);
}

void TestZeltForms::minimumTrackingSize() {
    QFETCH(QSize, formMinimum);
    QFETCH(QSize, asked);
    QFETCH(QSize, got);
    ProbeForm form;
    // An invalid QSize() row means the form gets no minimum of its own.
    if (formMinimum.isValid())
        form.setMinimumSize(formMinimum);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The resize comes after showing, so the result reflects the limits that apply to the shown
    // window.
    form.resize(asked);
    QCOMPARE(form.size(), got);
    // The platform window's minimum also honours the 30 x 10 floor, not just the widget's.
    QVERIFY(form.windowHandle()->minimumSize().width() >= 30);
    QVERIFY(form.windowHandle()->minimumSize().height() >= 10);
}

// byMenu chooses between the system menu and a double click on the title bar. withMainForm
// registers a 640 x 480 main form at (200, 150). The expected result is that size placed at (0,
// 0), not at the main form's position.
void TestZeltForms::maximisingPlacesTheFormAtTheOrigin_data() {
    QTest::addColumn<bool>("byMenu");
    QTest::addColumn<bool>("withMainForm");
    QTest::newRow("title bar double click, main form 640 x 480") << false << true;
    QTest::newRow("system menu, main form 640 x 480") << true << true;
    QTest::newRow("title bar double click, no main form: the screen") << false << false;
}

void TestZeltForms::maximisingPlacesTheFormAtTheOrigin() {
    QFETCH(bool, byMenu);
    QFETCH(bool, withMainForm);
    // The main form is kept alive for the whole test, because it stays registered while the second
    // form is maximised.
    std::unique_ptr<ProbeForm> main;
    if (withMainForm) {
        main = std::make_unique<ProbeForm>();
        main->setGeometry(200, 150, 640, 480);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        ZeltCommonInfo::SetMainForm(main.get());
    }
    ProbeForm form;
    form.setGeometry(50, 60, 400, 240);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect normal = form.geometry();
    // Builds a fresh menu for every command, so each action's enabled state matches the current
    // zoom, and triggers the action whose text matches.
    auto command = [&](const QString& text) {
        auto menu = form.BuildSystemMenu();
        for (QAction* a : menu->actions())
            if (a->text() == text) {
                QVERIFY(a->isEnabled());
                a->trigger();
            }
    };
    // (100, 10) is in the title bar's own coordinates.
    auto doubleClick = [&] { QTest::mouseDClick(form.TitleBar(), Qt::LeftButton, {}, QPoint(100, 10)); };

    byMenu ? command(QStringLiteral("Ma&ximizeaza")) : doubleClick();
    // With no main form, the whole screen's size is expected instead.
    const QSize size = withMainForm ? QSize(640, 480) : form.screen()->geometry().size();
    // QTRY polls, because the geometry may be applied only after events are processed.
    QTRY_COMPARE(form.geometry(), QRect(QPoint(0, 0), size));
    QVERIFY(form.IsZoomed());
    byMenu ? command(QStringLiteral("&Restaureaza")) : doubleClick();
    // Restoring returns to the geometry recorded before maximising.
    QTRY_COMPARE(form.geometry(), normal);
    QVERIFY(!form.IsZoomed());
    // Clears the registration, so later tests do not see a main form.
    ZeltCommonInfo::SetMainForm(nullptr);
}

void TestZeltForms::systemMenu() {
    ProbeForm form;
    QList<bool> enabled;
    // The menu comes back as an owning pointer, and menuTexts reads it through get().
    auto menu = form.BuildSystemMenu();
    QVERIFY(menu);
    QCOMPARE(menuTexts(menu.get(), &enabled),
             QStringList({"&Restaureaza", "&Muta", "&Dimensioneaza", "Mi&nimizeaza", "Ma&ximizeaza",
                          "&Inchide    ALT+F4"}));
    // The last entry, the close command, is disabled.
    QCOMPARE(enabled.last(), false);
    // Not maximised: restore has nothing to do.
    QCOMPARE(enabled.first(), false);

    // A borderless form, or a form without the system menu icon, gets no menu at all.
    form.SetBorderStyle(bsNone);
    QVERIFY(!form.BuildSystemMenu());
    // The border is restored before the icon is turned off, so the null result that follows comes
    // from the icon alone.
    form.SetBorderStyle(bsSingle);
    form.SetSystemMenuIcon(false);
    QVERIFY(!form.BuildSystemMenu());
}

void TestZeltForms::systemMenuOnAltSpaceAndTitleBarRightClick_data() {
    QTest::addColumn<bool>("altSpace");
    QTest::newRow("Alt+Space") << true;
    QTest::newRow("right click on the title bar") << false;
}

void TestZeltForms::systemMenuOnAltSpaceAndTitleBarRightClick() {
    QFETCH(bool, altSpace);
    ProbeForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    QStringList seen;
    // Polled, not timed: the menu runs its own loop, which only closing it ends.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The timer is stopped first, so the texts are read only once. Closing the menu ends its
        // loop and lets the key or mouse call return.
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            poll.stop();
            seen = menuTexts(menu);
            menu->close();
        }
    });
    poll.start();
    if (altSpace) {
        QTest::keyClick(form.windowHandle(), Qt::Key_Space, Qt::AltModifier);
    } else {
        TZeltTitleBar* bar = form.TitleBar();
        // The point is 60 pixels in and halfway down the bar. It is mapped into form coordinates,
        // because the click is sent to the window handle.
        const QPoint at = bar->mapTo(&form, QPoint(60, bar->height() / 2));
        QTest::mouseClick(form.windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    }
    // QTRY waits until the poll has run. Six entries means the full system menu appeared.
    QTRY_COMPARE(seen.size(), 6);
    QCOMPARE(seen.last(), QStringLiteral("&Inchide    ALT+F4"));
}

void TestZeltForms::buttonList() {
    TZeltButtonList list;
    QWidget host;
    QList<QPushButton*> buttons;
    // Adds 17 buttons, with the even indices enabled. The capacity is 16 after the first add and
    // 32 once the 17th is added.
    for (int i = 0; i < 17; ++i) {
        buttons << new QPushButton(&host);
        list.Add(buttons.last(), i % 2 == 0);
        if (i == 0)
            QCOMPARE(list.Capacity(), 16);
    }
    QCOMPARE(list.Capacity(), 32);
    QCOMPARE(list.GetButton(16), buttons[16]);
    // Index 17 is past the end: GetButton gives nullptr, GetEnabled gives false, and SetEnabled
    // changes nothing.
    QCOMPARE(list.GetButton(17), nullptr);
    QCOMPARE(list.GetEnabled(16), true);
    QCOMPARE(list.GetEnabled(17), false);
    list.SetEnabled(17, true);
    QCOMPARE(list.GetEnabled(17), false);
    list.SetEnabled(1, true);
    QCOMPARE(list.GetEnabled(1), true);
    // Once a button is destroyed, its entry reads as nullptr, so the list follows the button's
    // lifetime.
    delete buttons[3];
    QCOMPARE(list.GetButton(3), nullptr);
}

void TestZeltForms::modalWindowDisablesAndRestoresButtons() {
    ProbeForm form;
    CountingCustomizer customizer;
    form.AddCustomizer(&customizer);
    auto* stop = new TZeltTouchButton(&form);
    stop->setGeometry(300, 40, 28, 30);
    auto* off = new QPushButton(QStringLiteral("off"), &form);
    off->setGeometry(100, 100, 60, 30);
    off->setEnabled(false);
    auto* other = new QPushButton(QStringLiteral("other"), &form);
    other->setGeometry(180, 100, 60, 30);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    stop->setFocus();
    // Three, matching the three buttons created above, including the one already disabled.
    QCOMPARE(form.Botoane.Count(), 3);

    bool stopWhile = true, otherWhile = true, grayedWhile = false;
    QDialog modal;
    // Using the dialog as the context makes the timer fire inside exec's loop. It reads the states
    // while the form is disabled, then rejects the dialog so exec returns.
    QTimer::singleShot(20, &modal, [&] {
        stopWhile = stop->isEnabled();
        otherWhile = other->isEnabled();
        grayedWhile = form.TitleBar()->Grayed();
        modal.reject();
    });
    const ModalWatch watch(QStringLiteral("the dialog should have been rejected"));
    modal.exec();
    QVERIFY(!stopWhile);
    QVERIFY(!otherWhile);
    QVERIFY(grayedWhile);
    // The customizer was told twice, and the first call came from the form itself.
    QCOMPARE(customizer.Told.size(), 2);
    QCOMPARE(customizer.Told.first(), &form);
    QVERIFY(stop->isEnabled());
    QVERIFY(other->isEnabled());
    // A button that was disabled before stays disabled.
    QVERIFY(!off->isEnabled());
    QVERIFY(!form.TitleBar()->Grayed());
    // After the dialog, focus returns to the button that held it before, which is also the one
    // FocusButton records.
    QCOMPARE(form.focusWidget(), stop);
    QCOMPARE(form.FocusButton.data(), stop);
}

void TestZeltForms::disablingTheFormItself() {
    ProbeForm form;
    auto* b = new QPushButton(QStringLiteral("b"), &form);
    auto* off = new QPushButton(QStringLiteral("off"), &form);
    off->setEnabled(false);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Disabling the form directly greys the bar, just as a modal dialog does. Re-enabling it
    // restores b and leaves off disabled.
    form.setEnabled(false);
    QVERIFY(form.TitleBar()->Grayed());
    form.setEnabled(true);
    QVERIFY(!form.TitleBar()->Grayed());
    QVERIFY(b->isEnabled());
    QVERIFY(!off->isEnabled());
}

void TestZeltForms::skipBotoaneLeavesButtons() {
    ProbeForm form;
    // With SkipBotoane set, neither a modal dialog nor EnableBotoane(false) touches the buttons.
    // Once it is cleared, the same call disables b.
    form.SkipBotoane = true;
    auto* b = new QPushButton(QStringLiteral("b"), &form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    bool enabledWhile = false;
    QDialog modal;
    QTimer::singleShot(20, &modal, [&] {
        enabledWhile = b->isEnabled();
        modal.reject();
    });
    const ModalWatch watch(QStringLiteral("the dialog should have been rejected"));
    modal.exec();
    QVERIFY(enabledWhile);
    form.EnableBotoane(false);
    QVERIFY(b->isEnabled());
    form.SkipBotoane = false;
    form.EnableBotoane(false);
    QVERIFY(!b->isEnabled());
}

void TestZeltForms::customizers() {
    ProbeForm form;
    auto* a = new CountingCustomizer;
    auto* b = new CountingCustomizer;
    auto* c = new CountingCustomizer;
    // The null and the second add of a are both ignored, so three remain: a, b and c.
    form.AddCustomizer(nullptr);
    form.AddCustomizer(a);
    form.AddCustomizer(a);
    form.AddCustomizer(b);
    form.AddCustomizer(c);
    QCOMPARE(form.CustomizerCount(), 3);
    // Removing a moves the last entry into its slot, which gives c then b.
    form.RemoveCustomizer(a);
    // The last one takes the removed one's place.
    QCOMPARE(form.Customizer(0), c);
    QCOMPARE(form.Customizer(1), b);
    // Indices outside 0..Count-1 return nullptr.
    QCOMPARE(form.Customizer(2), nullptr);
    QCOMPARE(form.Customizer(-1), nullptr);
    // a is no longer in the list, so the test deletes it. RemoveAll(true) then leaves the count at
    // 0.
    delete a;
    form.RemoveAll(true);
    QCOMPARE(form.CustomizerCount(), 0);
}

void TestZeltForms::hiddenColors() {
    ProbeForm form;
    // Three calls with the same name return, in order, 0x7C7DFC, clRed (the colour passed on the
    // first call), then 0x7C7DFC again.
    QCOMPARE(form.GetHiddenColor(QStringLiteral("Edit1"), clRed), TColor(0x7C7DFC));
    QCOMPARE(form.GetHiddenColor(QStringLiteral("Edit1"), clBlue), clRed);
    QCOMPARE(form.GetHiddenColor(QStringLiteral("Edit1"), clBlue), TColor(0x7C7DFC));
}

void TestZeltForms::frame_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("borderStyle");
    QTest::addColumn<bool>("framed");
    // Forms with a border get the frame. Tag 1234 and bsNone suppress it.
    QTest::newRow("a sizeable form gets the frame") << 0 << int(bsSizeable) << true;
    QTest::newRow("a single-border form gets the frame") << 0 << int(bsSingle) << true;
    QTest::newRow("Tag 1234 gets none") << 1234 << int(bsSizeable) << false;
    QTest::newRow("a borderless form gets none") << 0 << int(bsNone) << false;
}

void TestZeltForms::frame() {
    QFETCH(int, tag);
    QFETCH(int, borderStyle);
    QFETCH(bool, framed);
    ProbeForm form;
    form.SetColor(clOther);
    form.SetTag(tag);
    form.SetBorderStyle(TFormBorderStyle(borderStyle));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QImage img = grabForm(form);
    // Row 220 of the 240-high form, clear of the title bar and the bottom edge.
    const int y = form.height() - 20;
    const QColor body = ZeltToQColor(clOther);
    // inner is clOther lightened by 25, and second is inner lightened by a further 10.
    const QColor inner = ZeltToQColor(LightenColor(clOther, 25));
    const QColor second = ZeltToQColor(LightenColor(LightenColor(clOther, 25), 10));
    if (!framed) {
        QCOMPARE(colourAt(img, 0, y), body);
        return;
    }
    // Across the row: x = 0 is black, x = 1 is second, x = 2..5 are inner, and x = 6 is already
    // the body, so the frame is six pixels wide.
    QCOMPARE(colourAt(img, 0, y), QColor(Qt::black));
    QCOMPARE(colourAt(img, 1, y), second);
    for (int i = 2; i < 6; ++i)
        QCOMPARE(colourAt(img, i, y), inner);
    QCOMPARE(colourAt(img, 6, y), body);
    // All four edges.
    QCOMPARE(colourAt(img, form.width() - 1, y), QColor(Qt::black));
    // On the top, bottom and right edges the outermost pixel is black. On the bottom edge the row
    // above it is second, as on the left.
    QCOMPARE(colourAt(img, 100, 0), QColor(Qt::black));
    QCOMPARE(colourAt(img, 100, form.height() - 1), QColor(Qt::black));
    QCOMPARE(colourAt(img, 100, form.height() - 2), second);
}

void TestZeltForms::patternBackground() {
    ProbeForm form;
    form.SetColor(clOther);
    // MustPaint enables the pattern. Two horizontal neighbours must differ, each being white or
    // the form colour, and the diagonal neighbour must repeat the first, which is the pattern of a
    // checkerboard.
    form.MustPaint = true;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QImage img = grabForm(form);
    const QPoint p = form.contentsRect().center();
    const QColor a = colourAt(img, p.x(), p.y());
    const QColor b = colourAt(img, p.x() + 1, p.y());
    QVERIFY(a != b);
    QVERIFY(a == QColor(Qt::white) || a == ZeltToQColor(clOther));
    QVERIFY(b == QColor(Qt::white) || b == ZeltToQColor(clOther));
    QCOMPARE(colourAt(img, p.x() + 1, p.y() + 1), a);
}

void TestZeltForms::showModalResults_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    // Only the button row expects mrOk. Closing, hiding, or pressing a button without a result and
    // then closing all give mrCancel.
    QTest::newRow("a button with a modal result") << "button" << int(mrOk);
    QTest::newRow("closing the window") << "close" << int(mrCancel);
    QTest::newRow("hiding the window") << "hide" << int(mrCancel);
    QTest::newRow("a button without a modal result leaves it open") << "plain then close" << int(mrCancel);
}

void TestZeltForms::showModalResults() {
    QFETCH(QString, how);
    QFETCH(int, result);
    ProbeForm form;
    auto* ok = new TZeltNiceButton(&form, mkOK);
    ok->setGeometry(20, 60, 95, 40);
    auto* plain = new TZeltNiceButton(&form, mkCustom);
    plain->setGeometry(140, 60, 95, 40);
    bool stillOpen = false;
    // Using the form as the context makes the timer fire inside ShowModal's loop, where each row
    // acts on the open form.
    QTimer::singleShot(20, &form, [&] {
        if (how == "button") {
            ok->click();
        } else if (how == "close") {
            form.close();
        } else if (how == "hide") {
            form.hide();
        } else {
            plain->click();
            // 20 ms after the plain click, the form is checked to be still visible, then closed so
            // ShowModal returns.
            QTimer::singleShot(20, &form, [&] {
                stillOpen = form.isVisible();
                form.close();
            });
        }
    });
    const ModalWatch watch(QStringLiteral("the form should have left its modal loop"));
    QCOMPARE(form.ShowModal(), result);
    // In every row the form is hidden once ShowModal returns.
    QVERIFY(!form.isVisible());
    if (how == "plain then close")
        QVERIFY(stillOpen);
}

void TestZeltForms::rightClickNotifiesThePressedForm_data() {
    QTest::addColumn<bool>("activeBefore");
    QTest::newRow("the form already active") << true;
    // As when the press beats the activation of a window just shown, which Qt delivers later.
    QTest::newRow("another form still active") << false;
}

void TestZeltForms::rightClickNotifiesThePressedForm() {
    QFETCH(bool, activeBefore);
    ProbeForm form;
    auto* child = new QPushButton(QStringLiteral("child"), &form);
    child->setGeometry(50, 80, 100, 30);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ProbeForm other;
    // other starts at form's bottom-right corner, so it does not cover either point that is
    // clicked.
    other.move(form.geometry().bottomRight());
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // The cast gives both branches of the conditional the same type, QWidget*.
    QWidget* active = activeBefore ? static_cast<QWidget*>(&form) : &other;
    active->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), active);
    // (60, 90) lies on the child button (50, 80, 100 x 30), so the press lands on a child. The
    // left click at (200, 150), on bare area, must not add a second entry.
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, Qt::NoModifier, QPoint(60, 90));
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    QTRY_COMPARE(form.RightClicks.size(), 1);
    // The notification carries the press position converted to global coordinates.
    QCOMPARE(form.RightClicks.first(), form.mapToGlobal(QPoint(60, 90)));
    // Even when other was the active window, only the pressed form is notified.
    QVERIFY(other.RightClicks.isEmpty());
}

void TestZeltForms::transparentModeCutsTheWindow() {
    ProbeForm form;
    form.TransparentMode = true;
    auto* child = new QPushButton(QStringLiteral("child"), &form);
    child->setGeometry(50, 80, 100, 30);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.IsTransparent);
    // The mask keeps the frame, the child controls and the title bar. It drops the bare client
    // area, where (300, 200) lies in the 400 x 240 form.
    const QRegion mask = form.mask();
    QVERIFY(mask.contains(QPoint(2, 2)));      // the frame
    QVERIFY(mask.contains(QPoint(60, 90)));    // a control
    QVERIFY(!mask.contains(QPoint(300, 200))); // the bare client area
    QVERIFY(mask.contains(form.TitleBar()->geometry().center()));
}

int main(int argc, char** argv) {
    // The application comes first. The UI session is created after it and stays alive for the
    // whole run of qExec.
    QApplication app(argc, argv);
    ZeltUiSession ui;
    TestZeltForms t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_zeltforms.moc"
