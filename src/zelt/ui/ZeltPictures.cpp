/*
 * Draws the framework's named pictures in code and caches them by name. ZeltPicture looks a name
 * up in a process-wide QHash; on a miss it calls make(), which picks a builder from the name's
 * text, and unknown or malformed names are cached as null pixmaps. Most builders draw smoothed
 * shapes on a transparent canvas, then flatten the result with keyedFrom into an RGB32 image where
 * the key colour marks the see-through pixels. They also force the key into pixel (0, 0), because
 * ZeltKeyTransparent(picture) takes its key from there. ZeltPicturesClear empties the cache, so
 * later lookups build the pictures again.
 */
#include "ZeltPictures.h"

#include "ZeltButtonKinds.h"

#include <QBitmap>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The colour keyed pictures use for transparency; each of them holds it at (0, 0).
const QColor kKey(255, 0, 255);

QImage keyed(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    // Drawing on this without antialiasing (as makeFace does) leaves every pixel either the key or
    // a drawn colour, never a blend of the two.
    img.fill(kKey);
    return img;
}

// A transparent canvas for smoothed drawing; keyedFrom() makes the picture of it.
QImage canvas(int w, int h) {
    // Premultiplied ARGB, so antialiased edges are kept as partial alpha until keyedFrom decides
    // each pixel.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Only the exact key colour becomes transparent, so a smoothed edge drawn on the key would leave a
// fringe of key-tinted pixels on screen. Each pixel becomes instead either the key (less than half
// covered) or its own colour at full strength: the edge steps, but nothing of the key shows.
QImage keyedFrom(const QImage& drawn) {
    // Converted to non-premultiplied ARGB so each pixel's colour channels are stored unscaled by
    // its alpha. Setting the alpha byte to 0xFF then gives the colour at full strength. Alpha 200
    // keeps the pixel's colour; alpha 100 becomes the key.
    const QImage src = drawn.convertToFormat(QImage::Format_ARGB32);
    QImage out(src.size(), QImage::Format_RGB32);
    const QRgb key = kKey.rgb();
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x)
            line[x] = qAlpha(in[x]) >= 128 ? (in[x] | 0xFF000000u) : key;
    }
    return out;
}

// One slice set of the face: left end, middle, right end, in one look.
void drawFaceLook(QPainter& p, int x0, int slice, int h, QColor top, QColor bottom, QColor edge) {
    // The gradient runs over the full height, from the top colour to the bottom colour, whatever
    // x0 is.
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    QPainterPath path;
    // The half-pixel offset puts the 1-pixel pen on whole pixels. Each look is 3 * slice wide, so
    // with slice 12 it is a 35-pixel shape in a 36-pixel band.
    path.addRoundedRect(QRectF(x0 + 0.5, 0.5, 3 * slice - 1, h - 1), 6, 6);
    p.setPen(edge);
    p.setBrush(g);
    p.drawPath(path);
}

QPixmap makeFace() {
    const int slice = 12;
    const int h = 36;
    // Three looks side by side, each three slices wide: a 108 x 36 picture.
    QImage img = keyed(9 * slice, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    drawFaceLook(p, 0, slice, h, QColor(96, 104, 122), QColor(62, 68, 82), QColor(30, 33, 40));
    drawFaceLook(p, 3 * slice, slice, h, QColor(128, 140, 166), QColor(84, 94, 114), QColor(200, 60, 60));
    drawFaceLook(p, 6 * slice, slice, h, QColor(52, 57, 70), QColor(84, 92, 110), QColor(20, 22, 28));
    p.end();
    // Forces the key into (0, 0) whatever the drawing left there, since
    // ZeltKeyTransparent(picture) reads its key from that pixel.
    img.setPixelColor(0, 0, kKey);
    return QPixmap::fromImage(img);
}

enum class Mark { Check, Cross, Left, Right, First, Last, Plus, Minus, Question, Dot, Print, Mail };

void drawMark(QPainter& p, Mark m, QRect r, QColor c) {
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(c, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(c);
    // Marks stay 4 pixels inside their cell: a 20 x 20 cell gives a 12 x 12 area at (4, 4).
    const QRectF f = QRectF(r).adjusted(4, 4, -4, -4);
    switch (m) {
    case Mark::Check:
        p.drawPolyline(QPolygonF{QPointF(f.left(), f.center().y()), QPointF(f.center().x() - 1, f.bottom()),
                                 QPointF(f.right(), f.top())});
        break;
    case Mark::Cross:
        p.drawLine(f.topLeft(), f.bottomRight());
        p.drawLine(f.topRight(), f.bottomLeft());
        break;
    case Mark::Left:
    // First is the Left triangle plus a 2-pixel bar at its left edge; Last, below, mirrors it on
    // the right.
    case Mark::First:
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF{QPointF(f.right(), f.top()), QPointF(f.left() + 3, f.center().y()),
                                QPointF(f.right(), f.bottom())});
        if (m == Mark::First)
            p.drawRect(QRectF(f.left(), f.top(), 2, f.height()));
        break;
    case Mark::Right:
    case Mark::Last:
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF{QPointF(f.left(), f.top()), QPointF(f.right() - 3, f.center().y()),
                                QPointF(f.left(), f.bottom())});
        if (m == Mark::Last)
            p.drawRect(QRectF(f.right() - 2, f.top(), 2, f.height()));
        break;
    case Mark::Plus:
        p.drawLine(QPointF(f.center().x(), f.top()), QPointF(f.center().x(), f.bottom()));
        // Plus draws its vertical stroke, then shares Minus's horizontal one.
        [[fallthrough]];
    case Mark::Minus:
        p.drawLine(QPointF(f.left(), f.center().y()), QPointF(f.right(), f.center().y()));
        break;
    case Mark::Question: {
        QFont font(QStringLiteral("DejaVu Sans"));
        // Sized from the full cell, not the inset area: a 20-pixel cell gives a 16-pixel
        // character.
        font.setPixelSize(r.height() - 4);
        font.setBold(true);
        p.setFont(font);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case Mark::Dot:
        p.setPen(Qt::NoPen);
        p.drawEllipse(f);
        break;
    case Mark::Print: {
        // A printer: the paper above, the body, the printed sheet in front.
        const qreal w = f.width(), h = f.height();
        p.setPen(QPen(c, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(f.left() + w * 0.25, f.top(), w * 0.5, h * 0.35));
        p.setBrush(c);
        p.drawRoundedRect(QRectF(f.left(), f.top() + h * 0.3, w, h * 0.45), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(f.left() + w * 0.25, f.top() + h * 0.6, w * 0.5, h * 0.4));
        break;
    }
    case Mark::Mail: {
        // An envelope with its flap.
        const QRectF e(f.left(), f.top() + f.height() * 0.15, f.width(), f.height() * 0.7);
        p.setPen(QPen(c, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::white);
        p.drawRect(e);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{e.topLeft(), QPointF(e.center().x(), e.center().y() + 1), e.topRight()});
        break;
    }
    }
}

// A one-pixel rim in `rim` around what is drawn in `cell` of a keyed picture, so that a mark keeps
// its shape on a background of its own colour (the check mark on the green badge).
void addRim(QImage& img, QRect cell, QColor rim) {
    const QRgb key = kKey.rgb();
    // Reads from an unchanged copy, so rim pixels set in this pass do not count as drawn and the
    // rim stays one pixel thick.
    const QImage before = img.copy();
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            if (before.pixel(x, y) != key)
                continue;
            bool touches = false;
            for (const QPoint d : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)}) {
                const QPoint n(x + d.x(), y + d.y());
                // Neighbours outside the cell are ignored, so a mark in the next cell of the strip
                // does not add a rim here.
                touches = touches || (cell.contains(n) && before.pixel(n) != key);
            }
            if (touches)
                img.setPixelColor(x, y, rim);
        }
}

QPixmap makeGlyph(Mark m, QColor c) {
    const int s = 20;
    // Three variants in a 60 x 20 strip: the given colour, grey, and the given colour lightened by
    // 40 percent.
    const QColor colours[3] = {c, QColor(150, 150, 150), c.lighter(140)};
    QImage drawn = canvas(3 * s, s);
    QPainter p(&drawn);
    for (int k = 0; k < 3; ++k)
        drawMark(p, m, QRect(k * s, 0, s, s), colours[k]);
    p.end();
    QImage img = keyedFrom(drawn);
    for (int k = 0; k < 3; ++k)
        addRim(img, QRect(k * s, 0, s, s), colours[k].darker(170));
    img.setPixelColor(0, 0, kKey);
    return QPixmap::fromImage(img);
}

struct KindMark {
    const char* kind;
    Mark mark;
    QColor colour;
};

// Exact, case-sensitive match on the kind name. An unknown kind gives nullptr: makeGlyphFor then
// returns a null pixmap, and the icon strip draws a lettered tile instead.
const KindMark* markOf(const QString& kind) {
    static const KindMark marks[] = {
        {"OK", Mark::Check, QColor(40, 190, 90)},       {"Yes", Mark::Check, QColor(40, 190, 90)},
        {"YesToAll", Mark::Check, QColor(40, 190, 90)}, {"All", Mark::Check, QColor(40, 150, 220)},
        {"No", Mark::Cross, QColor(235, 70, 50)},       {"NoToAll", Mark::Cross, QColor(235, 70, 50)},
        {"Cancel", Mark::Cross, QColor(235, 70, 50)},   {"Close", Mark::Cross, QColor(235, 70, 50)},
        {"Abort", Mark::Cross, QColor(235, 70, 50)},    {"Prev", Mark::Left, QColor(60, 120, 220)},
        {"Next", Mark::Right, QColor(60, 120, 220)},    {"First", Mark::First, QColor(60, 120, 220)},
        {"Last", Mark::Last, QColor(60, 120, 220)},     {"Add", Mark::Plus, QColor(40, 190, 90)},
        {"Delete", Mark::Minus, QColor(235, 70, 50)},   {"Help", Mark::Question, QColor(60, 120, 220)},
        {"Retry", Mark::Right, QColor(240, 160, 30)},   {"Ignore", Mark::Dot, QColor(150, 150, 150)},
        {"Print", Mark::Print, QColor(70, 80, 100)},    {"Mail", Mark::Mail, QColor(60, 120, 220)},
    };
    for (const auto& e : marks)
        if (kind == QLatin1String(e.kind))
            return &e;
    return nullptr;
}

QPixmap makeGlyphFor(const QString& kind) {
    const KindMark* m = markOf(kind);
    return m ? makeGlyph(m->mark, m->colour) : QPixmap();
}

// The icon style's strip: one 32 x 32 image per button kind, in kind order. `variant` is a badge
// number (0 for none) whose colour the icons take, or -1 for the disabled strip.
QPixmap makeIconStrip(int variant) {
    // Index 0 is never read: variant 0 uses each kind's own colour instead.
    static const QColor badgeColours[] = {QColor(),
                                          QColor(60, 190, 90),
                                          QColor(245, 150, 40),
                                          QColor(150, 150, 165),
                                          QColor(150, 150, 165),
                                          QColor(150, 150, 165),
                                          QColor(60, 130, 230),
                                          QColor(240, 120, 180),
                                          QColor(150, 110, 210)};
    // Only -1 (disabled) and 0 to 8 are built; other variants give a null pixmap.
    if (variant < -1 || variant > 8)
        return QPixmap();
    const int s = 32;
    QImage drawn = canvas(ZeltButtonKindCount * s, s);
    QPainter p(&drawn);
    for (int k = 0; k < ZeltButtonKindCount; ++k) {
        const QString glyph = ZeltButtonKindInfo(TZeltButtonKind(k)).GlyphName;
        if (glyph.isEmpty())
            continue;
        // Drops the first six characters, as make() does for a "glyph/" name.
        const QString kind = glyph.mid(6);
        const KindMark* m = markOf(kind);
        // Precedence: disabled grey, then the badge colour for every icon, then the kind's own
        // colour, then blue. Variant 2 makes every icon orange.
        const QColor colour = variant < 0   ? QColor(150, 150, 150)
                              : variant > 0 ? badgeColours[variant]
                              : m           ? m->colour
                                            : QColor(60, 120, 220);
        const QRect cell(k * s, 0, s, s);
        if (m) {
            // The 2-pixel inset here plus drawMark's own 4 pixels leaves a 20-pixel mark in each
            // 32-pixel cell.
            drawMark(p, m->mark, cell.adjusted(2, 2, -2, -2), colour);
            continue;
        }
        // Kinds without a drawn mark show their name's first letters on a rounded tile.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(cell).adjusted(3, 3, -3, -3), 6, 6);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        // Shows the first two characters of the kind name; a name shorter than two shows what it
        // has.
        p.drawText(cell, Qt::AlignCenter, kind.left(2));
    }
    p.end();
    QImage img = keyedFrom(drawn);
    // Every image keeps the key colour in its top-left pixel.
    for (int k = 0; k < ZeltButtonKindCount; ++k)
        img.setPixelColor(k * s, 0, kKey);
    return QPixmap::fromImage(img);
}

QPixmap makeBadge(int n) {
    static const QColor colours[] = {QColor(),
                                     QColor(60, 190, 90),
                                     QColor(245, 150, 40),
                                     QColor(230, 230, 236),
                                     QColor(230, 230, 236),
                                     QColor(230, 230, 236),
                                     QColor(60, 130, 230),
                                     QColor(240, 120, 180),
                                     QColor(150, 110, 210)};
    // Only badges 1 to 8 exist; other numbers, including the 0 a non-numeric name parses to, give
    // a null pixmap.
    if (n < 1 || n > 8)
        return QPixmap();
    // Badge 3 is 22 x 22, 4 is 40 x 28, 5 is 28 x 40, and the rest are 28 x 28.
    QSize size(28, 28);
    if (n == 3)
        size = QSize(22, 22);
    else if (n == 4)
        size = QSize(40, 28);
    else if (n == 5)
        size = QSize(28, 40);
    // Badges 1, 2, 6, 7 and 8 are twice as wide, with a grey copy of the shape to the right. Badge
    // 1 gives a 56 x 28 picture.
    const bool halves = n == 1 || n == 2 || n >= 6;
    QImage drawn = canvas(halves ? 2 * size.width() : size.width(), size.height());
    QPainter p(&drawn);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(colours[n]);
    p.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 9, 9);
    if (halves) {
        p.setBrush(QColor(140, 140, 140));
        p.drawRoundedRect(QRectF(size.width() + 1, 1, size.width() - 2, size.height() - 2), 9, 9);
    }
    p.end();
    QImage img = keyedFrom(drawn);
    img.setPixelColor(0, 0, kKey);
    return QPixmap::fromImage(img);
}

QPixmap makeDialogPicture() {
    // Filled with its own background colour, which the detail bar also takes.
    QImage img(26, 20, QImage::Format_RGB32);
    // Because this background sits at (0, 0), ZeltKeyTransparent(picture) would take it as the key
    // and mask it out.
    img.fill(QColor(50, 55, 65));
    QPainter p(&img);
    p.setPen(QColor(200, 205, 215));
    p.setBrush(QColor(88, 139, 169));
    p.drawRect(2, 2, 21, 15);
    p.fillRect(3, 3, 20, 4, QColor(232, 190, 128));
    return QPixmap::fromImage(img);
}

QPixmap makeLogo(bool grayed) {
    // An opaque 120 x 40 picture with no key. The grayed form swaps the ring, hand and text
    // colours for greys.
    QImage img(120, 40, QImage::Format_RGB32);
    img.fill(QColor(0x1E, 0x1E, 0x1E));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ring = grayed ? QColor(110, 110, 110) : QColor(46, 121, 167);
    const QColor hand = grayed ? QColor(150, 150, 150) : QColor(240, 111, 104);
    p.setPen(QPen(ring, 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(6, 6, 28, 28));
    p.setPen(QPen(hand, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 20), QPointF(29, 12));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.setPen(grayed ? QColor(150, 150, 150) : QColor(235, 235, 235));
    p.drawText(QRect(40, 0, 80, 40), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Odolink"));
    return QPixmap::fromImage(img);
}

QPixmap make(const QString& name) {
    // Names are compared case-sensitively; anything not matched below is cached as a null pixmap.
    if (name == QLatin1String("face"))
        return makeFace();
    if (name.startsWith(QLatin1String("glyph/")))
        return makeGlyphFor(name.mid(6));
    if (name.startsWith(QLatin1String("badge/")))
        return makeBadge(name.mid(6).toInt());
    // Tested before the "icons/" prefix, because "disabled" would fail toInt there and give a null
    // strip.
    if (name == QLatin1String("icons/disabled"))
        return makeIconStrip(-1);
    if (name.startsWith(QLatin1String("icons/"))) {
        bool ok = false;
        const int n = name.mid(6).toInt(&ok);
        // "icons/0" is accepted and draws each kind in its own colour.
        return ok ? makeIconStrip(n) : QPixmap();
    }
    if (name == QLatin1String("dialog"))
        return makeDialogPicture();
    if (name == QLatin1String("logo"))
        return makeLogo(false);
    if (name == QLatin1String("logo-grayed"))
        return makeLogo(true);
    return QPixmap();
}

QHash<QString, QPixmap>& cache() {
    static QHash<QString, QPixmap> c;
    return c;
}

} // namespace

QPixmap ZeltPicture(const QString& name) {
    auto& cache = ::cache();
    auto it = cache.find(name);
    // A failed build is cached too, so a bad name is built only once per clear.
    if (it == cache.end())
        it = cache.insert(name, make(name));
    return it.value();
}

void ZeltPicturesClear() {
    // Later ZeltPicture calls build each picture again.
    cache().clear();
}

QPixmap ZeltKeyTransparent(const QPixmap& picture) {
    if (picture.isNull())
        return picture;
    // Uses the colour at (0, 0) as the key.
    return ZeltKeyTransparent(picture, picture.toImage().pixelColor(0, 0));
}

QPixmap ZeltKeyTransparent(const QPixmap& picture, const QColor& key) {
    if (picture.isNull())
        return picture;
    // Converted to RGB32 so every pixel has a full alpha, like key.rgb(), and pixels of the key
    // colour compare equal to it.
    const QImage img = picture.toImage().convertToFormat(QImage::Format_RGB32);
    QPixmap out = picture;
    out.setMask(QBitmap::fromImage(img.createMaskFromColor(key.rgb(), Qt::MaskInColor)));
    return out;
}
