#pragma once

#include <QString>

#include <optional>

// When a service account's last call began, kept in the run folder for every run of that account:
// the provider's spacing between calls holds across runs too.
class TCallStamp {
public:
    // The provider's spacing: a call begins at least this long after the previous one began.
    static constexpr qint64 SpacingMs = 32000;

    explicit TCallStamp(QString path);
    ~TCallStamp();
    TCallStamp(const TCallStamp&) = delete;
    TCallStamp& operator=(const TCallStamp&) = delete;

    bool IsOpen() const { return FFd >= 0; }
    const QString& Error() const { return FError; }
    const QString& Path() const { return FPath; }

    // The moment, in milliseconds since the epoch, at which the account's last call began; none
    // when no run has noted one (or the file holds something else).
    std::optional<qint64> Read() const;
    // Notes that a call begins at `msSinceEpoch`, in place (the file keeps its owner and mode).
    bool Write(qint64 msSinceEpoch);

    // When a run that starts at `start` may make its first call: SpacingMs after the account's last
    // call began, and never later than SpacingMs after `start` (a stamp in the future, after the
    // clock was set back, costs at most one ordinary wait).
    static qint64 FirstCallDue(std::optional<qint64> lastCall, qint64 start);

private:
    QString FPath;
    QString FError;
    int FFd = -1;
};
