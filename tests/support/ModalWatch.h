#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>

// Guards a test that drives a modal dialog or another nested event loop: answers the dialog once it
// is up, and fails the test instead of hanging when the dialog stays open. A check that fails while
// the dialog is answered closes it too, so the loop always ends.
class ModalWatch final : public QObject {
    Q_OBJECT
public:
    // `expected` names what should have closed the dialog; it is the failure message.
    explicit ModalWatch(QString expected, std::chrono::milliseconds limit = std::chrono::seconds(20));
    ~ModalWatch() override;

    // Runs once on the first visible modal widget.
    void OnShown(std::function<void(QWidget*)> act) { FAct = std::move(act); }
    bool Seen() const { return FSeen; }
    bool TimedOut() const { return FTimedOut; }

    // Closes every open modal widget; hiding ends a loop whose close is refused.
    static void CloseAllModals();

private:
    void Poll();
    void Expire();

    QString FExpected;
    std::chrono::milliseconds FLimit;
    std::function<void(QWidget*)> FAct;
    QTimer FPoll;
    QTimer FDeadline;
    bool FSeen = false;
    bool FTimedOut = false;
};
