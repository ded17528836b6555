#pragma once

#include <QLabel>

// A text label of the framework's windows. A bold font whose family has no bold face (the MS Sans
// Serif look-alike) is drawn overstruck, one pixel apart, as the classic windows made it bold; the
// label's size hints count the extra pixel.
class TZeltLabel : public QLabel {
    Q_OBJECT
public:
    explicit TZeltLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
