#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>

#include <functional>

// The one source of local time. Everything that reads "now" or waits for a moment takes a Clock,
// so that waits and day boundaries can be driven by hand.
class Clock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Clock() override;

    virtual QDateTime now() const = 0;
    // Milliseconds on a clock that only moves forward, from an arbitrary origin: for measuring
    // elapsed time, which changes of the wall clock must not shorten or stretch.
    virtual qint64 monotonicMs() const = 0;

    // Runs fn on ctx's thread once now() has reached `when` (never earlier). Dropped if ctx dies.
    virtual void wakeAt(const QDateTime& when, QObject* ctx, std::function<void()> fn) = 0;
};

// The operating system's local time.
class SystemClock final : public Clock {
    Q_OBJECT
public:
    explicit SystemClock(QObject* parent = nullptr);
    QDateTime now() const override;
    qint64 monotonicMs() const override;
    void wakeAt(const QDateTime& when, QObject* ctx, std::function<void()> fn) override;

private:
    QElapsedTimer FElapsed;
};

// Process-wide system clock, for code that is given no other.
Clock& systemClock();
