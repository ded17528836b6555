/*
 * Two skinned push buttons that share one "lit" highlight: at most one TZeltNiceButton, held in
 * gLit, is lit at a time, and lighting one unlights the one before. Focus, the mouse entering the
 * active area and clicks light a button; losing focus, leaving or disabling unlights it. A click
 * first passes the button's modal result to its window, and a click not made with the mouse
 * flashes the pressed look for 20 ms. TZeltNiceButton paints a face built from slices of the
 * "face" picture plus a three-image glyph strip. TZeltTouchButton instead paints a flat colour
 * face, places glyph, badge and caption with ComputeLayout, and counts its whole rectangle as
 * active.
 */
#include "ZeltButtons.h"

#include "ZeltCaptionText.h"
#include "ZeltFonts.h"
#include "ZeltPictures.h"

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace {

// QPointer becomes null by itself if the lit button is destroyed, and the destructor also clears
// it.
QPointer<TZeltNiceButton> gLit;

constexpr QColor kRed(255, 0, 0);

int halfScreenWidth(const QWidget* w) {
    const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    // Without any screen, the width falls back to 512.
    return s ? s->geometry().width() / 2 : 512;
}

// One image out of a strip of `count` images side by side.
QPixmap stripImage(const QPixmap& strip, int count, int index) {
    // For a strip 96 pixels wide holding 3 images, each image is 32 wide and index 2 is copied
    // from x 64. Out-of-range indexes are clamped, and a strip narrower than count gives a null
    // pixmap.
    if (strip.isNull() || count <= 0)
        return QPixmap();
    const int w = strip.width() / count;
    if (w <= 0)
        return QPixmap();
    index = std::clamp(index, 0, count - 1);
    return ZeltKeyTransparent(strip.copy(index * w, 0, w, strip.height()));
}

bool isAddKind(TZeltButtonKind k) {
    return k == mkAdd || k == mkPlusAdd || k == mkMinusDel;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TZeltNiceButton

TZeltNiceButton::TZeltNiceButton(QWidget* parent, TZeltButtonKind kind) : QPushButton(parent) {
    FKind = kind;
    resize(120, 30);
    setMouseTracking(true);
    setAutoDefault(false);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    // The modal result and caption come from the kind's table entry until SetModalResult or
    // SetCaption marks them as set explicitly, after which SetKind leaves them alone.
    FModalResult = ZeltButtonKindInfo(FKind).ModalResult;
    QPushButton::setText(ZeltButtonKindInfo(FKind).Caption);
    FFlashTimer.setSingleShot(true);
    FFlashTimer.setInterval(20);
    connect(&FFlashTimer, &QTimer::timeout, this, &TZeltNiceButton::FlashEnded);
    // Connected before any user of the button, so the modal result is set before its handlers run.
    connect(this, &QAbstractButton::clicked, this, &TZeltNiceButton::Clicked);
    TakeParentColor();
}

TZeltNiceButton::~TZeltNiceButton() {
    if (gLit == this)
        gLit = nullptr;
}

TZeltNiceButton* TZeltNiceButton::LitButton() {
    return gLit.data();
}

void TZeltNiceButton::SetKind(TZeltButtonKind kind) {
    FKind = kind;
    const TZeltButtonKindInfo& info = ZeltButtonKindInfo(kind);
    if (!FModalResultAssigned)
        FModalResult = info.ModalResult;
    if (!FCaptionAssigned)
        QPushButton::setText(info.Caption);
    update();
}

void TZeltNiceButton::SetCaption(const QString& caption) {
    FCaptionAssigned = true;
    QPushButton::setText(caption);
    update();
}

void TZeltNiceButton::SetModalResult(TModalResult result) {
    FModalResultAssigned = true;
    FModalResult = result;
}

void TZeltNiceButton::SetCaptionVisible(bool visible) {
    FCaptionVisible = visible;
    update();
}

void TZeltNiceButton::SetGlyph(const QPixmap& glyph) {
    FGlyph = glyph;
    update();
}

void TZeltNiceButton::SetForcedDown(bool down) {
    FForcedDown = down;
    update();
}

void TZeltNiceButton::SetColor(TColor color) {
    FColor = color;
    update();
}

void TZeltNiceButton::SetFontColor(TColor color) {
    FFontColor = color;
    update();
}

void TZeltNiceButton::SetTag(int tag) {
    FTag = tag;
    update();
}

TColor TZeltNiceButton::DisableColor() {
    // Computed on first use from the colour at that moment and cached; -1 marks "not yet
    // computed".
    if (FDisableColor == -1)
        FDisableColor = DarkenColor(FColor, 3);
    return FDisableColor;
}

void TZeltNiceButton::TakeParentColor() {
    if (QWidget* p = parentWidget()) {
        BackColor = ZeltColorOf(p);
        FColor = BackColor;
    }
}

void TZeltNiceButton::SetLit(bool lit) {
    if (lit) {
        // The previous lit button is unlit through its own SetLit, so it repaints.
        if (gLit && gLit != this)
            gLit->SetLit(false);
        gLit = this;
    } else if (gLit == this) {
        gLit = nullptr;
    }
    if (FDrawFace != lit) {
        FDrawFace = lit;
        update();
    }
}

void TZeltNiceButton::LightByMouse() {
    if (!isEnabled())
        return;
    // The focus follows the mouse only from one framework button to another.
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused != this && qobject_cast<TZeltNiceButton*>(focused))
        setFocus(Qt::MouseFocusReason);
    SetLit(true);
}

void TZeltNiceButton::Clicked() {
    QWidget* form = window();
    if (form && form != this) {
        // A window with a ModalResult property receives the result even when it is mrNone; a plain
        // QDialog is closed only for a result other than mrNone.
        if (form->metaObject()->indexOfProperty("ModalResult") >= 0)
            form->setProperty("ModalResult", FModalResult);
        else if (auto* dialog = qobject_cast<QDialog*>(form); dialog && FModalResult != mrNone)
            dialog->done(FModalResult);
    }
    // FMouseClick is true only while mouseReleaseEvent is running, so keyboard and programmatic
    // clicks show a 20 ms pressed flash that FlashEnded clears.
    if (!FMouseClick) {
        FForcedDown = true;
        update();
        FFlashTimer.start();
    }
    if (hasFocus())
        SetLit(true);
}

void TZeltNiceButton::FlashEnded() {
    FForcedDown = false;
    FMouseDown = false;
    update();
}

bool TZeltNiceButton::InActiveArea(const QPoint& pos) const {
    if (!rect().contains(pos))
        return false;
    if (SkipOverButton)
        return true;
    // The active band is the rows covered by the face picture, centred vertically: with a height
    // of 30 and a face 22 high, rows 4 to 25 respond.
    const QPixmap face = ZeltPicture(QStringLiteral("face"));
    const int fh = face.height();
    const int top = (height() - fh) / 2;
    if (pos.y() >= top && pos.y() < top + fh)
        return true;
    if (!FGlyph.isNull() && FCaptionVisible && !text().isEmpty()) {
        // When a caption is shown, the glyph's square, one third of the strip wide and ending at x
        // 34, is also active.
        const int gw = FGlyph.width() / 3;
        const int gh = FGlyph.height();
        const QRect square(34 - gw, (height() - gh) / 2, gw, gh);
        return square.contains(pos);
    }
    return false;
}

bool TZeltNiceButton::hitButton(const QPoint& pos) const {
    return InActiveArea(pos);
}

bool TZeltNiceButton::event(QEvent* e) {
    if (e->type() == QEvent::ParentChange)
        TakeParentColor();
    return QPushButton::event(e);
}

void TZeltNiceButton::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange && !isEnabled()) {
        // A disabled button is no longer the lit one.
        if (gLit == this)
            gLit = nullptr;
        FDrawFace = false;
    }
    QPushButton::changeEvent(e);
    update();
}

void TZeltNiceButton::focusInEvent(QFocusEvent* e) {
    QPushButton::focusInEvent(e);
    SetLit(true);
}

void TZeltNiceButton::focusOutEvent(QFocusEvent* e) {
    QPushButton::focusOutEvent(e);
    SetLit(false);
}

void TZeltNiceButton::enterEvent(QEnterEvent* e) {
    QPushButton::enterEvent(e);
    if (InActiveArea(e->position().toPoint()))
        LightByMouse();
}

void TZeltNiceButton::leaveEvent(QEvent* e) {
    QPushButton::leaveEvent(e);
    // A focused button stays lit when the mouse leaves, because the focus still marks it.
    if (isEnabled() && !hasFocus())
        SetLit(false);
}

void TZeltNiceButton::mouseMoveEvent(QMouseEvent* e) {
    QPushButton::mouseMoveEvent(e);
    const bool inside = InActiveArea(e->position().toPoint());
    if (inside && !FDrawFace)
        LightByMouse();
    else if (!inside && FDrawFace && isEnabled() && !hasFocus())
        SetLit(false);
}

void TZeltNiceButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && InActiveArea(e->position().toPoint())) {
        FMouseDown = true;
        update();
    }
    QPushButton::mousePressEvent(e);
}

void TZeltNiceButton::mouseReleaseEvent(QMouseEvent* e) {
    // Click handlers run inside the base release and may delete the button, for example when the
    // dialog closes; the guard stops any use of it afterwards.
    QPointer<TZeltNiceButton> self(this);
    FMouseClick = true;
    QPushButton::mouseReleaseEvent(e);
    if (!self)
        return;
    FMouseClick = false;
    FMouseDown = false;
    update();
}

QPixmap TZeltNiceButton::KindGlyph() const {
    if (FKind == mkCustom)
        return FGlyph;
    return ZeltPicture(ZeltButtonKindInfo(FKind).GlyphName);
}

void TZeltNiceButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintButton(p);
}

void TZeltNiceButton::PaintButton(QPainter& p) {
    const int W = width();
    const int H = height();
    const bool lit = FDrawFace;
    const bool pressed = Pressed();
    const bool enabled = isEnabled();
    const bool showCaption = FCaptionVisible && !text().isEmpty();

    // A custom kind, or a button showing its caption, uses the glyph assigned to it; otherwise the
    // kind's own picture is used.
    const QPixmap glyph = (FKind == mkCustom || FCaptionVisible) ? FGlyph : KindGlyph();

    QColor fill = ZeltToQColor(FColor);
    // A blue close button takes its fill colour from the glyph's pixel at (1, 1), so the
    // background matches the picture.
    if (FKind == mkBlueClose && !glyph.isNull() && glyph.width() > 1 && glyph.height() > 1)
        fill = glyph.toImage().pixelColor(1, 1);
    p.fillRect(rect(), fill);

    const QPixmap face = ZeltPicture(QStringLiteral("face"));
    // The face picture holds three looks of three slices each (left end, middle, right end). look
    // selects the first slice: 0 for normal, 3 for lit, 6 for pressed. With a face 180 wide, slice
    // is 20, and a lit button copies x 60, 80 and 100.
    const int slice = face.width() / 9;
    const int fh = face.height();
    const int faceTop = (H - fh) / 2;
    const int faceLeft = glyph.isNull() ? 0 : 35;
    if (showCaption && slice > 0) {
        const int look = pressed ? 6 : lit ? 3 : 0;
        // Both ends are keyed by the picture's top-left pixel; the middle is copied as it is.
        const QColor key = face.toImage().pixelColor(0, 0);
        const QPixmap left = ZeltKeyTransparent(face.copy((look + 0) * slice, 0, slice, fh), key);
        const QPixmap middle = face.copy((look + 1) * slice, 0, slice, fh);
        const QPixmap right = ZeltKeyTransparent(face.copy((look + 2) * slice, 0, slice, fh), key);
        p.drawPixmap(faceLeft, faceTop, left);
        // Middle slices are tiled from after the left end up to the right end, and the right end
        // is drawn last at W - slice over any partial tile.
        for (int x = faceLeft + slice; x < W - slice; x += slice)
            p.drawPixmap(x, faceTop, middle);
        p.drawPixmap(W - slice, faceTop, right);

        p.setFont(font());
        const QFontMetrics fm(font());
        const TZeltCaptionText caption(text(), false, fm, 0);
        const int textHeight = fm.boundingRect(QStringLiteral("Wg")).height();
        const int left0 = faceLeft + slice / 2;
        const int right0 = W - slice / 2;
        // The caption is centred between the middles of the two end slices.
        int x = left0 + (right0 - left0 - caption.Width()) / 2;
        int y = faceTop + (fh - textHeight) / 2;
        if (!enabled) {
            caption.Draw(p, QPoint(x, y), ZeltToQColor(DisableColor()), QColor());
        } else if (lit) {
            // Only a lit button shifts its caption when pressed; a lit caption is drawn entirely
            // in red.
            if (pressed)
                ++x, ++y;
            caption.Draw(p, QPoint(x, y), kRed, kRed);
        } else {
            caption.Draw(p, QPoint(x, y), ZeltToQColor(FFontColor), kRed);
        }
    }

    if (!glyph.isNull()) {
        const int gw = glyph.width() / 3;
        // The glyph strip holds three images: 0 normal, 1 disabled, 2 lit. With a caption, the
        // glyph's right edge sits at x 34, inside the left area that InActiveArea also counts.
        const QPixmap image = stripImage(glyph, 3, !enabled ? 1 : lit ? 2 : 0);
        const int gx = showCaption ? 34 - gw : 0;
        p.drawPixmap(gx, (H - glyph.height()) / 2, image);
    }
}

// ---------------------------------------------------------------------------------------------
// TZeltTouchButton

TZeltTouchButton::TZeltTouchButton(QWidget* parent, TZeltButtonKind kind) : TZeltNiceButton(parent, kind) {
    IsColorButton = true;
    SkipOverButton = true;
    // BackColor stays 1 only when there is no parent, because TakeParentColor replaces it with the
    // parent's colour.
    BackColor = 1;
    TakeParentColor();
}

void TZeltTouchButton::SetTipBulina(int value) {
    FTipBulina = value;
    update();
}

void TZeltTouchButton::SetCaptionOver(bool value) {
    FCaptionOver = value;
    update();
}

void TZeltTouchButton::SetCentered(bool value) {
    FCentered = value;
    update();
}

void TZeltTouchButton::SetNumGlyphs(int value) {
    FNumGlyphs = value;
    update();
}

void TZeltTouchButton::SetButtonLayout(TButtonLayout value) {
    FLayout = value;
    update();
}

void TZeltTouchButton::SetMargin(int value) {
    FMargin = value;
    update();
}

void TZeltTouchButton::SetSpacing(int value) {
    FSpacing = value;
    update();
}

void TZeltTouchButton::SetUseBorderColor(bool value) {
    FUseBorderColor = value;
    update();
}

void TZeltTouchButton::SetUsedBorderColor(TColor value) {
    FUsedBorderColor = value;
    update();
}

bool TZeltTouchButton::InActiveArea(const QPoint& pos) const {
    return rect().contains(pos);
}

TZeltTouchButton::Layout TZeltTouchButton::ComputeLayout(QSize glyph, QSize text, QSize button,
                                                         bool emptyCustomGlyph) const {
    const int gw = glyph.width(), gh = glyph.height();
    const int tw = text.width(), th = text.height();
    const int W = button.width(), H = button.height();
    const int sp = FSpacing;
    Layout l;
    // Centred puts glyph and text both in the middle, on top of each other. A margin of -1 splits
    // the free space into thirds around and between the glyph and the text. Any other margin sets
    // the glyph at that margin and centres the text in what remains.
    if (FCentered) {
        l.Glyph = QPoint((W - gw) / 2, (H - gh) / 2);
        l.Text = QPoint((W - tw) / 2, (H - th) / 2);
    } else if (FMargin == -1) {
        // With W 120, glyph width 32, text width 50 and spacing 4, a is (120 - 32 - 50 - 4) / 3 =
        // 11, so the glyph goes at x 11 and the text at 2*11 + 32 + 4 = 58.
        const int a = (W - gw - tw - sp) / 3;
        const int c = (H - gh - th - sp) / 3;
        switch (FLayout) {
        case blGlyphLeft:
            l.Glyph = QPoint(a, (H - gh) / 2);
            l.Text = QPoint(2 * a + gw + sp, (H - th) / 2);
            break;
        case blGlyphRight:
            l.Text = QPoint(a, (H - th) / 2);
            l.Glyph = QPoint(2 * a + tw + sp, (H - gh) / 2);
            break;
        case blGlyphTop:
            l.Glyph = QPoint((W - gw) / 2, c);
            l.Text = QPoint((W - tw) / 2, 2 * c + gh + sp);
            break;
        case blGlyphBottom:
            l.Text = QPoint((W - tw) / 2, c);
            l.Glyph = QPoint((W - gw) / 2, 2 * c + th + sp);
            break;
        }
        // A custom button with no glyph starts its text at x 5 instead of leaving room for a
        // glyph.
        if (emptyCustomGlyph)
            l.Text.setX(5);
    } else {
        const int m = FMargin;
        switch (FLayout) {
        case blGlyphLeft: {
            // With margin 4, glyph width 32 and spacing 4, a is 44; with text width 50 in W 120,
            // the text goes at 44 + (120 - 44 - 50) / 2 = 57.
            const int a = 2 * m + gw + sp;
            l.Glyph = QPoint(m, (H - gh) / 2);
            l.Text = QPoint(a + (W - a - tw) / 2, (H - th) / 2);
            break;
        }
        case blGlyphRight: {
            const int a = 2 * m + tw + sp;
            l.Text = QPoint(m, (H - th) / 2);
            l.Glyph = QPoint(a + (W - a - gw) / 2, (H - gh) / 2);
            break;
        }
        case blGlyphTop: {
            const int a = 2 * m + gh + sp;
            l.Glyph = QPoint((W - gw) / 2, m);
            l.Text = QPoint((W - tw) / 2, a + (H - a - th) / 2);
            break;
        }
        case blGlyphBottom: {
            const int a = 2 * m + th + sp;
            l.Text = QPoint((W - tw) / 2, m);
            l.Glyph = QPoint((W - gw) / 2, a + (H - a - gh) / 2);
            break;
        }
        }
    }
    // CaptionOver recentres the text in the whole button after any layout, so it is drawn over the
    // glyph.
    if (FCaptionOver)
        l.Text = QPoint((W - tw) / 2, (H - th) / 2);
    return l;
}

void TZeltTouchButton::PaintButton(QPainter& p) {
    const int W = width();
    const int H = height();
    const bool lit = IsLit();
    const bool pressed = Pressed();
    const bool enabled = isEnabled();
    const TZeltButtonKind kind = Kind();
    const bool addKind = isAddKind(kind);

    // A glyph count of 0 becomes 3 permanently. A print or mail button with 3 is painted with 2
    // and switches to the icon style.
    if (FNumGlyphs == 0)
        FNumGlyphs = 3;
    int numGlyphs = FNumGlyphs;
    if (numGlyphs == 3 && (kind == mkPrint || kind == mkMail))
        numGlyphs = 2;
    if (LightColor == 0)
        LightColor = LightenColor(Color(), 20);
    // The add kinds take the colour of a parent that is not a window, so they blend into it.
    if (addKind && parentWidget() && !parentWidget()->isWindow())
        SetColorNoPaint(ZeltColorOf(parentWidget()));
    const bool iconStyle = numGlyphs == 2;

    // Face.
    const bool bright = (pressed || lit) && (iconStyle || !addKind);
    p.fillRect(rect(), ZeltToQColor(bright ? LightColor : Color()));

    // Glyph and badge. The icon style takes a built-in kind's image from the 32 x 32 icon strip of
    // its badge number (the disabled strip when disabled); the badge itself is not drawn there.
    QPixmap glyphImage;
    if (iconStyle && kind != mkCustom) {
        const QPixmap strip = ZeltPicture(enabled ? QStringLiteral("icons/%1").arg(FTipBulina)
                                                  : QStringLiteral("icons/disabled"));
        // The icon strip for the badge number holds one image per kind, picked by the kind's
        // ordinal.
        glyphImage = stripImage(strip, ZeltButtonKindCount, int(kind));
    } else {
        const QPixmap glyphStrip = KindGlyph();
        const int glyphCount = iconStyle ? 2 : numGlyphs;
        if (!glyphStrip.isNull() && glyphCount > 0)
            glyphImage = stripImage(glyphStrip, glyphCount, !enabled && glyphCount > 1 ? 1 : 0);
    }
    const QSize glyphSize = glyphImage.isNull() ? QSize() : glyphImage.size();
    QPixmap badge;
    QSize badgeSize;
    if (FTipBulina > 0 && !iconStyle) {
        badge = ZeltPicture(QStringLiteral("badge/%1").arg(FTipBulina));
        // Badges 1, 2 and 6 upward are two-image strips, and the second image is used while the
        // window is disabled.
        const bool halves = FTipBulina == 1 || FTipBulina == 2 || FTipBulina >= 6;
        if (!badge.isNull()) {
            badge = stripImage(badge, halves ? 2 : 1, halves && !window()->isEnabled() ? 1 : 0);
            badgeSize = badge.size();
        }
    }
    // Glyph and badge share one area as large as the bigger of the two in each direction, and each
    // is centred in it.
    const QSize area(std::max(glyphSize.width(), badgeSize.width()),
                     std::max(glyphSize.height(), badgeSize.height()));

    // Caption.
    QString caption = addKind ? QString() : text();
    // Every '#' becomes a line break except in a caption that is exactly "#", and any line break
    // turns on wrapping, limited to half the screen's width.
    if (caption != QLatin1String("#"))
        caption.replace(QLatin1Char('#'), QLatin1Char('\n'));
    p.setFont(font());
    const QFontMetrics fm(font());
    const bool wrap = caption.contains(QLatin1Char('\n'));
    const TZeltCaptionText ctext(caption, wrap, fm, halfScreenWidth(this));
    const QSize textSize = caption.isEmpty() ? QSize(0, 0) : QSize(ctext.Width(), ctext.Height());

    const Layout l = ComputeLayout(area, textSize, size(), kind == mkCustom && Glyph().isNull());

    if (!badge.isNull())
        p.drawPixmap(l.Glyph.x() + (area.width() - badgeSize.width()) / 2,
                     l.Glyph.y() + (area.height() - badgeSize.height()) / 2, badge);
    if (!glyphImage.isNull()) {
        const int shift = pressed && !iconStyle ? 1 : 0;
        p.drawPixmap(l.Glyph.x() + (area.width() - glyphSize.width()) / 2 + shift,
                     l.Glyph.y() + (area.height() - glyphSize.height()) / 2 + shift, glyphImage);
    }

    QPoint textPos = l.Text;
    // A Tag below -9989 draws a small triangle before the caption, red for -9990 and white
    // otherwise, and moves the text 8 pixels right to make room.
    const bool menuMark = Tag() < -9989;
    if (menuMark)
        textPos.rx() += 8;
    // Text never starts left of x 3, even when the layout centres a wide caption at a negative x.
    textPos.setX(std::max(textPos.x(), 3));
    if (CaptionVisible() && !caption.isEmpty()) {
        const QColor fontColour = ZeltToQColor(FontColor());
        // A caption of exactly "&&" gets no accelerator colour.
        const QColor accel = caption == QLatin1String("&&") ? QColor() : kRed;
        if (!enabled) {
            ctext.DrawCentered(p, textPos.x(), textPos.y(), textSize.width(), ZeltToQColor(DisableColor()));
        } else if (lit) {
            const TColor sel = SelFontColor != 0 ? SelFontColor : ShadeColor(FontColor(), 10, 5);
            const QPoint at = pressed ? textPos + QPoint(1, 1) : textPos;
            ctext.Draw(p, at, ZeltToQColor(sel), accel);
        } else {
            ctext.Draw(p, textPos, fontColour, accel);
        }
    }

    if (menuMark) {
        const int tx = textPos.x() - 7;
        const int ty = textPos.y() + textSize.height() / 2 - 1;
        p.setPen(Qt::NoPen);
        p.setBrush(Tag() == -9990 ? kRed : QColor(Qt::white));
        p.drawPolygon(QPolygon{QPoint(tx - 1, ty), QPoint(tx + 5, ty), QPoint(tx + 2, ty + 3)});
        if (lit || pressed) {
            // While lit or pressed, a menu-marked button shades its four rightmost columns with
            // lightening amounts 40, 35, 30 and 25 from the right edge inwards.
            const int ks[4] = {40, 35, 30, 25};
            for (int i = 0; i < 4; ++i)
                p.fillRect(W - 1 - i, 0, 1, H, ZeltToQColor(LightenColor(Color(), ks[i])));
        }
    }

    QRect frame = rect();
    // The border colour draws two rectangles, BackColor outside and the chosen colour inside, and
    // the highlight frame is then drawn 2 pixels further in.
    if (FUseBorderColor) {
        p.setBrush(Qt::NoBrush);
        p.setPen(ZeltToQColor(BackColor));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setPen(ZeltToQColor(FUsedBorderColor));
        p.drawRect(rect().adjusted(1, 1, -2, -2));
        frame = rect().adjusted(2, 2, -2, -2);
    }
    // Add kinds get no highlight frame. A pressed button adds one-pixel dark top and left edges
    // and light bottom and right edges over the frame.
    if ((lit || pressed) && !addKind) {
        p.setBrush(Qt::NoBrush);
        p.setPen(ZeltToQColor(LightColor));
        p.drawRect(frame.adjusted(0, 0, -1, -1));
        if (pressed) {
            // Sunken: the inner edge's dark shadow on top and left, the outer edge's highlight on
            // right and bottom.
            const QColor dark = ZeltToQColor(cl3DDkShadow);
            const QColor light = ZeltToQColor(clBtnHighlight);
            p.fillRect(frame.left(), frame.top(), frame.width(), 1, dark);
            p.fillRect(frame.left(), frame.top(), 1, frame.height(), dark);
            p.fillRect(frame.left(), frame.bottom(), frame.width(), 1, light);
            p.fillRect(frame.right(), frame.top(), 1, frame.height(), light);
        }
    }
}
