// The framework's message dialog: markup, the stop question, answers by key and mouse, the box for
// not asking again, the owner's state while it is open, the layout rules, automatic answers.
#include "ZeltButtons.h"
#include "ZeltDBEditForm.h"
#include "ZeltMessage.h"
#include "ZeltMessageDlg.h"
#include "ZeltMessageMarkup.h"
#include "ZeltPanel.h"
#include "ZeltTexte.h"
#include "ZeltTitle.h"
#include "ZeltUi.h"

#include "ModalWatch.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Leading backquotes and trailing blanks are markup: the markup rows reduce this text to the bare
// question. Because the text carries no once-only marker, its key is that bare text too, so every
// call of askStop asks the same remembered question.
const QString kStopQuestion = QStringLiteral("``Opresti procesul de actualizare ?  ");

// Null when no modal widget is active or the active one is not a TMessageForm; used after a call
// returns to prove the dialog has gone.
TMessageForm* openDialog() {
    return qobject_cast<TMessageForm*>(QApplication::activeModalWidget());
}

// Runs `call` (which shows the dialog modally) and, once the dialog is up, `act` on it. `seen`
// tells whether a dialog was ever shown. A dialog that `act` leaves open fails the test and is
// closed, so a missed answer never hangs the suite.
struct DialogRun {
    // Stays mrNone only if `call` is never reached; otherwise it holds whatever ZeltMessageDlg
    // returned.
    TModalResult Result = mrNone;
    // True only if the watch saw a widget shown during the call; calls answered without a window
    // leave it false.
    bool Seen = false;
};

// A QVERIFY inside `act` returns only from the lambda, not from the test function, so the tests
// copy what they need into locals inside `act` and compare them after this function returns.
DialogRun withDialog(const std::function<TModalResult()>& call,
                     const std::function<void(TMessageForm*)>& act) {
    DialogRun run;
    // The watch lives on the stack for exactly the span of `call`, so it is in place before the
    // modal loop starts and is gone when this function returns.
    ModalWatch watch(QStringLiteral("the dialog should have been answered"));
    // The callback is handed any shown widget; only a TMessageForm reaches `act`, so other widgets
    // are passed over.
    watch.OnShown([&](QWidget* w) {
        if (auto* dlg = qobject_cast<TMessageForm*>(w))
            act(dlg);
    });
    // Blocks in the dialog's modal loop; `act` runs from inside this call, and the result is read
    // only after the dialog closes.
    run.Result = call();
    run.Seen = watch.Seen();
    return run;
}

// Yes and No with Yes as default; help context 0 is not negative, so the box for not asking again
// is shown. The title comes from the same text initTestCase checks to be "Confirmare".
TModalResult askStop() {
    return ZeltMessageDlg(kStopQuestion, TMl1->mlConfirmare->Text(), mtConfirmation, {mbYes, mbNo}, mbYes, 0);
}

// Maps the centre of `w`'s own rect into the coordinates of `in`; `in` must be an ancestor of `w`.
QPoint centreOf(QWidget* w, QWidget* in) {
    return w->mapTo(in, w->rect().center());
}

// A right click as the user makes it: through the window, to whatever lies under the point.
void rightClick(TMessageForm* dlg, QWidget* on) {
    // Sent to the window rather than to `on`, so the dialog finds the child under the point
    // itself, as a real press would; pressing on a button therefore reaches the button, not the
    // dialog.
    QTest::mouseClick(dlg->windowHandle(), Qt::RightButton, Qt::NoModifier, centreOf(on, dlg));
}

// The data-editing form with a stop button, as the main window has it.
struct OwnerForm {
    // The unique_ptr owns the form; Stop is its child and is deleted along with it.
    std::unique_ptr<TZeltDBEditForm> Form;
    TZeltTouchButton* Stop = nullptr;
};

OwnerForm makeOwner() {
    OwnerForm o;
    // The form is heap-made so that makeOwner can return it, and is owned through `Form`.
    o.Form = std::make_unique<TZeltDBEditForm>();
    o.Form->setObjectName(QStringLiteral("Owner"));
    o.Form->setWindowTitle(QStringLiteral("GPS Tracking"));
    o.Form->SetColor(clOther);
    // Shown with a fixed size so the stop button's position below is fixed too.
    o.Form->resize(554, 203);
    o.Stop = new TZeltTouchButton(o.Form.get());
    o.Stop->setObjectName(QStringLiteral("ZeltTouchButton1"));
    o.Stop->SetCaption(QStringLiteral(" X"));
    // A 28 by 30 button placed at the right end of the client area's top edge.
    o.Stop->setGeometry(o.Form->ClientRect().right() - 28, o.Form->ClientRect().top(), 28, 30);
    return o;
}

} // namespace

// Each slot shows at most one dialog and answers it from inside withDialog; the data rows feed
// texts, button sets and expected results.
class TestZeltMessageDlg final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs after every test function and every data row, so automatic answers, their observer and
    // the beep never carry over into the next test.
    void cleanup();

    void markup_data();
    void markup();
    void markupShownInTheDialog_data();
    void markupShownInTheDialog();
    void stopQuestion_data();
    void stopQuestion();
    void messageTextIsDrawnBold();
    void integerOverflowShowsNothing();
    void kindsGiveTitlesAndColours_data();
    void kindsGiveTitlesAndColours();
    void escapePressesTheCancelButton_data();
    void escapePressesTheCancelButton();
    void layoutLimits_data();
    void layoutLimits();
    void copiesTheMessage();
    void rightPressCopiesOnlyOnTheBackground_data();
    void rightPressCopiesOnlyOnTheBackground();
    void boxCaptionTogglesTheBox();
    void negativeHelpContextHidesTheBox();
    void ownerIsDisabledWhileOpen();
    void automaticAnswers_data();
    void automaticAnswers();
    // Last: it leaves the stop question's answer remembered for the run.
    void rememberedAnswerBeepsWithoutWindow();

private:
    // A fresh directory for the run, made current in initTestCase and removed when the test object
    // is destroyed.
    QTemporaryDir FDir;
};

void TestZeltMessageDlg::initTestCase() {
    QVERIFY(FDir.isValid());
    // The owner form writes its settings into the current directory.
    QVERIFY(QDir::setCurrent(FDir.path()));
    // Every stop question takes its title from TMl1, so the run cannot proceed without it.
    QVERIFY(TMl1);
    // stopQuestion expects this same text as the dialog's title.
    QCOMPARE(TMl1->mlConfirmare->Text(), QStringLiteral("Confirmare"));
}

void TestZeltMessageDlg::cleanup() {
    // Turns automatic answers off again after automaticAnswers turned them on.
    ZeltSetAutoAnswer(false);
    ZeltSetAutoAnswerObserver(nullptr);
    // Puts back a real beep; rememberedAnswerBeepsWithoutWindow installs one that counts into a
    // local variable, which must not be called once that test has returned.
    ZeltSetMessageBeep([] { QApplication::beep(); });
}

// Columns: the raw message, the text the dialog shows, and the key under which an answer is
// remembered. The key equals the shown text unless a once-only marker supplies one.
void TestZeltMessageDlg::markup_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("key");
    QTest::newRow("# is a line break") << "a#b"
                                       << "a\rb"
                                       << "a\rb";
    // A run of # gives one break: "a##b" becomes "a", CR, "b".
    QTest::newRow("## is one line break, not two") << "a##b"
                                                   << "a\rb"
                                                   << "a\rb";
    // With a CR LF pair in the text, the pair is turned into # first, so in "a\r\nb#c" both become
    // CR breaks.
    QTest::newRow("CR LF pair becomes # before the breaks") << QStringLiteral("a\r\nb#c") << "a\rb\rc"
                                                            << "a\rb\rc";
    // A CR without its LF switches # handling off, so "b#c" keeps its #.
    QTest::newRow("a lone CR keeps every # as a character") << QStringLiteral("a\rb#c") << "a\rb#c"
                                                            << "a\rb#c";
    QTest::newRow("blanks and backquotes only: nothing visible") << " `` \t ` "
                                                                 << " \t "
                                                                 << " \t ";
    // Breaks alone leave nothing, since leading and trailing breaks are dropped.
    QTest::newRow("line breaks only") << "##\r\n#"
                                      << ""
                                      << "";
    QTest::newRow("the stop question") << kStopQuestion << "Opresti procesul de actualizare ?"
                                       << "Opresti procesul de actualizare ?";
    // "#x#y##" loses the leading # and the trailing ##; only the middle # becomes a break.
    QTest::newRow("leading and trailing breaks dropped") << "#x#y##"
                                                         << "x\ry"
                                                         << "x\ry";
    // The marker and the key between the two UNIC markers are cut out of the shown text; the key
    // becomes "K1".
    QTest::newRow("once-only key") << "Salvez?<UNICK1UNIC> Sigur"
                                   << "Salvez? Sigur"
                                   << "K1";
    // The shown text after the marker is cut to 255 characters: "a" plus 255 of the 300 z's.
    QTest::newRow("once-only text after the key is cut at 255")
        << "a<UNICkUNIC>" + QString(300, u'z') << "a" + QString(255, u'z') << "k";
    // An opening marker with no closing one is left as plain text, and the key is then the whole
    // text.
    QTest::newRow("one marker only") << "a<UNIC b"
                                     << "a<UNIC b"
                                     << "a<UNIC b";
}

// Checks the markup function on its own, with no dialog shown.
void TestZeltMessageDlg::markup() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QFETCH(QString, key);
    const TZeltMessageText t = ZeltMessageMarkup(message);
    QCOMPARE(t.Shown, shown);
    QCOMPARE(t.Key, key);
}

// Expected lines after the label's text is split at line feeds and each line is trimmed.
void TestZeltMessageDlg::markupShownInTheDialog_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("a#b shows two lines") << "a#b" << QStringList{"a", "b"};
    QTest::newRow("a##b shows two lines") << "a##b" << QStringList{"a", "b"};
    QTest::newRow("a CR LF b#c shows three lines")
        << QStringLiteral("a\r\nb#c") << QStringList{"a", "b", "c"};
    QTest::newRow("a lone CR keeps #") << QStringLiteral("a\rb#c") << QStringList{"a", "b#c"};
    // Trimming leaves the blanks as a single empty line.
    QTest::newRow("blanks and backquotes show an empty dialog") << " `` ` " << QStringList{""};
}

void TestZeltMessageDlg::markupShownInTheDialog() {
    QFETCH(QString, message);
    QFETCH(QStringList, lines);
    QString text;
    const DialogRun run = withDialog(
        [&] { return ZeltMessageDlg(message, QStringLiteral("T"), mtInformation, {mbOK}, mbOK, -1); },
        [&](TMessageForm* dlg) {
            text = dlg->MsgLAbel->text();
            dlg->BtnOk->click();
        });
    QVERIFY(run.Seen);
    QCOMPARE(run.Result, mrOk);
    // The markup separates lines with CR, while the label's text is split at LF, so this checks
    // the dialog's conversion as well; trimming hides any padding around the lines.
    QStringList shown = text.split(u'\n');
    for (QString& line : shown)
        line = line.trimmed();
    QCOMPARE(shown, lines);
}

// The `answer` keyword selects a branch in stopQuestion; `result` is the expected TModalResult.
void TestZeltMessageDlg::stopQuestion_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter gives Yes") << "enter" << int(mrYes);
    QTest::newRow("Escape gives No") << "escape" << int(mrNo);
    QTest::newRow("right click on the message gives Yes") << "right click message" << int(mrYes);
    // Over a button the press gives it the focus (as moving the mouse onto it does), and the Enter
    // that a right click posts answers with the focused button.
    QTest::newRow("right click on the No button gives No") << "right click no" << int(mrNo);
    QTest::newRow("click on Nu gives No") << "click no" << int(mrNo);
    // Closing the window without a button counts as Cancel even though no Cancel button is
    // offered.
    QTest::newRow("closing the window gives Cancel") << "close" << int(mrCancel);
}

// Reads the dialog's state while it is up and answers in the way the row names; the comparisons
// follow once the call has returned.
void TestZeltMessageDlg::stopQuestion() {
    QFETCH(QString, answer);
    QFETCH(int, result);
    QString title, message, defaultCaption;
    bool daLeftOfNu = false, boxShown = false, noFrame = false;
    const DialogRun run = withDialog(askStop, [&](TMessageForm* dlg) {
        title = dlg->Titlu->text();
        message = dlg->MsgLAbel->text();
        // Empty when the dialog has no default button, so the comparison with "Da" fails instead
        // of crashing.
        defaultCaption = dlg->DefaultButton() ? dlg->DefaultButton()->Caption() : QString();
        // Only Yes and No may be visible, with Yes ending at or before No's left edge.
        daLeftOfNu = dlg->BtnDa->isVisible() && dlg->BtnNu->isVisible() && !dlg->BtnOk->isVisible() &&
                     !dlg->BtnRenunt->isVisible() && dlg->BtnDa->x() + dlg->BtnDa->width() <= dlg->BtnNu->x();
        boxShown = dlg->CheckNuMaiAfisa->isVisible() &&
                   dlg->LCheckNuMaiAfisa->text() == QStringLiteral(" nu mai afisa acest mesaj");
        noFrame = dlg->FrameWidth() == 0;
        // Keys go to the focused child, as a real keypress would; the dialog takes them if nothing
        // has focus.
        QWidget* focus = dlg->focusWidget() ? dlg->focusWidget() : dlg;
        if (answer == "enter")
            QTest::keyClick(focus, Qt::Key_Return);
        else if (answer == "escape")
            QTest::keyClick(focus, Qt::Key_Escape);
        else if (answer == "right click message")
            rightClick(dlg, dlg->MsgLAbel);
        else if (answer == "right click no")
            rightClick(dlg, dlg->BtnNu);
        else if (answer == "click no")
            QTest::mouseClick(dlg->BtnNu, Qt::LeftButton);
        else
            dlg->close();
    });
    QVERIFY(run.Seen);
    QCOMPARE(run.Result, result);
    QCOMPARE(title, QStringLiteral("Confirmare"));
    QCOMPARE(message, QStringLiteral("Opresti procesul de actualizare ?"));
    QCOMPARE(defaultCaption, QStringLiteral("Da"));
    QVERIFY(daLeftOfNu);
    QVERIFY(boxShown);
    QVERIFY(noFrame);
    // The dialog is gone once the call returns.
    QVERIFY(!openDialog());
}

// Scans every row of the label's grab for horizontal runs of the silver text colour; the shortest
// run must be at least 2 pixels.
void TestZeltMessageDlg::messageTextIsDrawnBold() {
    // The message's font is bold MS Sans Serif, whose look-alike has no bold face: every stroke
    // must still be at least two pixels wide, as a bold face draws it.
    const QColor silver(192, 192, 192);
    int pixels = 0;
    // Starts far above any run width, so the first run found sets it.
    int thinnest = 1 << 20;
    const DialogRun run = withDialog(askStop, [&](TMessageForm* dlg) {
        QVERIFY(dlg->MsgLAbel->font().bold());
        const QRect label(dlg->MsgLAbel->mapTo(dlg, QPoint(0, 0)), dlg->MsgLAbel->size());
        const QImage shot = dlg->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(label);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width();) {
                int run = 0;
                while (x + run < shot.width() && shot.pixelColor(x + run, y) == silver)
                    ++run;
                if (run > 0) {
                    pixels += run;
                    thinnest = qMin(thinnest, run);
                }
                // Skips the whole run, or one pixel when the pixel was not silver, so each pixel
                // is visited once per row.
                x += qMax(run, 1);
            }
        dlg->BtnDa->click();
    });
    QVERIFY(run.Seen);
    // More than 100 silver pixels proves text was drawn; otherwise a label with no strokes would
    // pass the width check.
    QVERIFY(pixels > 100);
    QVERIFY2(thinnest >= 2, qPrintable(QStringLiteral("a stroke %1 pixel wide").arg(thinnest)));
}

// This error text is answered without a dialog: `act` is never reached and the result is Cancel.
void TestZeltMessageDlg::integerOverflowShowsNothing() {
    const DialogRun run = withDialog(
        [] {
            return ZeltMessageDlg(QStringLiteral("  Integer overflow`"), QString(), mtError, {mbOK}, mbOK, 0);
        },
        [](TMessageForm* dlg) { dlg->close(); });
    QVERIFY(!run.Seen);
    QCOMPARE(run.Result, mrCancel);
}

// With an empty caption the title comes from the kind; `colour` is the title's text colour.
void TestZeltMessageDlg::kindsGiveTitlesAndColours_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("empty title of a question") << int(mtConfirmation) << ""
                                               << "Confirma :" << QColor(88, 201, 243);
    QTest::newRow("empty title of a warning") << int(mtWarning) << ""
                                              << "Atentie !" << QColor(255, 198, 0);
    QTest::newRow("empty title of an error") << int(mtError) << ""
                                             << "Eroare !" << QColor(254, 80, 29);
    QTest::newRow("empty title of information") << int(mtInformation) << ""
                                                << "Informatie :" << QColor(38, 217, 123);
    // A custom message gets no title of its own, only its colour.
    QTest::newRow("empty title of a custom message") << int(mtCustom) << ""
                                                     << "" << QColor(255, 134, 134);
    // Backquotes are removed from a caption, but its trailing blank stays.
    QTest::newRow("backquotes left out of a title") << int(mtError) << "`Eroare` "
                                                    << "Eroare " << QColor(254, 80, 29);
}

void TestZeltMessageDlg::kindsGiveTitlesAndColours() {
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QString, title);
    QFETCH(QColor, colour);
    QString shownTitle;
    QColor shownColour;
    const DialogRun run = withDialog(
        [&] { return ZeltMessageDlg(QStringLiteral("x"), caption, TMsgDlgType(kind), {mbOK}, mbOK, -1); },
        [&](TMessageForm* dlg) {
            shownTitle = dlg->Titlu->text();
            // The colour is read from the title label's palette, not from its pixels.
            shownColour = dlg->Titlu->palette().color(QPalette::WindowText);
            // Return answers with the default OK button, giving mrOk.
            QTest::keyClick(dlg, Qt::Key_Return);
        });
    QVERIFY(run.Seen);
    QCOMPARE(run.Result, mrOk);
    QCOMPARE(shownTitle, title);
    QCOMPARE(shownColour, colour);
}

// Escape presses the button the rules pick; mrNone marks the rows where it presses none.
void TestZeltMessageDlg::escapePressesTheCancelButton_data() {
    QTest::addColumn<QList<int>>("buttons");
    QTest::addColumn<int>("result");
    // mrNone: Escape presses nothing; the dialog stays until a button is clicked.
    QTest::newRow("No and Cancel: Cancel") << QList<int>{mbYes, mbNo, mbCancel} << int(mrCancel);
    QTest::newRow("No and Cancel without Yes: Cancel") << QList<int>{mbNo, mbCancel} << int(mrCancel);
    QTest::newRow("OK alone: OK") << QList<int>{mbOK} << int(mrOk);
    QTest::newRow("Yes and No: No") << QList<int>{mbYes, mbNo} << int(mrNo);
    // With OK and No, both rules apply and No wins over OK.
    QTest::newRow("OK and No: No, the later rule") << QList<int>{mbOK, mbNo} << int(mrNo);
    QTest::newRow("OK and Cancel: none") << QList<int>{mbOK, mbCancel} << int(mrNone);
    QTest::newRow("Yes and Cancel: none") << QList<int>{mbYes, mbCancel} << int(mrNone);
}

void TestZeltMessageDlg::escapePressesTheCancelButton() {
    QFETCH(QList<int>, buttons);
    QFETCH(int, result);
    // Built up one button at a time from the data row's list.
    TMsgDlgButtons set;
    for (int b : buttons)
        set.Include(TMsgDlgBtn(b));
    const DialogRun run = withDialog(
        [&] {
            // The first listed button is the default, which the mrNone rows fall back on.
            return ZeltMessageDlg(QStringLiteral("Continui?"), QString(), mtConfirmation, set,
                                  TMsgDlgBtn(buttons.first()), -1);
        },
        [&](TMessageForm* dlg) {
            QTest::keyClick(dlg, Qt::Key_Escape);
            if (result != mrNone)
                return;
            // Lets any close that Escape queued take effect before visibility is checked.
            QCoreApplication::processEvents();
            QVERIFY(dlg->isVisible());
            dlg->DefaultButton()->click();
        });
    QVERIFY(run.Seen);
    // For the mrNone rows the answer comes from clicking the default: the first button, OK for "OK
    // and Cancel" and Yes for "Yes and Cancel".
    QCOMPARE(run.Result, result != mrNone ? result : (buttons.first() == mbOK ? mrOk : mrYes));
}

void TestZeltMessageDlg::layoutLimits_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<int>>("buttons");
    QTest::addColumn<int>("minMessPanel");
    // `minMessPanel` is the least width of the message panel; 0 means no bound.
    QTest::newRow("short message: at least 500 wide, 300 high") << "Da?" << QList<int>{mbYes, mbNo} << 0;
    QTest::newRow("three buttons: message panel at least 320")
        << "Da?" << QList<int>{mbYes, mbNo, mbCancel} << 320;
    QTest::newRow("long message: at most 1000 wide, all of it shown")
        << QString(40, u'w').append(u' ').repeated(30) << QList<int>{mbOK} << 0;
}

void TestZeltMessageDlg::layoutLimits() {
    QFETCH(QString, message);
    QFETCH(QList<int>, buttons);
    QFETCH(int, minMessPanel);
    TMsgDlgButtons set;
    for (int b : buttons)
        set.Include(TMsgDlgBtn(b));
    QRect form, label, messPanel, screen;
    bool fits = false;
    int buttonsRight = 0;
    const DialogRun run = withDialog(
        [&] {
            // Help context 0, so the box is part of the layout measured.
            return ZeltMessageDlg(message, QString(), mtInformation, set, TMsgDlgBtn(buttons.first()), 0);
        },
        [&](TMessageForm* dlg) {
            form = dlg->geometry();
            label = QRect(dlg->MsgLAbel->mapTo(dlg, QPoint(0, 0)), dlg->MsgLAbel->size());
            messPanel = dlg->PMess->geometry();
            // The height the wrapped text needs at the label's width fits within the label's
            // height, so no line is cut off.
            fits = dlg->MsgLAbel->heightForWidth(dlg->MsgLAbel->width()) <= dlg->MsgLAbel->height();
            screen = dlg->screen()->geometry();
            // Right edge of the Da button in dialog coordinates; 0 when Da is hidden, which skips
            // the check at the end.
            buttonsRight =
                dlg->BtnDa->isVisible() ? dlg->BtnDa->mapTo(dlg, QPoint(dlg->BtnDa->width(), 0)).x() : 0;
            dlg->close();
        });
    QVERIFY(run.Seen);
    QVERIFY2(form.width() >= 500 && form.width() <= 1000, qPrintable(QString::number(form.width())));
    QVERIFY(form.height() >= 300);
    QVERIFY(messPanel.width() >= minMessPanel);
    // The whole message lies inside the window, above the buttons' band.
    QVERIFY(QRect(QPoint(0, 0), form.size()).contains(label));
    QVERIFY(fits);
    // Centred on the screen.
    QVERIFY(qAbs(form.center().x() - screen.center().x()) <= 1);
    if (buttonsRight)
        QVERIFY(buttonsRight < form.width());
}

void TestZeltMessageDlg::copiesTheMessage() {
    // Cleared first, so text left from earlier cannot pass the comparison.
    QGuiApplication::clipboard()->clear();
    const DialogRun run = withDialog(
        [] { return ZeltMessageDlg(QStringLiteral("Linia 1#Linia 2"), QString(), mtError, {mbOK}, mbOK, 0); },
        [](TMessageForm* dlg) {
            // A double click on the message copies it with each # turned into a line feed.
            QTest::mouseDClick(dlg->MsgLAbel, Qt::LeftButton);
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Linia 1\nLinia 2"));
            dlg->BtnOk->click();
        });
    QVERIFY(run.Seen);
    QCOMPARE(run.Result, mrOk);
}

// `copies` tells whether a right press at that place also copies the message.
void TestZeltMessageDlg::rightPressCopiesOnlyOnTheBackground_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("copies");
    QTest::newRow("the message panel, below the text") << "message panel" << true;
    QTest::newRow("the title band's left end") << "title band" << true;
    QTest::newRow("the message text") << "message" << false;
    QTest::newRow("the large picture") << "large picture" << false;
    QTest::newRow("the corner picture") << "corner picture" << false;
    QTest::newRow("the title text") << "title" << false;
}

void TestZeltMessageDlg::rightPressCopiesOnlyOnTheBackground() {
    QFETCH(QString, where);
    QFETCH(bool, copies);
    QGuiApplication::clipboard()->clear();
    const DialogRun run = withDialog(
        [] { return ZeltMessageDlg(QStringLiteral("Linia 1#Linia 2"), QString(), mtError, {mbOK}, mbOK, 0); },
        [&](TMessageForm* dlg) {
            QWidget* on = nullptr;
            QPoint at;
            if (where == "message panel") {
                on = dlg->PMess;
                // Near the panel's bottom-left corner, just above the buttons' band, below the
                // text.
                at = QPoint(4, dlg->PButt->y() - 4);
            } else if (where == "title band") {
                on = dlg->Panel3;
            } else if (where == "message") {
                on = dlg->MsgLAbel;
            } else if (where == "large picture") {
                on = dlg->iErr;
            } else if (where == "corner picture") {
                on = dlg->cErr;
            } else {
                on = dlg->Titlu;
                // Ten pixels into the title, halfway down, so the press lands on the title text.
                at = QPoint(10, dlg->Titlu->height() / 2);
            }
            // Every other place is pressed at the centre of its widget.
            if (at.isNull())
                at = on->rect().center();
            // The point must hit the named widget itself and not a child lying over it, so each
            // row tests the place it names.
            QCOMPARE(dlg->childAt(on->mapTo(dlg, at)), on);
            QTest::mouseClick(dlg->windowHandle(), Qt::RightButton, Qt::NoModifier, on->mapTo(dlg, at));
        });
    QVERIFY(run.Seen);
    // A right press anywhere answers with the default button.
    QCOMPARE(run.Result, mrOk);
    // An empty clipboard proves the press did not copy.
    QCOMPARE(QGuiApplication::clipboard()->text(), copies ? QStringLiteral("Linia 1\nLinia 2") : QString());
}

// Clicking the box's caption label checks the box, and a second click unchecks it; the box is left
// unchecked before No is clicked.
void TestZeltMessageDlg::boxCaptionTogglesTheBox() {
    const DialogRun run = withDialog(
        [] {
            return ZeltMessageDlg(QStringLiteral("Intrebare unica"), QString(), mtConfirmation, {mbYes, mbNo},
                                  mbNo, 0);
        },
        [](TMessageForm* dlg) {
            QVERIFY(!dlg->CheckNuMaiAfisa->isChecked());
            QTest::mouseClick(dlg->LCheckNuMaiAfisa, Qt::LeftButton);
            QVERIFY(dlg->CheckNuMaiAfisa->isChecked());
            QTest::mouseClick(dlg->LCheckNuMaiAfisa, Qt::LeftButton);
            QVERIFY(!dlg->CheckNuMaiAfisa->isChecked());
            dlg->BtnNu->click();
        });
    QVERIFY(run.Seen);
    QCOMPARE(run.Result, mrNo);
}

// Help context -7 hides the box, and the dialog's HelpContext() reports 7.
void TestZeltMessageDlg::negativeHelpContextHidesTheBox() {
    bool boxVisible = true;
    int helpContext = -1;
    const DialogRun run = withDialog(
        [] { return ZeltMessageDlg(QStringLiteral("Fara casuta"), QString(), mtWarning, {mbOK}, mbOK, -7); },
        [&](TMessageForm* dlg) {
            boxVisible = dlg->CheckNuMaiAfisa->isVisible() || dlg->LCheckNuMaiAfisa->isVisible();
            helpContext = dlg->HelpContext();
            dlg->BtnOk->click();
        });
    QVERIFY(run.Seen);
    QVERIFY(!boxVisible);
    QCOMPARE(helpContext, 7);
}

// The owner is shown, activated and its stop button focused; while the dialog is open the button
// is disabled and the title bar grayed, and afterwards both are restored and focus is back on the
// button.
void TestZeltMessageDlg::ownerIsDisabledWhileOpen() {
    OwnerForm owner = makeOwner();
    owner.Form->show();
    // Activation and focus only take effect once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(owner.Form.get()));
    owner.Form->activateWindow();
    owner.Stop->setFocus();
    QCOMPARE(owner.Form->focusWidget(), owner.Stop);
    QVERIFY(owner.Stop->isEnabled());

    bool stopEnabled = true, barGrayed = false;
    const DialogRun run = withDialog(askStop, [&](TMessageForm* dlg) {
        stopEnabled = owner.Stop->isEnabled();
        barGrayed = owner.Form->TitleBar()->Grayed();
        // Escape answers the Yes/No question with No.
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    QVERIFY(run.Seen);
    QCOMPARE(run.Result, mrNo);
    QVERIFY(!stopEnabled);
    QVERIFY(barGrayed);
    QVERIFY(owner.Stop->isEnabled());
    QVERIFY(!owner.Form->TitleBar()->Grayed());
    QCOMPARE(owner.Form->focusWidget(), owner.Stop);
    owner.Form->close();
}

// With automatic answers on, the default button is taken as the answer, and a default that is not
// offered gives Cancel.
void TestZeltMessageDlg::automaticAnswers_data() {
    QTest::addColumn<QList<int>>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("result");
    QTest::newRow("the stop question answers Yes") << QList<int>{mbYes, mbNo} << int(mbYes) << int(mrYes);
    QTest::newRow("an error answers OK") << QList<int>{mbOK} << int(mbOK) << int(mrOk);
    QTest::newRow("a default not offered answers Cancel")
        << QList<int>{mbYes, mbNo} << int(mbOK) << int(mrCancel);
    // Help is offered but is not an answer button, so it still gives Cancel.
    QTest::newRow("a default without a button answers Cancel")
        << QList<int>{mbYes, mbHelp} << int(mbHelp) << int(mrCancel);
}

void TestZeltMessageDlg::automaticAnswers() {
    QFETCH(QList<int>, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, result);
    TMsgDlgButtons set;
    for (int b : buttons)
        set.Include(TMsgDlgBtn(b));
    QList<TZeltAutoAnswer> answers;
    // Records every automatic answer; exactly one is expected per call.
    ZeltSetAutoAnswerObserver([&](const TZeltAutoAnswer& a) { answers << a; });
    ZeltSetAutoAnswer(true);
    const DialogRun run = withDialog(
        [&] {
            // The reported message has the markup applied, with line feeds: "Prima\nA doua".
            return ZeltMessageDlg(QStringLiteral("``Prima#A doua  "), QString(), mtConfirmation, set,
                                  TMsgDlgBtn(defaultButton), 0);
        },
        [](TMessageForm* dlg) { dlg->close(); });
    // No window is shown for an automatic answer.
    QVERIFY(!run.Seen);
    QCOMPARE(run.Result, result);
    QCOMPARE(answers.size(), 1);
    // With an empty caption, the confirmation kind's own title is reported.
    QCOMPARE(answers[0].Title, QStringLiteral("Confirma :"));
    QCOMPARE(answers[0].Message, QStringLiteral("Prima\nA doua"));
    QCOMPARE(answers[0].Result, result);
    QCOMPARE(int(answers[0].Kind), int(mtConfirmation));
}

// After Yes is given with the box checked, the stop question is no longer shown: each later ask
// returns Yes at once and beeps once. A question with different text is still asked.
void TestZeltMessageDlg::rememberedAnswerBeepsWithoutWindow() {
    int beeps = 0;
    ZeltSetMessageBeep([&] { ++beeps; });
    const DialogRun first = withDialog(askStop, [](TMessageForm* dlg) {
        // Checking the box before answering makes the answer remembered.
        dlg->CheckNuMaiAfisa->setChecked(true);
        QTest::keyClick(dlg, Qt::Key_Return);
    });
    QVERIFY(first.Seen);
    QCOMPARE(first.Result, mrYes);
    // No beep while the dialog is actually shown.
    QCOMPARE(beeps, 0);
    for (int i = 0; i < 2; ++i) {
        const DialogRun again = withDialog(askStop, [](TMessageForm* dlg) { dlg->close(); });
        QVERIFY(!again.Seen);
        QCOMPARE(again.Result, mrYes);
        // One more beep for each call answered from memory.
        QCOMPARE(beeps, i + 1);
    }
    // Another question is still asked.
    const DialogRun other = withDialog(
        [] {
            return ZeltMessageDlg(QStringLiteral("Alta intrebare"), QString(), mtConfirmation, {mbYes, mbNo},
                                  mbYes, 0);
        },
        [](TMessageForm* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
    QVERIFY(other.Seen);
    // Escape gives No for this Yes/No question, proving it was shown and answered normally.
    QCOMPARE(other.Result, mrNo);
}

// The application exists before any widget; `ui` is made before the test object and outlives
// qExec.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ZeltUiSession ui;
    TestZeltMessageDlg t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_zeltmessagedlg.moc"
