#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into the end of the run, for whoever sent them (a scheduler, an
// operator): the window closes the way a user's close does (settings and log written), and every
// event loop of the program ends, so a service call still waiting for its answer is abandoned and
// an open dialog closes as if cancelled. Should the program not have ended a few seconds after
// the signal (stuck in a database call, say), or should a second signal come, the signal's default
// action ends it.
class SignalCloser final : public QObject {
    Q_OBJECT
public:
    explicit SignalCloser(QWidget* window, QObject* parent = nullptr);
    ~SignalCloser() override;

    // Seconds the program has, from the first signal, to end on its own.
    static constexpr unsigned GraceSeconds = 4;

private:
    void onSignal();
    QPointer<QWidget> FWindow;
    QSocketNotifier* FNotifier = nullptr;
};
