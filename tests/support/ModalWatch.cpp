/*
 * Watches for a modal widget from inside a nested event loop. A 5 ms poll timer finds the first
 * visible one, marks it seen and runs the answer. A single-shot deadline timer fails the current
 * test if a modal widget is still open when the limit runs out, then closes every one. The poll
 * stops at its first sighting, so the answer runs at most once.
 */
#include "ModalWatch.h"

#include <QApplication>
#include <QTest>

ModalWatch::ModalWatch(QString expected, std::chrono::milliseconds limit)
    : FExpected(std::move(expected)), FLimit(limit) {
    FPoll.setInterval(5);
    connect(&FPoll, &QTimer::timeout, this, &ModalWatch::Poll);
    FPoll.start();
    FDeadline.setSingleShot(true);
    FDeadline.setInterval(FLimit);
    connect(&FDeadline, &QTimer::timeout, this, &ModalWatch::Expire);
    FDeadline.start();
}

ModalWatch::~ModalWatch() {
    FPoll.stop();
    FDeadline.stop();
}

void ModalWatch::Poll() {
    QWidget* dlg = QApplication::activeModalWidget();
    if (!dlg || !dlg->isVisible())
        return;
    FPoll.stop();
    FSeen = true;
    if (!FAct)
        return;
    // The answer may close and delete the dialog, so the guard tells whether it still exists
    // before it is touched.
    QPointer<QWidget> guard(dlg);
    FAct(dlg);
    // A check that failed inside the answer returned before answering: end the loop here.
    if (QTest::currentTestFailed() && guard && guard->isVisible())
        CloseAllModals();
}

void ModalWatch::Expire() {
    FPoll.stop();
    QWidget* dlg = QApplication::activeModalWidget();
    if (!dlg || !dlg->isVisible())
        return;
    FTimedOut = true;
    const QString message = QStringLiteral("%1, but the dialog \"%2\" was still open after %3 ms")
                                .arg(FExpected, dlg->windowTitle())
                                .arg(qlonglong(FLimit.count()));
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    CloseAllModals();
}

void ModalWatch::CloseAllModals() {
    // Each pass closes the topmost; a widget that refuses both close and hide would loop forever.
    for (int i = 0; i < 16; ++i) {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg || !dlg->isVisible())
            return;
        if (!dlg->close())
            dlg->hide();
    }
}
