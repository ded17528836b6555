/*
 * Builds frameless top-level windows that draw their own frame, background and title bar and copy
 * classic window behaviour in Qt. TZeltForm is the base. It keeps a list of its push buttons so
 * that whole-window disabling, by a modal window or by its own enabled state, can turn them off
 * and later restore their earlier states. It runs a nested event loop for ShowModal that ends on a
 * result, a hide, an accepted close or destruction, and it turns border presses into system
 * resizes or moves. Showing runs Loaded once, then positioning and DoShow; closing goes through
 * CloseQuery, DoClose and ApplyCloseAction. TZeltPaintedForm adds a checkered client fill, and
 * TZeltTitleForm finds or creates a title bar and an info label when loaded, keeps them placed on
 * resizes and caption changes, draws a shaded frame and passes enable changes on to its registered
 * customizers.
 */
#include "ZeltForms.h"

#include "ZeltActives.h"
#include "ZeltButtons.h"
#include "ZeltCommonInfo.h"
#include "ZeltFonts.h"
#include "ZeltGuard.h"
#include "ZeltTabs.h"
#include "ZeltTitle.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTreeView>
#include <QWindow>

namespace {

// Pixels of frame on each side for any border style other than bsNone; TZeltTitleForm draws that
// many nested rectangles inside it.
constexpr int kFrameWidth = 6;
// Upper bound on the buttons a TZeltButtonList holds; Add drops any beyond it.
constexpr int kMaxButtons = 0xFFFF;
// The title bar answers as the caption from here on; before it lies its colour palette.
constexpr int kCaptionStart = 32;

// Builds an 8 by 8 checkerboard tile: a pixel whose x + y is even takes the given colour and the
// others are white, so (0,0) is coloured and (1,0) is white. Because 8 is even, the parity holds
// across tile edges when it is used as a brush.
QPixmap patternPixmap(TColor color) {
    QPixmap pm(8, 8);
    QPainter p(&pm);
    const QColor black = ZeltToQColor(color);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            p.setPen((x + y) % 2 == 0 ? black : QColor(Qt::white));
            p.drawPoint(x, y);
        }
    return pm;
}

// The dimming layer of the transparent-panel operations.
class DimmingPanel final : public QWidget {
public:
    explicit DimmingPanel(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("BackGroundPanel"));
    }

protected:
    // Covers the whole panel with black at alpha 50 of 255, which darkens what lies under it
    // without hiding it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 50));
    }
};

// A null pointer gives false. Visibility is judged against the widget's own window, so a button on
// a hidden page counts as hidden even while the window is shown.
bool canTakeFocus(const QWidget* w) {
    return w && w->isEnabled() && w->isVisibleTo(w->window()) && w->focusPolicy() != Qt::NoFocus;
}

} // namespace

// ---------------------------------------------------------------------------------------------

void TZeltButtonList::Add(QAbstractButton* button, bool enabled) {
    // Once 65535 buttons are held, further ones are dropped without notice.
    if (FItems.size() >= kMaxButtons)
        return;
    // FCapacity grows in steps of 16, capped at kMaxButtons, and does not size FItems here; e.g.
    // the first Add raises it from 0 to 16 and the 17th from 16 to 32.
    if (FItems.size() >= FCapacity)
        FCapacity = qMin(FCapacity + 16, kMaxButtons);
    FItems.append({button, enabled});
}

// An out-of-range index gives nullptr; callers such as WindowEnabled and EnableBotoane skip null
// entries.
QAbstractButton* TZeltButtonList::GetButton(int index) const {
    return index >= 0 && index < FItems.size() ? FItems[index].Button.data() : nullptr;
}

// An out-of-range index reports false, the same as a disabled entry.
bool TZeltButtonList::GetEnabled(int index) const {
    return index >= 0 && index < FItems.size() ? FItems[index].Enabled : false;
}

void TZeltButtonList::SetEnabled(int index, bool value) {
    if (index >= 0 && index < FItems.size())
        FItems[index].Enabled = value;
}

// The growth counter is reset too, so the next Add starts again at 16.
void TZeltButtonList::Clear() {
    FItems.clear();
    FCapacity = 0;
}

// ---------------------------------------------------------------------------------------------

QEvent::Type TZeltRightClickEvent::EventType() {
    // Registered once, on the first call, through the function-local static. registerEventType
    // uses the hint if it is free and otherwise another free user type, so compare against
    // EventType() and not against a constant.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType(QEvent::User + 0x1401));
    return type;
}

// Carries the screen position of a right press from the window-handle filter to the form; the
// event is posted, so the form handles it later from the event loop.
TZeltRightClickEvent::TZeltRightClickEvent(QPoint globalPos) : QEvent(EventType()), FGlobalPos(globalPos) {}

// ---------------------------------------------------------------------------------------------

TZeltForm::TZeltForm(QWidget* owner) : QWidget(owner, Qt::Window | Qt::FramelessWindowHint) {
    // Sets the margins from the initial border style, border width and title room before any child
    // is laid out.
    UpdateContentsMargins();
}

TZeltForm::~TZeltForm() {
    // A form destroyed while ShowModal waits ends that loop; ShowModal then sees through its
    // QPointer that the form is gone and returns mrCancel without touching it.
    if (FModalLoop)
        FModalLoop->exit();
    // Deleting a null pointer does nothing, so a form that never made the panel passes here
    // harmlessly.
    delete BackGroundPanel.data();
}

void TZeltForm::SetColor(TColor color) {
    // Repaints only on a real change.
    if (color == FColor)
        return;
    FColor = color;
    update();
}

void TZeltForm::SetBorderStyle(TFormBorderStyle style) {
    // The margins depend on the style, because bsNone has no frame width.
    FBorderStyle = style;
    UpdateContentsMargins();
    update();
}

void TZeltForm::SetBorderWidth(int width) {
    // Negative widths are clamped to zero, so the client rect never grows past the widget rect.
    FBorderWidth = qMax(0, width);
    UpdateContentsMargins();
    update();
}

int TZeltForm::FrameWidth() const {
    return FBorderStyle == bsNone ? 0 : kFrameWidth;
}

// Insets the widget rect by frame plus border width on all four sides; e.g. a 200×100 form with a
// frame of 6 and a border of 2 has its client at (8,8), sized 184×84. Unlike the content margins,
// this does not subtract the title room.
QRect TZeltForm::ClientRect() const {
    const int m = FrameWidth() + FBorderWidth;
    return rect().adjusted(m, m, -m, -m);
}

void TZeltForm::SetClientSize(int width, int height) {
    // The inverse of ClientRect: the requested client size plus the inset twice in each direction.
    const int m = FrameWidth() + FBorderWidth;
    resize(width + 2 * m, height + 2 * m);
}

double TZeltForm::Scale() const {
    // The ratio of the logical vertical DPI to 96, the design resolution: 1.0 at 96 dpi and 1.25
    // at 120.
    return logicalDpiY() / 96.0;
}

void TZeltForm::UpdateContentsMargins() {
    const int m = FrameWidth() + FBorderWidth;
    // The top margin also reserves TitleRoom(), which TZeltTitleForm makes the height of a visible
    // top-aligned title bar, so laid-out children start below the bar.
    setContentsMargins(m, m + TitleRoom(), m, m);
}

TModalResult TZeltForm::ShowModal() {
    FModalResult = mrNone;
    // Application modality blocks the other windows; they receive WindowBlocked and reach
    // SetBlocked through event().
    setWindowModality(Qt::ApplicationModal);
    // Guards against the form being deleted by the show handlers or while the loop runs.
    QPointer<TZeltForm> self(this);
    QEventLoop loop;
    // FModalLoop points at a stack object, so it is cleared below before returning, except when
    // the form is already gone.
    FModalLoop = &loop;
    show();
    raise();
    activateWindow();
    // show() runs the show handlers, which may already set a result or hide the form. An exit()
    // called before exec() is lost, so entering the loop then would never return; it is skipped
    // instead.
    if (self && FModalResult == mrNone && isVisible())
        loop.exec(QEventLoop::DialogExec);
    // The form was deleted while modal, so no member may be touched now.
    if (!self)
        return mrCancel;
    FModalLoop = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    // A form hidden or closed without a result reports mrCancel.
    return FModalResult == mrNone ? mrCancel : FModalResult;
}

void TZeltForm::SetModalResult(TModalResult result) {
    FModalResult = result;
    // Setting mrNone records it but leaves the loop running.
    if (FModalLoop && result != mrNone)
        FModalLoop->exit();
}

void TZeltForm::Loaded() {
    // FLoaded makes the load step run once, although showEvent, DoShow, TitleBar and LabelInfo all
    // call Loaded.
    if (FLoaded)
        return;
    FLoaded = true;
    DoLoaded();
}

void TZeltForm::DoLoaded() {
    // The colour value 0x909090 is replaced by 0x808080 before it is remembered in FOldColor.
    if (FColor == TColor(0x909090))
        FColor = 0x808080;
    FOldColor = FColor;
    // Each formatted label of the definition takes its own loading step.
    for (TZeltFmtLabel* label : findChildren<TZeltFmtLabel*>())
        label->Loaded();
    // Title bars anywhere below the form are reset to ungrayed white titles. A bar with icon style
    // isNone takes the form colour as both its start and end colour, and an end colour of
    // 0x80000000 becomes 0x909090.
    for (TZeltTitleBar* bar : findChildren<TZeltTitleBar*>()) {
        bar->SetGrayed(false);
        bar->SetTitleColor(clWhite);
        if (bar->IconStyle() == isNone) {
            bar->SetStartColor(FColor);
            bar->SetEndColor(FColor);
        }
        if (bar->EndColor() == TColor(0x80000000u))
            bar->SetEndColor(0x909090);
    }
}

void TZeltForm::AddOperand(double) {}

QWidget* TZeltForm::FirstControl(bool) {
    return focusWidget();
}

// Does nothing while SkipBotoane is set. Otherwise it sets each collected button without recording
// the state in the list, so a later WindowEnabled(true) puts back the states recorded before.
void TZeltForm::EnableBotoane(bool enabled) {
    if (SkipBotoane)
        return;
    for (int i = 0; i < Botoane.Count(); ++i)
        if (QAbstractButton* b = Botoane.GetButton(i)) {
            b->setEnabled(enabled);
            b->update();
        }
}

void TZeltForm::ClearGridsSelections() {}

void TZeltForm::CollectButtons() {
    // Runs only while PrimaData is true, so repeated shows do not add the same buttons twice;
    // RefreshBotoane clears the lists and sets the flag to rescan.
    if (!PrimaData)
        return;
    // findChildren searches recursively, so controls inside panels and tab pages are found. A
    // button's stored flag means "not explicitly disabled" (WA_ForceDisabled), which ignores any
    // disabling by a parent.
    for (QWidget* w : findChildren<QWidget*>()) {
        // Children that are windows of their own are skipped, so only controls inside this form
        // are collected.
        if (w->isWindow())
            continue;
        if (auto* b = qobject_cast<QPushButton*>(w))
            Botoane.Add(b, !b->testAttribute(Qt::WA_ForceDisabled));
        else if (qobject_cast<QTableView*>(w))
            Griduri.insert(w->objectName(), w);
        else if (qobject_cast<QTreeView*>(w))
            Treeuri.insert(w->objectName(), w);
        else if (qobject_cast<TZeltTabControl*>(w))
            Taburi.insert(w->objectName(), w);
    }
    PrimaData = false;
}

void TZeltForm::RefreshBotoane() {
    // A full rescan, for controls added or removed after the first show.
    Griduri.clear();
    Taburi.clear();
    Treeuri.clear();
    Botoane.Clear();
    PrimaData = true;
    CollectButtons();
}

std::unique_ptr<QMenu> TZeltForm::BuildSystemMenu() {
    // Borderless forms and forms without the system menu icon get no menu, and callers treat null
    // as nothing to show. Each entry is enabled from the current state; e.g. a maximized form gets
    // restore and minimize on and move, size and maximize off.
    if (FBorderStyle == bsNone || !FSystemMenuIcon)
        return nullptr;
    // Parented to the form, yet the unique_ptr owns it and deletes it when the caller is done.
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("SystemMenu"));
    const bool maximized = IsZoomed();
    const bool minimized = isMinimized();
    QAction* restore = menu->addAction(QStringLiteral("&Restaureaza"), this, [this] { Restore(); });
    restore->setEnabled(maximized || minimized);
    QAction* move = menu->addAction(QStringLiteral("&Muta"), this, [this] { StartSystemMove(); });
    move->setEnabled(!maximized);
    // The resize is started from the bottom-right corner through the window manager; without a
    // window handle nothing happens.
    QAction* size = menu->addAction(QStringLiteral("&Dimensioneaza"), this, [this] {
        if (QWindow* w = windowHandle())
            w->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
    });
    size->setEnabled(Sizeable() && !maximized);
    QAction* minimize = menu->addAction(QStringLiteral("Mi&nimizeaza"), this, [this] { showMinimized(); });
    minimize->setEnabled(!minimized);
    QAction* maximize = menu->addAction(QStringLiteral("Ma&ximizeaza"), this, [this] { Maximize(); });
    maximize->setEnabled(Sizeable() && !maximized);
    menu->addSeparator();
    // The window is closed by its own code only.
    QAction* close = menu->addAction(QStringLiteral("&Inchide    ALT+F4"));
    close->setEnabled(false);
    return menu;
}

// The base form has no custom zoom area, so Maximize falls back to Qt's showMaximized.
bool TZeltForm::MaximizedGeometry(QRect&) const {
    return false;
}

void TZeltForm::Maximize() {
    QRect target;
    if (!MaximizedGeometry(target)) {
        showMaximized();
        return;
    }
    // The normal geometry is saved only on the first zoom, so a second Maximize does not overwrite
    // it with the zoomed rect.
    if (!FZoomed) {
        FNormalGeometry = geometry();
        FZoomed = true;
    }
    // A minimized form is shown normally first, so that setGeometry takes effect.
    if (isMinimized())
        showNormal();
    setGeometry(target);
}

void TZeltForm::Restore() {
    // A custom zoom is undone by going back to FNormalGeometry; otherwise showNormal leaves Qt's
    // own maximized or minimized state.
    if (FZoomed) {
        FZoomed = false;
        if (isMinimized())
            showNormal();
        setGeometry(FNormalGeometry);
        return;
    }
    showNormal();
}

bool TZeltForm::IsZoomed() const {
    // Either kind of zoom counts: the custom one in FZoomed or Qt's maximized state.
    return FZoomed || isMaximized();
}

void TZeltForm::ShowSystemMenu(QPoint globalPos) {
    // exec blocks in its own event loop until the menu closes; the menu is then deleted with its
    // unique_ptr.
    if (auto menu = BuildSystemMenu())
        menu->exec(globalPos);
}

void TZeltForm::CreateTransparentPanel(bool withShow) {
    // The panel is created once and kept. Later calls only refit it to the whole form, frame
    // included, put it above the siblings that exist now and set its visibility.
    if (!BackGroundPanel)
        BackGroundPanel = new DimmingPanel(this);
    BackGroundPanel->setGeometry(rect());
    BackGroundPanel->raise();
    BackGroundPanel->setVisible(withShow);
}

void TZeltForm::ShowTransparentPanel() {
    // Does nothing before CreateTransparentPanel; the geometry is refreshed because the form may
    // have been resized since.
    if (!BackGroundPanel)
        return;
    BackGroundPanel->setGeometry(rect());
    BackGroundPanel->raise();
    BackGroundPanel->show();
}

void TZeltForm::HideTransparentPanel() {
    if (BackGroundPanel)
        BackGroundPanel->hide();
}

void TZeltForm::ApplyTransparentMode() {
    // Dropping the mask first means that turning the mode off restores the full window.
    clearMask();
    IsTransparent = false;
    if (!TransparentMode)
        return;
    // The mask keeps the frame ring (form rect minus client rect) plus the rect of each visible
    // direct child widget, so the client background between controls is cut away and shows what
    // lies behind it.
    QRegion region(rect());
    region -= QRegion(ClientRect());
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow() && w->isVisibleTo(this))
            region += w->geometry();
    }
    setMask(region);
    IsTransparent = true;
}

void TZeltForm::ApplyPlatformPosition() {
    QScreen* s = screen();
    if (!s)
        return;
    const QRect sg = s->geometry();
    QWidget* centreOn = nullptr;
    // Only the centring positions move the form; any other FPosition keeps its place. Screen
    // centre and desktop centre both use the form's current screen.
    switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter:
        break;
    case poMainFormCenter:
        centreOn = ZeltCommonInfo::MainForm();
        break;
    case poOwnerFormCenter:
        centreOn = parentWidget();
        break;
    default:
        return;
    }
    // The screen is used when the form to centre on is missing, hidden or the form itself;
    // frameGeometry includes that window's window-manager frame.
    const QRect around =
        centreOn && centreOn != this && centreOn->isVisible() ? centreOn->frameGeometry() : sg;
    // E.g. a 300-wide form centred on an area at x 100 that is 1000 wide gets x = 100 + (1000 −
    // 300) / 2 = 450.
    int x = around.x() + (around.width() - width()) / 2;
    int y = around.y() + (around.height() - height()) / 2;
    // Only the top-left is clamped to the screen, so a form larger than the area does not start
    // above or left of it; the right and bottom edges are not clamped.
    x = qMax(x, sg.x());
    y = qMax(y, sg.y());
    move(x, y);
}

void TZeltForm::DoShow() {
    // Repeats the Loaded call of showEvent, which FLoaded turns into a no-op. CollectButtons runs
    // after loading, so controls created while loading are included, and the mask is applied after
    // FormShow so that controls shown there become part of it.
    Loaded();
    CollectButtons();
    FormShow();
    emit Shown();
    ShowStart = QTime::currentTime();
    ApplyTransparentMode();
    raise();
}

void TZeltForm::DoHide() {}

void TZeltForm::DoClose(TCloseAction& action) {
    // FormClose runs before the Closing signal, and both are given the action variable that
    // closeEvent then applies.
    FormClose(action);
    emit Closing(action);
}

void TZeltForm::WindowEnabled(bool enabled) {
    // On a disable, each button's own flag is stored and the focused button is remembered; on an
    // enable, each button gets its stored flag back and focus returns to the remembered button
    // when it can take focus.
    if (!enabled)
        FocusButton = nullptr;
    if (!SkipBotoane && Botoane.Count() > 0) {
        QWidget* focused = focusWidget();
        for (int i = 0; i < Botoane.Count(); ++i) {
            QAbstractButton* b = Botoane.GetButton(i);
            if (!b)
                continue;
            if (!enabled) {
                // WA_ForceDisabled is read before the setEnabled(false) below, which sets that
                // attribute itself.
                Botoane.SetEnabled(i, !b->testAttribute(Qt::WA_ForceDisabled));
                if (focused == b)
                    FocusButton = b;
                b->setEnabled(false);
            } else {
                b->setEnabled(Botoane.GetEnabled(i));
            }
            b->update();
        }
    }
    // A null, hidden or still disabled button is rejected by canTakeFocus; e.g. it stays null when
    // no listed button had focus at the disable.
    if (enabled && canTakeFocus(FocusButton))
        FocusButton->setFocus(Qt::OtherFocusReason);
}

bool TZeltForm::PreviewKey(QKeyEvent* event) {
    // Only exactly Alt counts, so Ctrl+Alt+Space passes through. This is called from the
    // window-handle filter, so it sees keys before the focused widget does.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::AltModifier) {
        ShowSystemMenu(mapToGlobal(ClientRect().topLeft()));
        return true;
    }
    return false;
}

void TZeltForm::RightClickNotification(QPoint) {}

void TZeltForm::WindowActivated() {
    // Activations that arrive while the form is hidden are ignored.
    if (isVisible())
        Activated = true;
}

void TZeltForm::PaintBackground(QPainter& p) {
    p.fillRect(rect(), ZeltToQColor(FColor));
}

void TZeltForm::PaintFrame(QPainter& p) {
    // A grip is drawn only for sizeable forms with a border. It is a 34×34 square ending at the
    // bottom-right of the client area widened by the border width, clipped to the border ring,
    // with black lines along its bottom and right edges; e.g. a widened right edge at x 193 puts
    // the square's left edge at 160.
    if (!Sizeable() || FBorderWidth <= 0)
        return;
    // The grip shows in the border around the client area, at its bottom-right corner.
    const QRect client = ClientRect();
    const QRect widened = client.adjusted(-FBorderWidth, -FBorderWidth, FBorderWidth, FBorderWidth);
    const QRect square(widened.right() - 33, widened.bottom() - 33, 34, 34);
    p.save();
    p.setClipRegion(QRegion(square) - QRegion(client));
    p.fillRect(square, QBrush(patternPixmap(FColor)));
    p.setPen(Qt::black);
    p.drawLine(square.bottomLeft(), square.bottomRight());
    p.drawLine(square.topRight(), square.bottomRight());
    p.restore();
}

bool TZeltForm::StartSystemMove() {
    // Hands the move to the window manager; false when there is no window handle or the platform
    // refuses, and the callers then move the window by hand.
    QWindow* w = windowHandle();
    return w && w->startSystemMove();
}

void TZeltForm::BeginHandDrag(QPoint globalPos) {
    // Records where the press was and where the form stood, so each move offsets the start
    // position by the mouse's travel.
    FDrag.Active = true;
    FDrag.StartGlobal = globalPos;
    FDrag.StartPos = pos();
}

bool TZeltForm::HandDragMove(QPoint globalPos) {
    if (!FDrag.Active)
        return false;
    // E.g. form at (100,50), press at (400,300), mouse now at (420,310): the form moves to
    // (120,60).
    move(FDrag.StartPos + (globalPos - FDrag.StartGlobal));
    return true;
}

void TZeltForm::EndHandDrag() {
    FDrag.Active = false;
}

void TZeltForm::WatchWindowHandle() {
    // The handle is checked again on each programmatic show; when it has changed, the filter moves
    // from the old handle to the new one.
    QWindow* w = windowHandle();
    if (!w || w == FWatchedWindow)
        return;
    if (FWatchedWindow)
        FWatchedWindow->removeEventFilter(this);
    FWatchedWindow = w;
    w->installEventFilter(this);
}

bool TZeltForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FWatchedWindow) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            // A press activates the window it lands on, and windows blocked by a modal one get no
            // press at all: the form pressed is the active form. Asking Qt instead loses the press
            // when it comes before Qt has delivered the activation of a window just shown.
            if (me->button() == Qt::RightButton)
                QCoreApplication::postEvent(this, new TZeltRightClickEvent(me->globalPosition().toPoint()));
            break;
        }
        case QEvent::KeyPress: {
            bool handled = false;
            // A key that PreviewKey handles is consumed and never reaches the focused widget.
            ZeltGuarded(this, [&] { handled = PreviewKey(static_cast<QKeyEvent*>(event)); });
            if (handled)
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TZeltForm::SetBlocked(bool blocked) {
    // Blocking by a modal window and the form's own enabled state both feed EnabledStateChanged,
    // which acts on their combination.
    FBlocked = blocked;
    EnabledStateChanged();
}

void TZeltForm::EnabledStateChanged() {
    const bool disabled = IsWindowDisabled();
    // Only a change of the combined state calls WindowEnabled. A second WindowEnabled(false) would
    // read WA_ForceDisabled from buttons already disabled and store false for all of them, so the
    // stored states would be lost.
    if (disabled == FEffectivelyDisabled)
        return;
    FEffectivelyDisabled = disabled;
    WindowEnabled(!disabled);
}

bool TZeltForm::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowBlocked:
        ZeltGuarded(this, [this] { SetBlocked(true); });
        break;
    case QEvent::WindowUnblocked:
        ZeltGuarded(this, [this] { SetBlocked(false); });
        break;
    case QEvent::WindowActivate:
        ZeltGuarded(this, [this] { WindowActivated(); });
        break;
    default:
        // The custom right-click event is consumed here, so QWidget::event never sees it.
        if (event->type() == TZeltRightClickEvent::EventType()) {
            ZeltGuarded(this, [&] {
                RightClickNotification(static_cast<TZeltRightClickEvent*>(event)->GlobalPos());
            });
            return true;
        }
        break;
    }
    return QWidget::event(event);
}

void TZeltForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows, which the window system causes (e.g. restoring from minimized), are
    // ignored; loading, positioning and DoShow run only for shows the program asks for.
    if (event->spontaneous())
        return;
    // The window handle exists once the form is shown, so the filter is installed here.
    WatchWindowHandle();
    ZeltGuarded(this, [this] {
        Loaded();
        // Positioned before DoShow, so FormShow already sees the final place.
        ApplyPlatformPosition();
        DoShow();
    });
}

void TZeltForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // A hand drag ends on hide, and a running modal loop ends with mrCancel unless a result was
    // already set.
    EndHandDrag();
    ZeltGuarded(this, [this] { DoHide(); });
    if (FModalLoop) {
        if (FModalResult == mrNone)
            FModalResult = mrCancel;
        FModalLoop->exit();
    }
}

void TZeltForm::closeEvent(QCloseEvent* event) {
    // After an error the event is left as it came: the close goes on as Qt decides for it.
    ZeltGuarded(this, [&] {
        // CloseQuery can veto; the form then stays and no close action runs.
        if (!CloseQuery()) {
            event->ignore();
            return;
        }
        // caHide applies unless FormClose or the Closing receivers change it.
        TCloseAction action = caHide;
        DoClose(action);
        ApplyCloseAction(event, action);
    });
}

void TZeltForm::ApplyCloseAction(QCloseEvent* event, TCloseAction action) {
    // caNone and caMinimize keep the form and return early, so only hiding and freeing end a modal
    // loop. caFree defers the deletion until control returns to the event loop.
    switch (action) {
    case caNone:
        event->ignore();
        return;
    case caMinimize:
        event->ignore();
        showMinimized();
        return;
    case caFree:
        event->accept();
        deleteLater();
        break;
    case caHide:
        event->accept();
        break;
    }
    if (FModalLoop) {
        if (FModalResult == mrNone)
            FModalResult = mrCancel;
        FModalLoop->exit();
    }
}

void TZeltForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Enabling or disabling the form itself goes through the same combined check as blocking does.
    if (event->type() == QEvent::EnabledChange)
        ZeltGuarded(this, [this] { EnabledStateChanged(); });
}

void TZeltForm::keyPressEvent(QKeyEvent* event) {
    // Plain means no modifier besides the keypad flag, so keypad Enter counts and Shift+Enter does
    // not.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // The focused button answers Enter, else the default button.
        QAbstractButton* target = qobject_cast<QPushButton*>(focusWidget());
        if (!target || !target->isEnabled() || !target->isVisible()) {
            target = nullptr;
            // A default button must belong to this window, since findChildren also finds buttons
            // in child windows.
            for (QPushButton* b : findChildren<QPushButton*>())
                if (b->isDefault() && b->isVisible() && b->isEnabled() && b->window() == this) {
                    target = b;
                    break;
                }
        }
        if (target) {
            target->click();
            event->accept();
            return;
        }
    } else if (plain && event->key() == Qt::Key_Escape) {
        // Escape clicks the first visible, enabled TZeltNiceButton of this window whose Cancel is
        // set; when there is none, the key goes on to QWidget.
        for (TZeltNiceButton* b : findChildren<TZeltNiceButton*>())
            if (b->Cancel() && b->isVisible() && b->isEnabled() && b->window() == this) {
                b->click();
                event->accept();
                return;
            }
    }
    // Unhandled keys go to QWidget's handler, which ignores them so that they reach the parent.
    QWidget::keyPressEvent(event);
}

void TZeltForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Background first, then the frame over it; subclasses change either part by overriding.
    PaintBackground(p);
    PaintFrame(p);
}

void TZeltForm::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // A left press outside the client area of a sizeable, unzoomed form starts a system resize
    // from the edges it lies within; e.g. on a 200×100 form with an inset of 8, a press at
    // (197,95) selects the right and bottom edges. If no resize starts, the press can still move
    // the window below.
    if (event->button() == Qt::LeftButton && Sizeable() && !IsZoomed() && !ClientRect().contains(pos)) {
        const int m = FrameWidth() + FBorderWidth;
        Qt::Edges edges;
        if (pos.x() < m)
            edges |= Qt::LeftEdge;
        if (pos.x() >= width() - m)
            edges |= Qt::RightEdge;
        if (pos.y() < m)
            edges |= Qt::TopEdge;
        if (pos.y() >= height() - m)
            edges |= Qt::BottomEdge;
        if (edges && windowHandle() && windowHandle()->startSystemResize(edges)) {
            event->accept();
            return;
        }
    }
    // With background moving enabled, any other left press moves the window: through the window
    // manager when it can, else by hand through the move and release handlers.
    if (event->button() == Qt::LeftButton && FBackgroundMoveEnabled) {
        if (!StartSystemMove())
            BeginHandDrag(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TZeltForm::mouseMoveEvent(QMouseEvent* event) {
    // Moves the form only while the left button is held and a hand drag runs; everything else gets
    // the normal handling.
    if ((event->buttons() & Qt::LeftButton) && HandDragMove(event->globalPosition().toPoint())) {
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void TZeltForm::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing any button ends a hand drag.
    EndHandDrag();
    QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------

TZeltPaintedForm::TZeltPaintedForm(QWidget* owner) : TZeltForm(owner) {}

QPixmap TZeltPaintedForm::PatternBrush(TColor color) {
    return patternPixmap(color);
}

void TZeltPaintedForm::PaintBackground(QPainter& p) {
    // With MustPaint off it paints like the base form; with it on, the whole form gets the colour
    // and the client area gets the checkered tile of that colour and white.
    if (!MustPaint) {
        TZeltForm::PaintBackground(p);
        return;
    }
    p.fillRect(rect(), ZeltToQColor(Color()));
    p.fillRect(ClientRect(), QBrush(patternPixmap(Color())));
}

// ---------------------------------------------------------------------------------------------

TZeltCustomizer::~TZeltCustomizer() = default;

void TZeltCustomizer::Customize(QWidget*) {}

namespace {

QWidget* resolveOwner(QWidget* owner) {
    // A form given no owner is owned by the main form only while that form is visible; otherwise
    // it becomes an ownerless top-level window.
    if (owner)
        return owner;
    QWidget* main = ZeltCommonInfo::MainForm();
    return main && main->isVisible() ? main : nullptr;
}

} // namespace

TZeltTitleForm::TZeltTitleForm(QWidget* owner) : TZeltPaintedForm(resolveOwner(owner)) {
    // The Buf values take the geometry at construction; DoLoaded records them again after loading.
    ApplyMinTrackSize();
    BufMaxWidth = width();
    BufMaxHeight = height();
    BufTop = y();
    BufLeft = x();
}

TZeltTitleForm::~TZeltTitleForm() = default;

void TZeltTitleForm::ApplyMinTrackSize() {
    const QSize least = MinTrackSize();
    // Raises the minimum size to at least MinTrackSize in each direction and never lowers a larger
    // minimum.
    if (minimumWidth() < least.width() || minimumHeight() < least.height())
        setMinimumSize(qMax(minimumWidth(), least.width()), qMax(minimumHeight(), least.height()));
}

bool TZeltTitleForm::MaximizedGeometry(QRect& geometry) const {
    // Zoom fills a rect at (0,0) of the main form's size, or of the screen's size when there is no
    // main form; only with neither does Maximize fall back to showMaximized.
    QSize size;
    if (const QWidget* main = ZeltCommonInfo::MainForm())
        size = main->size();
    else if (const QScreen* s = screen())
        size = s->geometry().size();
    else
        return false;
    geometry = QRect(QPoint(0, 0), size);
    return true;
}

TZeltTitleBar* TZeltTitleForm::TitleBar() {
    // Loads first, so the bar exists even before the form is shown.
    Loaded();
    return FTitleBar;
}

TZeltFmtLabel* TZeltTitleForm::LabelInfo() {
    Loaded();
    return FLabelInfo;
}

void TZeltTitleForm::SetVisibleTitleBar(bool visible) {
    FVisibleTitleBar = visible;
    if (FTitleBar)
        FTitleBar->setVisible(visible);
    // The margins change, because a hidden bar takes no room.
    UpdateContentsMargins();
}

void TZeltTitleForm::SetVisibleLabelInfo(bool visible) {
    FVisibleLabelInfo = visible;
    if (FLabelInfo)
        FLabelInfo->setVisible(visible);
}

void TZeltTitleForm::DoLoaded() {
    TZeltPaintedForm::DoLoaded();
    ApplyMinTrackSize();
    // The colour default is applied after the base load step, which coloured any found bars with
    // the form colour as it was then.
    if (Color() == clDefault)
        SetColor(0x909090);
    const double s = Scale();

    // findChild is recursive and takes the first title bar it finds, whatever that bar is named.
    FTitleBar = findChild<TZeltTitleBar*>();
    FLabelInfo = findChild<TZeltFmtLabel*>(QStringLiteral("FmtLabelInfo1"));
    if (!FTitleBar) {
        FTitleBar = new TZeltTitleBar(this);
        FTitleBar->setObjectName(QStringLiteral("ZeltTitleBar1"));
        FTitleBar->SetGrayed(false);
        FTitleBar->SetTitleColor(clWhite);
        // Behind the controls that share its area.
        FTitleBar->lower();
        FTitleBar->show();
    }
    if (!FLabelInfo) {
        FLabelInfo = new TZeltFmtLabel(this);
        FLabelInfo->setObjectName(QStringLiteral("FmtLabelInfo1"));
        FLabelInfo->SetAutoSize(true);
        // Sizes are scaled from 96 dpi: at 120 dpi the label's top is qRound(6.25) = 6, its height
        // qRound(22.5) = 23 and its font height qRound(13.75) = 14. PlaceLabelInfo replaces the
        // left edge.
        FLabelInfo->setGeometry(60, qRound(5 * s), FLabelInfo->width(), qRound(18 * s));
        FLabelInfo->SetAlignment(taRightJustify);
        FLabelInfo->SetTransparent(true);
        FLabelInfo->SetCaption(QString());
        FLabelInfo->setFont(ZeltFonts::FromHeight(QStringLiteral("MS Sans Serif"), qRound(11 * s)));
        FLabelInfo->SetFontColor(clWhite);
        FLabelInfo->SetShadowColor(clBlack);
        FLabelInfo->show();
    }
    // The geometry is recorded again after loading.
    BufMaxWidth = width();
    BufMaxHeight = height();
    BufTop = y();
    BufLeft = x();

    FTitleBar->SetCaption(windowTitle());
    FTitleBar->setVisible(FVisibleTitleBar);
    FLabelInfo->setVisible(FVisibleLabelInfo);
    // The label lies on the bar: presses go through to the bar, which drags the window.
    FLabelInfo->setAttribute(Qt::WA_TransparentForMouseEvents);
    FLabelInfo->raise();
    // A new caption changes the label's width: it is placed again, as every hit test did.
    FLabelInfo->installEventFilter(this);
    connect(FLabelInfo, &TZeltFmtLabel::CaptionChanged, this, &TZeltTitleForm::PlaceLabelInfo);
    // Connects on every call; DoLoaded runs once per form, so the connection is made once.
    WatchTitleBar();
    UpdateContentsMargins();
    PlaceTitleBar();
    PlaceLabelInfo();
}

void TZeltTitleForm::WatchTitleBar() {
    FTitleBar->installEventFilter(this);
    connect(FTitleBar, &TZeltTitleBar::SystemMenuRequested, this,
            [this](QPoint globalPos) { ShowSystemMenu(globalPos); });
}

int TZeltTitleForm::TitleRoom() const {
    // Room is reserved only for a top-aligned bar that is visible when the form is.
    if (!FTitleBar || !FTitleBar->isVisibleTo(this) || FTitleBar->Align() != alTop)
        return 0;
    return FTitleBar->height();
}

void TZeltTitleForm::PlaceTitleBar() {
    // The bar spans the client width at the client top and keeps its own height.
    if (!FTitleBar || FTitleBar->Align() != alTop)
        return;
    const QRect client = ClientRect();
    FTitleBar->setGeometry(client.x(), client.y(), client.width(), FTitleBar->height());
}

void TZeltTitleForm::PlaceLabelInfo() {
    // FPlacingLabel stops re-entry: auto-sizing can resize the label, and the filter turns that
    // resize into another call.
    if (!FLabelInfo || FPlacingLabel)
        return;
    FPlacingLabel = true;
    FLabelInfo->SetAutoSize(true);
    // Left and top count from the client area's origin; the width is the whole form's.
    const QRect client = ClientRect();
    // Right-aligned against the form's full width, less a scaled 30-pixel gap; e.g. a 400-wide
    // form with client x 8 and a 100-wide label at 96 dpi gives x = 8 + 400 − 100 − 30 = 278.
    FLabelInfo->move(client.x() + width() - FLabelInfo->width() - qRound(30 * Scale()), client.y() + 1);
    FPlacingLabel = false;
}

void TZeltTitleForm::AddCustomizer(TZeltCustomizer* customizer) {
    // Null and duplicate customizers are ignored; the list holds raw pointers and deletes them
    // only when RemoveAll is asked to.
    if (!customizer || std::find(FCustomizers.begin(), FCustomizers.end(), customizer) != FCustomizers.end())
        return;
    FCustomizers.push_back(customizer);
}

void TZeltTitleForm::RemoveCustomizer(TZeltCustomizer* customizer) {
    // Removal moves the last entry into the gap, so the order can change; e.g. removing A from A,
    // B, C leaves C, B.
    const auto it = std::find(FCustomizers.begin(), FCustomizers.end(), customizer);
    if (it == FCustomizers.end())
        return;
    *it = FCustomizers.back();
    FCustomizers.pop_back();
}

void TZeltTitleForm::RemoveAll(bool freeThem) {
    // The list is emptied before any deletion, so a destructor that calls RemoveCustomizer finds
    // nothing to remove.
    std::vector<TZeltCustomizer*> removed;
    removed.swap(FCustomizers);
    if (freeThem)
        for (TZeltCustomizer* c : removed)
            delete c;
}

TZeltCustomizer* TZeltTitleForm::Customizer(int index) const {
    return index >= 0 && index < int(FCustomizers.size()) ? FCustomizers[size_t(index)] : nullptr;
}

TColor TZeltTitleForm::GetHiddenColor(const QString& name, TColor color) {
    // Works as a toggle per name: the first call stores the colour and returns 0x7C7DFC, and the
    // next call with that name returns the stored colour, ignores its argument and forgets the
    // entry.
    const auto it = FHiddenColors.find(name);
    if (it != FHiddenColors.end()) {
        const TColor remembered = it.value();
        FHiddenColors.erase(it);
        return remembered;
    }
    FHiddenColors.insert(name, color);
    return 0x7C7DFC;
}

void TZeltTitleForm::SetCommonInfo() {
    ZeltCommonInfo::Reset();
    ZeltCommonInfo::SetCurrentEditForm(this);
}

void TZeltTitleForm::DoMouse(QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}

void TZeltTitleForm::DoHide() {
    TZeltPaintedForm::DoHide();
    // The member is cleared first; the window is then made fully transparent, hidden and deleted
    // later.
    if (QWidget* paravan = ParavanFrm.data()) {
        ParavanFrm = nullptr;
        paravan->setWindowOpacity(0);
        paravan->hide();
        paravan->deleteLater();
    }
}

void TZeltTitleForm::WindowEnabled(bool enabled) {
    TZeltPaintedForm::WindowEnabled(enabled);
    // The bar is grayed while the form is disabled and the label is repainted before the
    // customizers are told.
    if (FTitleBar)
        FTitleBar->SetGrayed(!enabled);
    if (FLabelInfo)
        FLabelInfo->update();
    // A customizer may remove itself while told.
    const std::vector<TZeltCustomizer*> customizers = FCustomizers;
    // The loop runs over a copy and skips any customizer that is no longer registered, so one
    // removed by an earlier customizer is not called.
    for (TZeltCustomizer* c : customizers)
        if (std::find(FCustomizers.begin(), FCustomizers.end(), c) != FCustomizers.end())
            c->Customize(this);
}

bool TZeltTitleForm::GetsFrame() const {
    // A frame is drawn only with a non-zero frame width, and not for forms whose Tag is 1234, that
    // inherit TZeltMessageForm or whose class is named TMessageForm.
    return FrameWidth() > 0 && Tag() != 1234 && !inherits("TZeltMessageForm") &&
           qstrcmp(metaObject()->className(), "TMessageForm") != 0;
}

void TZeltTitleForm::PaintFrame(QPainter& p) {
    TZeltPaintedForm::PaintFrame(p);
    if (isMinimized() || !GetsFrame())
        return;
    // Six one-pixel rectangles nested inward: the outermost black, the second the inner tone
    // passed through LightenColor again with 10, and the other four the form colour passed through
    // LightenColor with 25.
    const TColor inner = LightenColor(Color(), 25);
    const TColor second = LightenColor(inner, 10);
    p.save();
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < kFrameWidth; ++i) {
        p.setPen(QPen(i == 0 ? QColor(Qt::black) : ZeltToQColor(i == 1 ? second : inner), 1));
        // Right and bottom are inset by one more pixel, because a one-pixel pen covers the pixel
        // at the rect's far edge.
        p.drawRect(rect().adjusted(i, i, -i - 1, -i - 1));
    }
    p.restore();
}

bool TZeltTitleForm::eventFilter(QObject* watched, QEvent* event) {
    // A label resize, e.g. from auto-sizing after a caption or font change, places the label
    // again.
    if (watched == FLabelInfo && event->type() == QEvent::Resize)
        PlaceLabelInfo();
    if (watched == FTitleBar) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            // The bar's size or visibility changes the top margin.
            UpdateContentsMargins();
            break;
        case QEvent::MouseButtonPress: {
            // The caption part of the bar: the window manager moves the window where it can; the
            // bar moves it by hand elsewhere.
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton && me->position().x() >= kCaptionStart && StartSystemMove())
                return true;
            break;
        }
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(event);
            // A double click on the caption part toggles zoom for sizeable forms; the left 32
            // pixels are left to the bar.
            if (me->button() == Qt::LeftButton && me->position().x() >= kCaptionStart && Sizeable()) {
                IsZoomed() ? Restore() : Maximize();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return TZeltPaintedForm::eventFilter(watched, event);
}

bool TZeltTitleForm::event(QEvent* event) {
    // Keeps the bar's caption in step with the window title.
    if (event->type() == QEvent::WindowTitleChange && FTitleBar)
        FTitleBar->SetCaption(windowTitle());
    return TZeltPaintedForm::event(event);
}

void TZeltTitleForm::resizeEvent(QResizeEvent* event) {
    TZeltPaintedForm::resizeEvent(event);
    // The bar is stretched to the new width, and the label, which depends on the full width, is
    // placed again.
    PlaceTitleBar();
    PlaceLabelInfo();
}

void TZeltTitleForm::mousePressEvent(QMouseEvent* event) {
    TZeltPaintedForm::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    // The base handling of resizes and moves runs first; DoMouse then gets the press in form
    // coordinates.
    DoMouse(this, event->button(), event->modifiers(), pos.x(), pos.y());
}
