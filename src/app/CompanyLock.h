#pragma once

#include <QString>

// One run per company at a time: an exclusive flock on the company's lock file in the run folder,
// taken at construction and held until the object goes. The kernel releases it however the process
// ends, so no lock is ever left stale.
class TCompanyLock {
public:
    enum class TState {
        Taken,
        Held,   // another process holds it
        Failed, // the file could not be opened or locked; Error() says why
    };

    explicit TCompanyLock(QString path);
    ~TCompanyLock();
    TCompanyLock(const TCompanyLock&) = delete;
    TCompanyLock& operator=(const TCompanyLock&) = delete;

    TState State() const { return FState; }
    const QString& Path() const { return FPath; }
    const QString& Error() const { return FError; }

private:
    QString FPath;
    QString FError;
    TState FState = TState::Failed;
    int FFd = -1;
};
