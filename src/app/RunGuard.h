#pragma once

#include "CallStamp.h"
#include "CompanyLock.h"

#include <QProcessEnvironment>
#include <QString>

#include <memory>

struct TOdolinkConfig;

// What a run or the setup check holds on the host before it opens a window or a session: the
// company's lock (one run per company at a time) and its service account's call stamp (the
// provider's spacing across runs), both in the run folder.
class TRunGuard {
public:
    // Exit codes of a start that must not go on.
    static constexpr int UnusableRunFolder = 2;
    static constexpr int CompanyBusy = 75; // EX_TEMPFAIL: another run holds the company

    struct TRefusal {
        int ExitCode = 0;
        QString Line; // for stderr, without a line break
    };

    // Takes the lock of the company that `config` names (relative embedded databases from
    // `configDir`) in the run folder that `env` selects. Null with `refusal` filled when the start
    // must end here.
    static std::unique_ptr<TRunGuard> Take(const TOdolinkConfig& config, const QString& configDir,
                                           const QProcessEnvironment& env, TRefusal& refusal);

    const QString& Folder() const { return FFolder; }
    TCompanyLock& Lock() { return *FLock; }
    // The account's stamp; null when it cannot be opened, and the run spaces only its own calls.
    TCallStamp* Stamp() { return FStamp->IsOpen() ? FStamp.get() : nullptr; }

private:
    TRunGuard() = default;

    QString FFolder;
    std::unique_ptr<TCompanyLock> FLock;
    std::unique_ptr<TCallStamp> FStamp;
};
