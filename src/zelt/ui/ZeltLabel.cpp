#include "ZeltLabel.h"

#include "ZeltFonts.h"

#include <QPainter>

TZeltLabel::TZeltLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

QSize TZeltLabel::sizeHint() const {
    return QLabel::sizeHint() + QSize(ZeltFonts::SyntheticBoldExtra(font()), 0);
}

QSize TZeltLabel::minimumSizeHint() const {
    return QLabel::minimumSizeHint() + QSize(ZeltFonts::SyntheticBoldExtra(font()), 0);
}

int TZeltLabel::heightForWidth(int width) const {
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
