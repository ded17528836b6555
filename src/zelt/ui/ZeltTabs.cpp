#include "ZeltTabs.h"

#include <QStackedWidget>

TZeltTabControl::TZeltTabControl(QWidget* parent) : QTabWidget(parent) {
    SetMiddleCol(FMiddleCol);
}

void TZeltTabControl::SetMiddleCol(TColor color) {
    FMiddleCol = color;
    // The pages sit on the stacked widget; its background is the area they share.
    if (auto* pages = findChild<QStackedWidget*>()) {
        QPalette pal = pages->palette();
        pal.setColor(QPalette::Window, ZeltToQColor(color));
        pages->setPalette(pal);
        pages->setAutoFillBackground(true);
    }
    update();
}
