/*
 * Builds and lays out a message dialog: a dark title band, a base panel with a large picture at
 * its bottom left and a small one at its top right, a message panel with the wrapped text, a band
 * of buttons, and a box for not showing the message again. The constructor creates every widget
 * and calls Loaded(). FormShow reads Tip, CurrentMess and InfoSize, so they must hold the
 * message's values before the form is shown. It picks the pictures, sizes and centres the window,
 * then sets FLaidOut so that later resizes run LayoutPanels. The event filter gives dragging by
 * the title band, and copying on a right click or a double click.
 */
#include "ZeltMessage.h"

#include "ZeltActives.h"
#include "ZeltButtons.h"
#include "ZeltFonts.h"
#include "ZeltLabel.h"
#include "ZeltMessageDlg.h"
#include "ZeltPanel.h"
#include "ZeltTexte.h"
#include "ZeltTitle.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace {

// Pixel sizes: the square pictures' sides, the two bands' heights, the button width and gaps, and
// the window's width range and least height.
constexpr int kLargePicture = 80;
constexpr int kCornerPicture = 32;
constexpr int kTitleHeight = 30;
constexpr int kButtonsHeight = 53;
constexpr int kButtonWidth = 95;
constexpr int kButtonMargin = 3;
constexpr int kMargineWidth = 15;
constexpr int kMaxWidth = 1000;
constexpr int kMinHeight = 300;
constexpr int kMinWidth = 500;
constexpr int kLabelTop = 8;
constexpr int kBoxSize = 18;

// Our own pictures of the kinds: a triangle with "!" for warnings, discs with a cross, an "i" and a
// "?" for errors, information and questions, in the kind's title colour.
QPixmap drawPicture(TMsgDlgType kind, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // mtCustom is drawn as the error disc, in the error's title colour.
    const TMsgDlgType shape = kind == mtCustom ? mtError : kind;
    const QColor fill = ZeltToQColor(ZeltMessageTitleColor(shape));
    const qreal s = size;
    // The stroke is a tenth of the side, at least 2: 80 gives 8 and 32 gives 3.2.
    const qreal pen = qMax<qreal>(2.0, s / 10.0);
    if (shape == mtWarning) {
        QPainterPath tri;
        // For a side of 80, the apex is at (40, 4.8) and the base lies at y 73.6.
        tri.moveTo(s / 2, s * 0.06);
        tri.lineTo(s * 0.96, s * 0.92);
        tri.lineTo(s * 0.04, s * 0.92);
        tri.closeSubpath();
        p.fillPath(tri, fill);
        p.setPen(QPen(QColor(50, 55, 65), pen, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s / 2, s * 0.36), QPointF(s / 2, s * 0.64));
        p.drawPoint(QPointF(s / 2, s * 0.78));
        return pm;
    }
    // The disc is inset 5% on each side: 80 gives the rectangle (4, 4, 72, 72).
    const QRectF disc(s * 0.05, s * 0.05, s * 0.9, s * 0.9);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(disc);
    p.setPen(QPen(Qt::white, pen, Qt::SolidLine, Qt::RoundCap));
    if (shape == mtError) {
        p.drawLine(QPointF(s * 0.33, s * 0.33), QPointF(s * 0.67, s * 0.67));
        p.drawLine(QPointF(s * 0.67, s * 0.33), QPointF(s * 0.33, s * 0.67));
    } else if (shape == mtInformation) {
        p.drawPoint(QPointF(s / 2, s * 0.28));
        p.drawLine(QPointF(s / 2, s * 0.44), QPointF(s / 2, s * 0.72));
    } else {
        QFont f = p.font();
        f.setBold(true);
        // The glyph is 60% of the side: 48 pixels at 80, 19 at 32.
        f.setPixelSize(int(s * 0.6));
        p.setFont(f);
        p.drawText(disc, Qt::AlignCenter, QStringLiteral("?"));
    }
    return pm;
}

QLabel* makePicture(QWidget* parent, const QString& name, const QPixmap& picture) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setPixmap(picture);
    l->resize(picture.size());
    // Every picture starts hidden; FormShow shows only the pair chosen for Tip.
    l->hide();
    return l;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QFont& font, QColor colour) {
    auto* l = new TZeltLabel(parent);
    l->setObjectName(name);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    return l;
}

TZeltNiceButton* makeButton(QWidget* parent, const QString& name, TZeltButtonKind kind,
                            const QString& caption) {
    auto* b = new TZeltNiceButton(parent, kind);
    b->setObjectName(name);
    b->SetCaption(caption);
    // Buttons start hidden at 95 by 57; LayoutButtons later sets their height from the band.
    b->resize(kButtonWidth, 57);
    b->hide();
    return b;
}

} // namespace

TMessageForm::TMessageForm(QWidget* owner) : TZeltTitleForm(owner) {
    setObjectName(QStringLiteral("MessageForm"));
    SetBorderStyle(bsNone);
    // One pixel of BorderWidth lies between the window edge and the client area that LayoutPanels
    // fills.
    SetBorderWidth(1);
    SetColor(0xFFFEFF);
    setFont(ZeltFonts::FromHeight(QStringLiteral("MS Sans Serif"), 13, true));
    SetPosition(poScreenCenter);

    // The title bar and the information label exist before Loaded() runs. At zero size they take
    // no room, and the Ptitlu band serves as the visible title.
    auto* bar = new TZeltTitleBar(this);
    bar->setObjectName(QStringLiteral("ZeltTitleBar1"));
    bar->resize(bar->width(), 0);
    auto* info = new TZeltFmtLabel(this);
    info->setObjectName(QStringLiteral("FmtLabelInfo1"));
    info->SetTransparent(true);
    info->resize(0, 0);

    const QFont title = ZeltFonts::FromHeight(QStringLiteral("Tahoma"), 17, true);
    Ptitlu = new TZeltPanel(this, QStringLiteral("Ptitlu"));
    Ptitlu->SetColor(ZeltRGB(50, 55, 65));
    Panel3 = new TZeltPanel(Ptitlu, QStringLiteral("Panel3"));
    Panel3->SetColor(ZeltRGB(50, 55, 65));
    User = makeLabel(Ptitlu, QStringLiteral("User"), title, Qt::white);
    Titlu = makeLabel(Ptitlu, QStringLiteral("Titlu"), title, Qt::white);
    for (QLabel* l : {User, Titlu})
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    PBaza = new TZeltPanel(this, QStringLiteral("PBaza"));
    PBaza->SetColor(ZeltRGB(57, 62, 73));
    iAtentie = makePicture(PBaza, QStringLiteral("iAtentie"), LargePicture(mtWarning));
    iInfo = makePicture(PBaza, QStringLiteral("iInfo"), LargePicture(mtInformation));
    iConf = makePicture(PBaza, QStringLiteral("iConf"), LargePicture(mtConfirmation));
    iErr = makePicture(PBaza, QStringLiteral("iErr"), LargePicture(mtError));

    PMess = new TZeltPanel(PBaza, QStringLiteral("PMess"));
    // Same colour as PBaza, so the message panel does not show against the base.
    PMess->SetColor(PBaza->Color());
    MsgLAbel =
        makeLabel(PMess, QStringLiteral("MsgLAbel"),
                  ZeltFonts::FromHeight(QStringLiteral("MS Sans Serif"), 13, true), ZeltToQColor(clSilver));
    // Right-aligned, wrapped plain text; MeasureMessage measures with the same wrap and alignment.
    MsgLAbel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    MsgLAbel->setWordWrap(true);
    MsgLAbel->setTextFormat(Qt::PlainText);
    // kLabelTop only feeds the first height in FormShow's step 4, which reads MsgLAbel->y().
    MsgLAbel->move(0, kLabelTop);
    PButt = new TZeltPanel(PMess, QStringLiteral("PButt"));
    PButt->SetColor(ZeltRGB(52, 55, 63));
    Margine = new TZeltPanel(PButt, QStringLiteral("Margine"));
    Margine->SetColor(PButt->Color());
    // Margine is the fixed gap at the right end of the buttons band; LayoutButtons places buttons
    // leftward from it.
    Margine->resize(kMargineWidth, kButtonsHeight);
    BtnRenunt = makeButton(PButt, QStringLiteral("BtnRenunt"), mkCancel, QStringLiteral("Renunt"));
    BtnOk = makeButton(PButt, QStringLiteral("BtnOk"), mkOK, QStringLiteral("OK"));
    BtnDa = makeButton(PButt, QStringLiteral("BtnDa"), mkYes, QStringLiteral("Da"));
    BtnNu = makeButton(PButt, QStringLiteral("BtnNu"), mkNo, QStringLiteral("Nu"));

    CheckNuMaiAfisa = new QCheckBox(PMess);
    CheckNuMaiAfisa->setObjectName(QStringLiteral("CheckNuMaiAfisa"));
    CheckNuMaiAfisa->resize(kBoxSize, kBoxSize);
    {
        QPalette pal = CheckNuMaiAfisa->palette();
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Window, ZeltToQColor(PButt->Color()));
        CheckNuMaiAfisa->setPalette(pal);
    }
    LCheckNuMaiAfisa = makeLabel(PMess, QStringLiteral("LCheckNuMaiAfisa"),
                                 ZeltFonts::FromHeight(QStringLiteral("Tahoma"), 11), ZeltToQColor(clSilver));

    ColtDS = new TZeltPanel(PBaza, QStringLiteral("ColtDS"));
    ColtDS->SetColor(PBaza->Color());
    cAtentie = makePicture(ColtDS, QStringLiteral("cAtentie"), CornerPicture(mtWarning));
    cInfo = makePicture(ColtDS, QStringLiteral("cInfo"), CornerPicture(mtInformation));
    cConf = makePicture(ColtDS, QStringLiteral("cConf"), CornerPicture(mtConfirmation));
    cErr = makePicture(ColtDS, QStringLiteral("cErr"), CornerPicture(mtError));

    // The panels, title labels, message and pictures are filtered so that presses on them reach
    // eventFilter; the buttons and the check box are not.
    for (QWidget* w : std::initializer_list<QWidget*>{Ptitlu, Panel3, User, Titlu, PBaza, PMess, PButt,
                                                      Margine, ColtDS, MsgLAbel, iAtentie, iInfo, iConf, iErr,
                                                      cAtentie, cInfo, cConf, cErr})
        WatchBackground(w);
    // The box's text is watched on its own so that a left press on it toggles the box.
    LCheckNuMaiAfisa->installEventFilter(this);

    // The creation handler.
    MinBaza = 225;
    // Called last, after all controls exist.
    Loaded();
}

QPixmap TMessageForm::LargePicture(TMsgDlgType kind) {
    return drawPicture(kind, kLargePicture);
}

QPixmap TMessageForm::CornerPicture(TMsgDlgType kind) {
    return drawPicture(kind, kCornerPicture);
}

int TMessageForm::MessageWrapWidth() const {
    const QScreen* s = screen();
    // Half the screen width, or 512 without a screen, capped at 1000 - 2 - 80 - 15 - 7 = 896 with
    // BorderWidth 1. A 1920 screen gives 896, a 1366 screen gives 683; the result is never below
    // 1.
    const int half = (s ? s->geometry().width() : 1024) / 2;
    return qMax(1, qMin(half, kMaxWidth - 2 * BorderWidth() - kLargePicture - kMargineWidth - 7));
}

QString TMessageForm::DisplayText(const QString& message) {
    QString s = message;
    // CR LF is turned into LF first, so that "a\r\nb" gets one line break rather than two; any
    // lone CR left becomes LF afterwards.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

QSize TMessageForm::MeasureMessage(const QString& message) const {
    const QString text = DisplayText(message);
    if (text.isEmpty())
        return {0, 0};
    const QFont font = MsgLAbel->font();
    const QFontMetrics fm(font);
    // A bold face made by overstriking is one pixel wider than the regular one.
    return fm.boundingRect(QRect(0, 0, MessageWrapWidth(), 1 << 20), Qt::TextWordWrap | Qt::AlignRight, text)
               .size() +
           QSize(ZeltFonts::SyntheticBoldExtra(font), 0);
}

TZeltNiceButton* TMessageForm::DefaultButton() const {
    // The first visible default among the four buttons, in this order; null when there is none.
    for (TZeltNiceButton* b : {BtnRenunt, BtnOk, BtnDa, BtnNu})
        if (b->isDefault() && b->isVisibleTo(this))
            return b;
    return nullptr;
}

void TMessageForm::CopyMessage() const {
    if (QClipboard* c = QGuiApplication::clipboard())
        c->setText(DisplayText(CurrentMess));
}

// A null widget counts as background, since childAt gives null over the form's own surface.
bool TMessageForm::IsBackground(const QWidget* w) const {
    // The form and its panels; not the message, the pictures, the texts or the controls.
    return !w || w == this || w == Ptitlu || w == Panel3 || w == PBaza || w == PMess || w == PButt ||
           w == Margine || w == ColtDS;
}

void TMessageForm::WatchBackground(QWidget* w) {
    w->installEventFilter(this);
}

void TMessageForm::FormShow() {
    // 1. The kind's colour and pictures.
    {
        QPalette pal = Titlu->palette();
        pal.setColor(QPalette::WindowText, ZeltToQColor(ZeltMessageTitleColor(Tip)));
        Titlu->setPalette(pal);
    }
    // Any other kind, error or custom, takes the error pictures.
    QLabel* large = Tip == mtWarning        ? iAtentie
                    : Tip == mtInformation  ? iInfo
                    : Tip == mtConfirmation ? iConf
                                            : iErr;
    QLabel* corner = Tip == mtWarning        ? cAtentie
                     : Tip == mtInformation  ? cInfo
                     : Tip == mtConfirmation ? cConf
                                             : cErr;
    for (QLabel* l : {iAtentie, iInfo, iConf, iErr, cAtentie, cInfo, cConf, cErr})
        l->setVisible(l == large || l == corner);

    // 2. Title band and size limits.
    Ptitlu->resize(Ptitlu->width(), kTitleHeight);
    SetBorderWidth(1);
    // Least width: the larger of 500 and the corner picture + MinBaza + 2, which is 32 + 225 + 2 =
    // 259, so 500.
    setMinimumSize(qMax(kMinWidth, corner->width() + MinBaza + 2), kMinHeight);
    setMaximumWidth(kMaxWidth);

    // 3. Buttons' band; the message panel right of the large picture.
    PButt->resize(PButt->width(), kButtonsHeight);
    FMessLeft = large->width();
    FMessRight = 0;

    // 4. First size from the measured message.
    resize(InfoSize.x() + large->width() + Margine->width() + 7,
           MsgLAbel->y() + InfoSize.y() + 2 * PButt->height() + 8);

    // 5. The label takes the message; the width follows the label.
    MsgLAbel->setText(DisplayText(CurrentMess));
    MsgLAbel->resize(MeasureMessage(CurrentMess));
    // Only the width follows the measured label: a 300-pixel label asks for 402, which the 500
    // minimum raises to 500.
    resize(MsgLAbel->width() + large->width() + Margine->width() + 7, height());
    LayoutPanels();
    // The label is centred vertically in the room above the buttons band.
    MsgLAbel->move(0, (PBaza->height() - PButt->height() - MsgLAbel->height()) / 2);

    // 6. The box for not showing the message again, at the bottom left of the message panel.
    LCheckNuMaiAfisa->setText(u' ' + (TMLCtrl32 ? TMLCtrl32->mlNuMaiAfisaAcestMesaj->Text()
                                                : QStringLiteral("nu mai afisa acest mesaj")));
    // The box sits at the bottom left of PMess, which is as tall as PBaza, so it lies over the
    // buttons band.
    CheckNuMaiAfisa->setGeometry(0, PBaza->height() - kBoxSize, kBoxSize, kBoxSize);
    LCheckNuMaiAfisa->adjustSize();
    LCheckNuMaiAfisa->move(20, CheckNuMaiAfisa->y() + (kBoxSize - LCheckNuMaiAfisa->height()) / 2);

    // 7. Centred on the screen.
    if (const QScreen* s = screen()) {
        const QRect sg = s->geometry();
        // Centred on the screen's full geometry, not its available area.
        move(sg.x() + sg.width() / 2 - width() / 2, sg.y() + sg.height() / 2 - height() / 2);
    }

    // 8. The message panel is at least MinBaza wide.
    const int d = MinBaza - PMess->width();
    if (d > 0) {
        resize(width() + d, height());
        LayoutPanels();
        MsgLAbel->move(d, MsgLAbel->y());
    }

    // 9. Pictures in their corners.
    LayoutPanels();
    // The large picture sits at PBaza's bottom left, inside the FMessLeft columns that PMess
    // leaves free.
    large->move(0, PBaza->height() - large->height());
    corner->move(0, 0);
    ColtDS->resize(corner->size());
    ColtDS->move(PBaza->width() - ColtDS->width(), 0);
    // The corner panel overlaps PMess, and the box and its text overlap PButt, so these are raised
    // to stay visible.
    ColtDS->raise();
    CheckNuMaiAfisa->raise();
    LCheckNuMaiAfisa->raise();
    // From here on, resizeEvent lays the panels out again.
    FLaidOut = true;
}

void TMessageForm::LayoutTitleBand() {
    Panel3->setGeometry(0, 0, 28, Ptitlu->height());
    const int userWidth = User->text().isEmpty() ? 0 : User->fontMetrics().horizontalAdvance(User->text());
    User->setGeometry(Panel3->width(), 0, userWidth, Ptitlu->height());
    Titlu->setGeometry(User->x() + User->width(), 0, qMax(0, Ptitlu->width() - User->x() - User->width()),
                       Ptitlu->height());
}

void TMessageForm::LayoutButtons() {
    // x starts at Margine's left edge; each visible button takes its width plus a 3-pixel gap on
    // each side, and is 53 - 6 = 47 high.
    int x = PButt->width() - Margine->width();
    Margine->setGeometry(x, 0, Margine->width(), PButt->height());
    // From the right: Renunt, OK, Nu, Da; hidden buttons take no room.
    for (TZeltNiceButton* b : {BtnRenunt, BtnOk, BtnNu, BtnDa}) {
        if (!b->isVisibleTo(this))
            continue;
        x -= kButtonMargin + b->width();
        b->setGeometry(x, kButtonMargin, b->width(), qMax(0, PButt->height() - 2 * kButtonMargin));
        x -= kButtonMargin;
    }
}

void TMessageForm::LayoutPanels() {
    const QRect client = ClientRect();
    // The title bar is kept at zero height across the top of the client area.
    if (TZeltTitleBar* bar = TitleBar())
        bar->setGeometry(client.x(), client.y(), client.width(), 0);
    Ptitlu->setGeometry(client.x(), client.y(), client.width(), Ptitlu->height());
    PBaza->setGeometry(client.x(), client.y() + Ptitlu->height(), client.width(),
                       qMax(0, client.height() - Ptitlu->height()));
    // PMess starts right of the large picture, at FMessLeft, and ends FMessRight from PBaza's
    // right edge.
    PMess->setGeometry(FMessLeft, 0, qMax(0, PBaza->width() - FMessLeft - FMessRight), PBaza->height());
    // The buttons band spans the bottom of the message panel.
    PButt->setGeometry(0, PMess->height() - PButt->height(), PMess->width(), PButt->height());
    LayoutTitleBand();
    LayoutButtons();
}

void TMessageForm::resizeEvent(QResizeEvent* event) {
    TZeltTitleForm::resizeEvent(event);
    // Before FormShow's first layout, the panels' sizes are not set up yet, so nothing is moved.
    if (FLaidOut)
        LayoutPanels();
}

void TMessageForm::RightClickNotification(QPoint) {
    // A right click answers as Enter does.
    QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
}

// Reached from eventFilter for right presses over the background: it copies the message, then
// clicks the default button if it is visible and enabled.
void TMessageForm::DoMouse(QWidget*, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
    if (button != Qt::RightButton)
        return;
    CopyMessage();
    if (TZeltNiceButton* b = DefaultButton(); b && b->isEnabled())
        b->click();
}

bool TMessageForm::eventFilter(QObject* watched, QEvent* event) {
    // On the box's text, only a left press is consumed, as a toggle; every other event goes on to
    // the base.
    if (watched == LCheckNuMaiAfisa) {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            CheckNuMaiAfisa->toggle();
            return true;
        }
        return TZeltTitleForm::eventFilter(watched, event);
    }
    auto* w = qobject_cast<QWidget*>(watched);
    // Only widgets of this window are handled here.
    if (!w || w->window() != this)
        return TZeltTitleForm::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        // A left press on the band or on its direct children starts a system move, or a move by
        // hand where none is possible; the press is consumed either way.
        if (me->button() == Qt::LeftButton && (w == Ptitlu || w->parentWidget() == Ptitlu)) {
            if (!StartSystemMove())
                BeginHandDrag(me->globalPosition().toPoint());
            return true;
        }
        if (me->button() == Qt::RightButton) {
            // The press may have come up from a label or a button that ignored it: what lies under
            // the mouse decides. The right-click notification answers it in any case.
            const QPoint p = w->mapTo(this, me->position().toPoint());
            // Mapped to form coordinates; DoMouse runs only when background lies under the cursor.
            if (IsBackground(childAt(p)))
                DoMouse(this, me->button(), me->modifiers(), p.x(), p.y());
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        // A hand drag follows the mouse only while the left button is held; the move is consumed
        // while HandDragMove reports true.
        if ((me->buttons() & Qt::LeftButton) && HandDragMove(me->globalPosition().toPoint()))
            return true;
        break;
    }
    case QEvent::MouseButtonRelease:
        // Any release ends a hand drag and still passes to the base.
        EndHandDrag();
        break;
    case QEvent::MouseButtonDblClick:
        // A left double click on the message copies it to the clipboard.
        if (w == MsgLAbel && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            CopyMessage();
            return true;
        }
        break;
    default:
        break;
    }
    return TZeltTitleForm::eventFilter(watched, event);
}
