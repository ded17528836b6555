#pragma once

#include "ZeltColors.h"

#include <QTabWidget>

// The framework's tab control: a tab widget whose pages' area is filled with its middle colour,
// which the data-editing form keeps among the window's settings.
class TZeltTabControl : public QTabWidget {
    Q_OBJECT
    Q_PROPERTY(int MiddleCol READ MiddleCol WRITE SetMiddleCol)
public:
    explicit TZeltTabControl(QWidget* parent = nullptr);

    TColor MiddleCol() const { return FMiddleCol; }
    void SetMiddleCol(TColor color);

private:
    TColor FMiddleCol = clBtnFace;
};
