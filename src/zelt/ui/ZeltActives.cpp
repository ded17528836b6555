/*
 * Draws a caption written in label markup and keeps the label large and placed enough to show it.
 * Measure parses the caption into lines of runs and measures each line. RequiredSize turns those
 * lines into a size, and Arrange grows the geometry to that size and places it in the parent's
 * client rectangle. Arrange runs on each paint, on each caption change and, through an event
 * filter on the current parent, on each resize of that parent. FAcces is false while Arrange moves
 * the widget, which keeps those moves from arranging or painting again.
 */
#include "ZeltActives.h"

#include "ZeltFonts.h"
#include "ZeltForms.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

TZeltFmtLabel::TZeltFmtLabel(QWidget* parent) : QWidget(parent) {
    // Clicks go through to what lies beneath (the title bar that drags the window).
    setAttribute(Qt::WA_TransparentForMouseEvents);
    WatchParent();
}

void TZeltFmtLabel::SetCaption(const QString& caption) {
    if (caption == FCaption)
        return;
    FCaption = caption;
    // The size follows the new text at once, so whoever places the label sees the right width.
    Arrange();
    update();
    emit CaptionChanged();
}

void TZeltFmtLabel::SetAlign(TZeltAlign align) {
    FAlign = align;
    update();
}

void TZeltFmtLabel::SetAlignment(TAlignment alignment) {
    FAlignment = alignment;
    update();
}

void TZeltFmtLabel::SetShadowColor(TColor color) {
    FShadowColor = color;
    update();
}

void TZeltFmtLabel::SetFontColor(TColor color) {
    FFontColor = color;
    update();
}

void TZeltFmtLabel::SetColor(TColor color) {
    FColor = color;
    update();
}

void TZeltFmtLabel::SetTransparent(bool transparent) {
    FTransparent = transparent;
    update();
}

void TZeltFmtLabel::Loaded() {
    QFont f = font();
    // A font given in pixels is converted to points at 96 pixels per inch: 13 px gives
    // lround(9.75) = 10 and is reduced to 8 points, while 14 px gives 11 and is kept.
    const int points = f.pointSize() > 0 ? f.pointSize() : int(std::lround(f.pixelSize() * 72.0 / 96.0));
    if (points == 9 || points == 10) {
        f.setPixelSize(ZeltFonts::PointsToPixels(8));
        setFont(f);
    }
}

QList<TZeltFmtLabel::Measured> TZeltFmtLabel::Measure() const {
    QList<Measured> out;
    // Each run carries its own font, so a line's width is the sum of its runs' advances, and its
    // ascent and height are the largest among its runs.
    for (const TZeltMarkupLine& line : ZeltParseLabelMarkup(FCaption, font(), FFontColor)) {
        Measured m;
        m.Line = line;
        for (const TZeltMarkupRun& r : line.Runs) {
            const QFontMetrics fm(r.Font);
            m.Width += fm.horizontalAdvance(r.Text);
            m.Ascent = std::max(m.Ascent, fm.ascent());
            m.Height = std::max(m.Height, fm.height());
        }
        out << m;
    }
    return out;
}

QSize TZeltFmtLabel::RequiredSize() const {
    if (FCaption.isEmpty())
        return QSize(0, 0);
    int w = 0;
    int h = 0;
    for (const Measured& m : Measure()) {
        h += m.Height;
        // With two lines of widths 40 and 60 and height 14 each, a centred label needs 60 x 28;
        // any other alignment needs 100 x 28.
        w = FAlignment == taCenter ? std::max(w, m.Width) : w + m.Width;
    }
    return QSize(w, h);
}

QRect TZeltFmtLabel::ParentClientRect(const QWidget* parent) {
    // A framework form keeps its frame and border outside the client area; any other parent is
    // client area all over.
    if (const auto* form = qobject_cast<const TZeltForm*>(parent))
        return form->ClientRect();
    return parent ? parent->rect() : QRect();
}

void TZeltFmtLabel::Arrange() {
    if (!FAcces || FCaption.isEmpty())
        return;
    // Our own moves and resizes must not arrange again.
    FAcces = false;
    QRect g = geometry();
    const QSize need = RequiredSize();
    // The label only grows: when the caption gets shorter, the larger geometry stays.
    if (g.height() < need.height())
        g.setHeight(need.height());
    if (g.width() < need.width())
        g.setWidth(need.width());
    if (const QWidget* p = parentWidget()) {
        // Positions count from the client area's origin, as the sizes do.
        const QRect client = ParentClientRect(p);
        const int H = client.height();
        const int W = client.width();
        switch (FAlign) {
        case alMTop:
            g.moveTop(client.y() + 1);
            break;
        case alMBottom:
            // With a client rectangle at y 20 and height 100, a 16-pixel label goes to top 20 +
            // 100 - 16 - 1 = 103.
            g.moveTop(client.y() + H - g.height() - 1);
            break;
        case alMLeft:
            g.moveLeft(client.x() + 1);
            break;
        case alMRight:
            g.moveLeft(client.x() + W - g.width() - 2);
            break;
        case alMCenter:
            g.moveLeft(client.x() + (p->width() - g.width()) / 2);
            g.moveTop(client.y() + (H - g.height()) / 2);
            break;
        case alMNone:
            break;
        }
    }
    // setGeometry is called only when something changed, which avoids needless resize and move
    // events.
    if (g != geometry())
        setGeometry(g);
    FAcces = true;
}

void TZeltFmtLabel::paintEvent(QPaintEvent*) {
    // A paint that arrives while Arrange is moving the widget draws nothing; the widget is painted
    // again afterwards.
    if (!FAcces)
        return;
    Arrange();
    QPainter p(this);
    if (!FTransparent)
        p.fillRect(rect(), ZeltToQColor(FColor));
    if (FCaption.isEmpty())
        return;
    int y = 0;
    for (const Measured& m : Measure()) {
        int x = 0;
        if (FAlignment == taRightJustify)
            x = width() - m.Width;
        else if (FAlignment == taCenter)
            x = (width() - m.Width) / 2;
        for (const TZeltMarkupRun& r : m.Line.Runs) {
            const QFontMetrics fm(r.Font);
            // All runs of a line share a baseline at the line's largest ascent, so runs in
            // different fonts line up.
            const int baseline = y + m.Ascent;
            p.setFont(r.Font);
            if (r.Shadow) {
                p.setPen(ZeltToQColor(FShadowColor));
                // The shadow is drawn first, one pixel right and down, so the run's text covers
                // it.
                ZeltFonts::DrawText(p, QPoint(x + 1, baseline + 1), r.Text);
            }
            p.setPen(ZeltToQColor(r.Color));
            ZeltFonts::DrawText(p, QPoint(x, baseline), r.Text);
            x += fm.horizontalAdvance(r.Text);
        }
        y += m.Height;
    }
}

void TZeltFmtLabel::WatchParent() {
    // The filter stays on exactly one parent: it is removed from the old parent before the new one
    // is watched, and QPointer clears the watched parent when that parent is destroyed.
    if (FWatched == parentWidget())
        return;
    if (FWatched)
        FWatched->removeEventFilter(this);
    FWatched = parentWidget();
    if (FWatched)
        FWatched->installEventFilter(this);
}

bool TZeltFmtLabel::event(QEvent* e) {
    if (e->type() == QEvent::ParentChange)
        WatchParent();
    else if (e->type() == QEvent::FontChange || e->type() == QEvent::Show)
        update();
    return QWidget::event(e);
}

bool TZeltFmtLabel::eventFilter(QObject* watched, QEvent* e) {
    // Only a resize of the parent triggers placement, and a label with alMNone is never moved by
    // it.
    if (watched == FWatched && e->type() == QEvent::Resize && FAlign != alMNone)
        Arrange();
    return QWidget::eventFilter(watched, e);
}
