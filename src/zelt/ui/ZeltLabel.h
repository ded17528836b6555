#pragma once

#include <QLabel>

// A text label of the framework's windows. A bold font whose family has no bold face (the MS Sans
// Serif look-alike) is drawn overstruck, one pixel apart, as the classic windows made it bold, and
// every letter is given one pixel more room, so that the thickened letters do not run together;
// the label's size hints count both.
class TZeltLabel : public QLabel {
    Q_OBJECT
public:
    explicit TZeltLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void WidenSyntheticBold();
};
