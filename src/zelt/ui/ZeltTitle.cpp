/*
 * Paints and drives the framework's title bar. Each setter stores a property and repaints.
 * Recompute derives the caption's left edge (FIconSpace) and its width from the icon style and the
 * bar's width, and must run again whenever either of them changes. paintEvent draws a background
 * for the style (a gradient, the dialog picture or a cached logo bitmap), then the palette on an
 * editing form's plain bar, then the caption clipped to its rectangle. FollowParent keeps an event
 * filter on the current parent so a top-aligned bar tracks the parent's width, and mouse presses
 * right of the palette drag the window while releases over the palette recolour the edit form.
 */
#include "ZeltTitle.h"

#include "ZeltFonts.h"
#include "ZeltGuard.h"
#include "ZeltPictures.h"
#include "ZeltTitlePalette.h"

#include <QColorDialog>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// Side of one swatch: three swatches plus a one-pixel frame on each side give kPaletteSize (3 x 8
// + 2 = 26).
constexpr int kSwatch = 8;
constexpr int kPaletteSize = 26;
// Where the caption part of the bar (the window's drag area) begins.
constexpr int kCaptionHitStart = 32;
// Space kept free to the right of the caption by Recompute.
constexpr int kRightMargin = 15;
constexpr TColor kPaletteFrame = 0xAEADAE;
constexpr TColor kMainBackground = 0x1E1E1E;

// TColor holds red in the low byte, green in the next byte and blue in the third; these helpers
// pull out each channel.
int red(TColor c) {
    return int(c & 0xFF);
}
int green(TColor c) {
    return int((c >> 8) & 0xFF);
}
int blue(TColor c) {
    return int((c >> 16) & 0xFF);
}

} // namespace

TZeltTitleBar::TZeltTitleBar(QWidget* parent) : QWidget(parent) {
    // Our pixels are Qt's device-independent ones; scaling to the screen is Qt's business.
    FScara = 1.0;
    // The bar is 25 pixels high at scale 1; its width is the parent's until FollowParent sets the
    // geometry.
    resize(parent ? parent->width() : 100, int(std::lround(25 * FScara)));
    // A cancelled dialog returns an invalid colour, so the swatch's own colour comes back and
    // PaletteClick treats it as no change.
    ColorChooser = [this](TColor initial) {
        const QColor chosen = QColorDialog::getColor(ZeltToQColor(initial), this);
        return chosen.isValid() ? ZeltFromQColor(chosen) : initial;
    };
    // FollowParent runs before Recompute so the caption width is derived from the width
    // FollowParent has just set.
    FollowParent();
    Recompute();
}

void TZeltTitleBar::SetAlign(TZeltBarAlign align) {
    FAlign = align;
    FollowParent();
    update();
}

void TZeltTitleBar::SetGrayed(bool grayed) {
    // With AllowGrayed off, every request becomes false, so a grayed bar returns to normal rather
    // than staying grayed.
    if (!AllowGrayed)
        grayed = false;
    if (grayed == FGrayed)
        return;
    FGrayed = grayed;
    // repaint paints at once rather than waiting for the event loop as update does.
    repaint();
}

void TZeltTitleBar::SetTitleColor(TColor color) {
    FTitleColor = color;
    update();
}

void TZeltTitleBar::SetIconStyle(TZeltIconStyle style) {
    FIconStyle = style;
    // Dropping the cached logo bitmaps makes RebuildMainBitmaps draw them again at the next paint.
    if (style == isDetail || style == isMain) {
        FMainBitmap = QPixmap();
        FMainBitmapGrayed = QPixmap();
    }
    Recompute();
    update();
}

void TZeltTitleBar::SetCaption(const QString& caption) {
    if (caption == FCaption)
        return;
    FCaption = caption;
    update();
}

void TZeltTitleBar::SetStartColor(TColor color) {
    FStartColor = color;
    update();
}

void TZeltTitleBar::SetEndColor(TColor color) {
    FEndColor = color;
    update();
}

void TZeltTitleBar::SetTag(int tag) {
    FTag = tag;
    update();
}

void TZeltTitleBar::SetEditForm(QWidget* form) {
    FEditForm = form;
    Recompute();
    update();
}

// Example: isNone with an edit form reserves 50 pixels, room for the 26-pixel palette; on a
// 300-pixel bar the caption gets 300 - 50 - 15 = 235 pixels. For a narrow bar the width can go
// negative, and paintEvent then draws no caption.
void TZeltTitleBar::Recompute() {
    switch (FIconStyle) {
    case isNone:
        FIconSpace = FEditForm ? 50 : 20;
        break;
    case isHoriz:
    case isVert:
        FIconSpace = 10;
        break;
    case isDetail:
        FIconSpace = ZeltPicture(QStringLiteral("dialog")).width() + 25;
        break;
    case isMain:
        FIconSpace = ZeltPicture(QStringLiteral("logo")).width() + 25;
        break;
    }
    FCaptionWidth = width() - FIconSpace - kRightMargin;
}

void TZeltTitleBar::FollowParent() {
    QWidget* p = parentWidget();
    // The filter moves only when the parent has changed, so a reparented bar stops following its
    // old parent.
    if (FWatched != p) {
        if (FWatched)
            FWatched->removeEventFilter(this);
        FWatched = p;
        if (p)
            p->installEventFilter(this);
    }
    // A top-aligned bar spans its parent's full width at the top and keeps its own height.
    if (p && FAlign == alTop)
        setGeometry(0, 0, p->width(), height());
}

bool TZeltTitleBar::event(QEvent* e) {
    if (e->type() == QEvent::ParentChange)
        FollowParent();
    return QWidget::event(e);
}

bool TZeltTitleBar::eventFilter(QObject* watched, QEvent* e) {
    // A parent resize resizes the bar too, and the bar's own resizeEvent then recomputes the
    // caption width.
    if (watched == FWatched && e->type() == QEvent::Resize && FAlign == alTop)
        setGeometry(0, 0, FWatched->width(), height());
    return QWidget::eventFilter(watched, e);
}

void TZeltTitleBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Recompute();
}

// Each channel steps by (end - start) / length and is truncated, so the first colour is the start
// and the last is one step short of the end. Example: red from 0 to 100 over 4 pixels gives 0, 25,
// 50, 75. A length of 0 or less gives an empty list.
QList<TColor> TZeltTitleBar::GradientColors(TColor start, TColor end, int length) {
    QList<TColor> out;
    if (length <= 0)
        return out;
    const TColor s = ColorToRGB(start);
    const TColor e = ColorToRGB(end);
    double r = red(s), g = green(s), b = blue(s);
    const double dr = double(red(e) - red(s)) / length;
    const double dg = double(green(e) - green(s)) / length;
    const double db = double(blue(e) - blue(s)) / length;
    out.reserve(length);
    for (int i = 0; i < length; ++i) {
        out << ZeltRGB(int(std::trunc(r)), int(std::trunc(g)), int(std::trunc(b)));
        r += dr;
        g += dg;
        b += db;
    }
    return out;
}

void TZeltTitleBar::PaintGradient(QPainter& p, TColor start, TColor end, bool vertical) {
    const int length = vertical ? height() : width();
    const QList<TColor> colours = GradientColors(start, end, length);
    int runStart = 0;
    // Runs of equal colours are filled with one rectangle each. The loop goes on to i == length so
    // the last run is closed. Example: colours A A B give a 2-pixel A band, then a 1-pixel B band.
    for (int i = 1; i <= length; ++i) {
        if (i < length && colours.at(i) == colours.at(runStart))
            continue;
        // The last run reaches the far edge.
        const QColor c = ZeltToQColor(colours.at(runStart));
        if (vertical)
            p.fillRect(0, runStart, width(), i - runStart, c);
        else
            p.fillRect(runStart, 0, i - runStart, height(), c);
        runStart = i;
    }
}

void TZeltTitleBar::PaintBottomLine(QPainter& p) {
    // A white pen two pixels wide along the bottom edge.
    p.fillRect(0, height() - 2, width(), 2, Qt::white);
}

void TZeltTitleBar::RebuildMainBitmaps() {
    // The cached bitmaps are reused while their size matches the bar's; any resize rebuilds both.
    if (FMainBitmap.size() == size() && FMainBitmapGrayed.size() == size())
        return;
    auto build = [this](const QString& logoName) {
        QPixmap pm(size());
        pm.fill(ZeltToQColor(kMainBackground));
        QPainter p(&pm);
        const QPixmap logo = ZeltPicture(logoName);
        // The logo sits 5 pixels from the left and is centred vertically.
        p.drawPixmap(5, (height() - logo.height()) / 2, logo);
        return pm;
    };
    FMainBitmap = build(QStringLiteral("logo"));
    FMainBitmapGrayed = build(QStringLiteral("logo-grayed"));
}

QFont TZeltTitleBar::CaptionFont() const {
    return ZeltFonts::FromPoints(FontName, FontSize, FontBold, FontItalic);
}

void TZeltTitleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);

    // 1. Background.
    switch (FIconStyle) {
    case isHoriz: {
        const TColor s = FGrayed ? clInactiveCaption : FStartColor;
        const TColor e = FGrayed ? clInactiveCaption : FEndColor;
        PaintGradient(p, s, e, false);
        if (FAlign == alTop)
            PaintBottomLine(p);
        break;
    }
    case isVert: {
        TColor s = FStartColor;
        TColor e = FEndColor;
        // A grayed vertical bar uses the inactive colours when Special is set. With a tag of 999
        // it uses cl1 to cl2, or a flat cl1 when the start and end colours are equal. Otherwise it
        // is flat clInactiveCaption.
        if (FGrayed) {
            if (Special) {
                s = InactiveStartColor;
                e = InactiveEndColor;
            } else if (FTag == 999) {
                s = cl1;
                e = FStartColor != FEndColor ? cl2 : cl1;
            } else {
                s = e = clInactiveCaption;
            }
        }
        PaintGradient(p, s, e, true);
        // The bottom line appears only when the tag has the 4 bit set.
        if (FTag & 4)
            PaintBottomLine(p);
        break;
    }
    case isDetail: {
        const QPixmap pic = ZeltPicture(QStringLiteral("dialog"));
        if (!pic.isNull()) {
            // Filling with the picture's corner (key) colour makes the keyed-out pixels blend into
            // the bar.
            p.fillRect(rect(), pic.toImage().pixelColor(0, 0));
            p.drawPixmap(5, 3, ZeltKeyTransparent(pic));
        }
        break;
    }
    case isMain:
        // The main style paints its background only when top-aligned.
        if (FAlign == alTop) {
            RebuildMainBitmaps();
            p.drawPixmap(0, 0, FGrayed ? FMainBitmapGrayed : FMainBitmap);
        }
        break;
    case isNone:
        break;
    }

    // 2. to 4. Font, rectangle and colour of the caption.
    p.setFont(CaptionFont());
    p.setBrush(Qt::NoBrush);
    // The caption starts at FIconSpace and is 20 pixels high, with its top at 20 for the main
    // style and 5 otherwise.
    QRect captionRect(FIconSpace, int(std::lround((FIconStyle == isMain ? 20 : 5) * FScara)), FCaptionWidth,
                      int(std::lround(20 * FScara)));
    TColor colour;
    // Special and a tag of 999 shift the caption by 2 pixels right and down. Odd tags draw in
    // black while active. Every grayed caption except the Special and 999 ones is a shade of the
    // end colour.
    if (Special) {
        captionRect.translate(2, 2);
        colour = FGrayed ? GrayedFontColor : FontColor;
    } else if (FTag == 999) {
        captionRect.translate(2, 2);
        colour = FGrayed ? clPaper : FTitleColor;
    } else if (FTag % 2 != 0) {
        colour = FGrayed ? ShadeColor(FEndColor, 20, 2) : clBlack;
    } else {
        colour = FGrayed ? ShadeColor(FEndColor, 20, 2) : FTitleColor;
    }

    // 5. The palette.
    if (FIconStyle == isNone && FEditForm) {
        // The outline covers 0 to 25. The swatch at column i, row j starts at x = 1 + (i - 1) * 8
        // and y = 1 + (j - 1) * 8, the same layout SwatchAt tests.
        p.setPen(ZeltToQColor(kPaletteFrame));
        p.drawRect(0, 0, kPaletteSize - 1, kPaletteSize - 1);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                p.fillRect((i - 1) * kSwatch + 1, (j - 1) * kSwatch + 1, kSwatch, kSwatch,
                           ZeltToQColor(ZeltTitlePaletteColor(i, j)));
    }

    // 6. The caption.
    if (!FCaption.isEmpty() && captionRect.width() > 0) {
        // Clipping keeps a long caption out of the right margin.
        p.setClipRect(captionRect);
        p.setPen(ZeltToQColor(colour));
        const QFontMetrics fm(p.font());
        // DrawText takes a baseline, so the ascent is added to put the text's top at the
        // rectangle's top.
        ZeltFonts::DrawText(p, captionRect.topLeft() + QPoint(0, fm.ascent()), FCaption);
    }
}

// Frame pixels at 0 and 25 lie inside the square but outside every swatch, so they give false.
// Example: (9, 1) is column 2, row 1.
bool TZeltTitleBar::SwatchAt(QPoint pos, int& column, int& row) {
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= kPaletteSize || pos.y() >= kPaletteSize)
        return false;
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            const int x0 = (i - 1) * kSwatch + 1;
            const int y0 = (j - 1) * kSwatch + 1;
            if (pos.x() >= x0 && pos.x() < x0 + kSwatch && pos.y() >= y0 && pos.y() < y0 + kSwatch) {
                column = i;
                row = j;
                return true;
            }
        }
    }
    return false;
}

void TZeltTitleBar::PaletteClick(Qt::MouseButton button, QPoint pos) {
    if (!FEditForm)
        return;
    int i = 0;
    int j = 0;
    if (!SwatchAt(pos, i, j))
        return;
    const TColor swatch = ZeltTitlePaletteColor(i, j);
    TColor chosen = 0;
    if (button == Qt::LeftButton) {
        chosen = swatch;
    } else if (button == Qt::RightButton) {
        const TColor picked = ColorChooser ? ColorChooser(swatch) : swatch;
        // Cancelling or choosing the same colour saves nothing and leaves the form alone.
        if (picked == swatch)
            return;
        // Saving is part of the action: when DESIGN.INI cannot be written the error goes to the
        // unexpected-error handler like any other, and the form keeps its colour.
        ZeltTitlePaletteSave(i, j, picked);
        chosen = picked;
    } else {
        return;
    }
    // A colour of 0 never recolours the form, and neither does the form's current colour, so no
    // signal is sent for either.
    if (chosen == 0 || chosen == ZeltColorOf(FEditForm))
        return;
    ZeltSetColorOf(FEditForm, chosen);
    emit EditFormColorChanged(chosen);
    // One pixel wider makes the form lay out and repaint.
    if (FEditForm)
        FEditForm->resize(FEditForm->width() + 1, FEditForm->height());
    update();
}

void TZeltTitleBar::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    // Presses left of x = 32 fall on the palette; they are accepted here and acted on at release.
    if (pos.x() >= kCaptionHitStart) {
        if (e->button() == Qt::LeftButton) {
            // The offset keeps the grabbed point under the cursor. Example: a press 40 pixels
            // right of the frame's corner keeps the frame 40 pixels left of the cursor.
            if (QWidget* w = window(); w && w != this) {
                FDragging = true;
                FDragOffset = e->globalPosition().toPoint() - w->frameGeometry().topLeft();
            }
        } else if (e->button() == Qt::RightButton) {
            emit SystemMenuRequested(e->globalPosition().toPoint());
        }
        e->accept();
        return;
    }
    // Palette presses are accepted as well, so they do not reach the parent.
    e->accept();
}

void TZeltTitleBar::mouseMoveEvent(QMouseEvent* e) {
    // The window moves only while the left button is held.
    if (FDragging && (e->buttons() & Qt::LeftButton)) {
        window()->move(e->globalPosition().toPoint() - FDragOffset);
        e->accept();
        return;
    }
    QWidget::mouseMoveEvent(e);
}

void TZeltTitleBar::mouseReleaseEvent(QMouseEvent* e) {
    // A release that ends a drag does nothing more, so a drag that ends over the palette does not
    // click a swatch.
    if (FDragging) {
        FDragging = false;
        e->accept();
        return;
    }
    const QPoint pos = e->position().toPoint();
    if (pos.x() < kCaptionHitStart && rect().contains(pos))
        ZeltGuarded(this, [&] { PaletteClick(e->button(), pos); });
    e->accept();
}
