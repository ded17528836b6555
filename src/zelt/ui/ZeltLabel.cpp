/*
 * Draws the label's plain text itself through ZeltFonts::DrawText and widens every size hint by
 * the extra width ZeltFonts reports for the font. For a font that needs a synthetic bold, the
 * letter spacing is raised to one absolute pixel at construction and again after each font change.
 */
#include "ZeltLabel.h"

#include "ZeltFonts.h"

#include <QEvent>
#include <QPainter>

TZeltLabel::TZeltLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    WidenSyntheticBold();
}

void TZeltLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        WidenSyntheticBold();
}

void TZeltLabel::WidenSyntheticBold() {
    QFont f = font();
    if (!ZeltFonts::NeedsSyntheticBold(f))
        return;
    // Skip a font already spaced one pixel or more; without this check the setFont below would
    // raise another FontChange and run this again.
    if (f.letterSpacingType() == QFont::AbsoluteSpacing && f.letterSpacing() >= 1)
        return;
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    setFont(f);
}

QSize TZeltLabel::sizeHint() const {
    return QLabel::sizeHint() + QSize(ZeltFonts::SyntheticBoldExtra(font()), 0);
}

QSize TZeltLabel::minimumSizeHint() const {
    return QLabel::minimumSizeHint() + QSize(ZeltFonts::SyntheticBoldExtra(font()), 0);
}

int TZeltLabel::heightForWidth(int width) const {
    // QLabel wraps in the width minus the extra, because sizeHint adds that extra back.
    return QLabel::heightForWidth(width - ZeltFonts::SyntheticBoldExtra(font()));
}

void TZeltLabel::paintEvent(QPaintEvent*) {
    if (text().isEmpty())
        return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    int flags = int(alignment());
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    const int m = margin();
    ZeltFonts::DrawText(p, contentsRect().adjusted(m, m, -m, -m), flags, text());
}
