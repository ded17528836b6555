/*
 * Turns a message call into an answer by one of four ways: the fixed "Integer overflow" text gives
 * mrCancel, a remembered answer is returned with a beep, automatic mode (or no QApplication)
 * answers from the default button, and otherwise a TMessageForm is built, shown modally and read
 * back. The answers the user asked to keep, the automatic-answer switch, its observer and the beep
 * all live in one DialogState reached through state(). ZeltMessageMarkup runs first, because both
 * the overflow check and the remembered-answer key depend on its output.
 */
#include "ZeltMessageDlg.h"

#include "ZeltButtons.h"
#include "ZeltCommonInfo.h"
#include "ZeltMessage.h"
#include "ZeltMessageMarkup.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// Remembered answers are keyed by the message's markup key (text.Key), not by its shown text, so
// two calls with the same key share one answer.
struct DialogState {
    // Answers the user asked not to be asked again, for the rest of the run.
    std::map<QString, TModalResult> remembered;
    bool autoAnswer = false;
    std::function<void(const TZeltAutoAnswer&)> observer;
    // Checked for emptiness before it is called, so an empty function set through
    // ZeltSetMessageBeep silences remembered answers.
    std::function<void()> beep = [] { QApplication::beep(); };
};

// Built on first use and kept for the whole process; every entry point reads and writes this one
// instance.
DialogState& state() {
    static DialogState s;
    return s;
}

const QString kIntegerOverflow = QStringLiteral("Integer overflow");

// What each answer button gives; the other members have none.
TModalResult resultOf(TMsgDlgBtn b) {
    // Members without a dialog button give mrNone. For example, mbAbort as the default makes the
    // automatic answer fall back to mrCancel.
    switch (b) {
    case mbYes:
        return mrYes;
    case mbNo:
        return mrNo;
    case mbOK:
        return mrOk;
    case mbCancel:
        return mrCancel;
    default:
        return mrNone;
    }
}

QString titleFor(const QString& caption, TMsgDlgType kind) {
    return caption.isEmpty() ? ZeltMessageDefaultTitle(kind) : ZeltMessageCaption(caption);
}

TModalResult answerAutomatically(const TZeltMessageText& text, const QString& caption, TMsgDlgType kind,
                                 TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) {
    TZeltAutoAnswer a;
    a.Title = titleFor(caption, kind);
    a.Message = TMessageForm::DisplayText(text.Shown);
    a.Kind = kind;
    // With Buttons {Yes, No}, a default of mbCancel is not offered, so the result is mrCancel. A
    // default of mbRetry that is offered maps to mrNone, which also gives mrCancel.
    a.Result = buttons.Contains(defaultButton) && resultOf(defaultButton) != mrNone ? resultOf(defaultButton)
                                                                                    : mrCancel;
    QString oneLine = a.Message;
    // Keeps the stderr entry on one line: "a\nb" becomes "a | b". The observer still gets
    // a.Message with its line breaks.
    oneLine.replace(u'\n', QStringLiteral(" | "));
    // The title and message are filled in one multi-argument arg(), so a '%' inside the title
    // cannot be taken for the %3 placeholder.
    const QByteArray line = QStringLiteral("ZeltMessageDlg, automatic answer %1: [%2] %3\n")
                                .arg(a.Result)
                                .arg(a.Title, oneLine)
                                .toLocal8Bit();
    // Flushed before the observer runs, so the line is on the stream even if the observer fails.
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
    if (state().observer)
        state().observer(a);
    return a.Result;
}

// The screen cursor is the arrow while the dialog is up.
class ArrowCursor {
public:
    // The override cursor is pushed on construction and popped on each return path after it is
    // made, including the early return when the form was destroyed.
    ArrowCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~ArrowCursor() { QApplication::restoreOverrideCursor(); }
    ArrowCursor(const ArrowCursor&) = delete;
    ArrowCursor& operator=(const ArrowCursor&) = delete;
};

} // namespace

QString ZeltMessageDefaultTitle(TMsgDlgType kind) {
    return ZeltDefaultDialogTitle(kind);
}

TColor ZeltMessageTitleColor(TMsgDlgType kind) {
    switch (kind) {
    case mtWarning:
        return ZeltRGB(255, 198, 0);
    case mtError:
        return ZeltRGB(254, 80, 29);
    case mtInformation:
        return ZeltRGB(38, 217, 123);
    case mtConfirmation:
        return ZeltRGB(88, 201, 243);
    default:
        return ZeltRGB(255, 134, 134);
    }
}

void ZeltSetAutoAnswer(bool on) {
    state().autoAnswer = on;
}

bool ZeltAutoAnswer() {
    return state().autoAnswer;
}

void ZeltSetAutoAnswerObserver(std::function<void(const TZeltAutoAnswer&)> observer) {
    state().observer = std::move(observer);
}

void ZeltSetMessageBeep(std::function<void()> beep) {
    state().beep = std::move(beep);
}

TModalResult ZeltMessageDlg(const QString& Msg, const QString& Caption, TMsgDlgType DlgType,
                            TMsgDlgButtons Buttons, TMsgDlgBtn DefaultButton, int HelpCtx) {
    const TZeltMessageText text = ZeltMessageMarkup(Msg);
    if (text.Shown == kIntegerOverflow)
        return mrCancel;

    DialogState& s = state();
    // A remembered answer wins over automatic mode: no window opens and no stderr line is written.
    if (const auto it = s.remembered.find(text.Key); it != s.remembered.end()) {
        if (s.beep)
            s.beep();
        return it->second;
    }
    // qobject_cast gives null for a plain QCoreApplication or for no application at all, and both
    // cases answer automatically.
    if (s.autoAnswer || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return answerAutomatically(text, Caption, DlgType, Buttons, DefaultButton);

    ArrowCursor cursor;
    // Captured before the dialog opens. The QPointer reads as null if that window is destroyed
    // while the dialog is up.
    QPointer<QWidget> previouslyActive = QApplication::activeWindow();
    // Owner: the main form while it is visible; otherwise none.
    QWidget* main = ZeltCommonInfo::MainForm();
    auto form = std::make_unique<TMessageForm>(main && main->isVisible() ? main : nullptr);
    form->SetSystemMenuIcon(true);
    form->CurrentMess = text.Shown;
    form->Tip = DlgType;
    const bool box = HelpCtx >= 0;
    form->CheckNuMaiAfisa->setVisible(box);
    form->LCheckNuMaiAfisa->setVisible(box);

    const QSize measured = form->MeasureMessage(text.Shown);
    // Adds a 20-pixel margin on each side: a 300 x 40 message gives InfoSize 340 x 80.
    form->InfoSize = QPoint(measured.width() + 2 * TMessageForm::TextMargin,
                            measured.height() + 2 * TMessageForm::TextMargin);

    int counted = 0;
    // Counts every offered member, including those without a button, so {Yes, No, Help} counts
    // three and widens MinBaza though only two buttons show.
    for (int m = mbYes; m <= mbClose; ++m) {
        const auto member = TMsgDlgBtn(m);
        if (!Buttons.Contains(member))
            continue;
        ++counted;
        TZeltNiceButton* b = member == mbYes      ? form->BtnDa
                             : member == mbNo     ? form->BtnNu
                             : member == mbOK     ? form->BtnOk
                             : member == mbCancel ? form->BtnRenunt
                                                  : nullptr;
        if (!b)
            continue;
        b->show();
        b->resize(95, b->height());
        const bool isDefault = member == DefaultButton;
        b->setDefault(isDefault);
        // If DefaultButton is not offered or has no button of its own, no button is default and
        // nothing takes focus here.
        if (isDefault)
            b->setFocus(Qt::OtherFocusReason);
    }
    if (counted == 3)
        form->MinBaza = 320;

    // The button Escape presses: the three rules in turn, a later one overriding an earlier one;
    // a set that none of them fits ({OK, Cancel}, Cancel alone) has none.
    TZeltNiceButton* cancel = nullptr;
    if (Buttons.Contains(mbNo) && Buttons.Contains(mbCancel))
        cancel = form->BtnRenunt;
    if (Buttons.Contains(mbOK) && !Buttons.Contains(mbCancel))
        cancel = form->BtnOk;
    if (Buttons.Contains(mbNo) && !Buttons.Contains(mbCancel))
        cancel = form->BtnNu;
    // All four buttons are reset, so at most one presses on Escape.
    for (TZeltNiceButton* b : {form->BtnDa, form->BtnNu, form->BtnOk, form->BtnRenunt})
        b->SetCancel(b == cancel);

    form->Titlu->setText(titleFor(Caption, DlgType));
    const QString user = ZeltCommonInfo::UserName();
    // "ana" becomes "Ana!". Only up to 254 characters follow the first letter.
    form->User->setText(user.isEmpty() ? QString() : user.left(1).toUpper() + user.mid(1, 254) + u'!');
    // Both 1 and -1 become 0, and -5 becomes 5.
    form->SetHelpContext(qAbs(HelpCtx) == 1 ? 0 : qAbs(HelpCtx));
    form->setWindowTitle(form->Titlu->text());

    QPointer<TMessageForm> guard(form.get());
    const TModalResult result = form->ShowModal();
    if (!guard) {
        // The dialog was destroyed under us (its owner went away); nothing to read back.
        form.release();
        return result;
    }
    // The result is stored whatever it is, including the one a close without a button gives, and
    // only when the box was shown and ticked.
    if (box && form->CheckNuMaiAfisa->isChecked())
        s.remembered[text.Key] = result;
    form.reset();

    // Only error messages do this, and only to a titled form that was active before the dialog
    // opened.
    if (DlgType == mtError)
        if (auto* titled = qobject_cast<TZeltTitleForm*>(previouslyActive.data()))
            titled->KillWizard();
    // Lets the events queued while the form closed run before the caller continues.
    QCoreApplication::processEvents();
    return result;
}
