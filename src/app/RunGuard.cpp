/*
 * Takes, in order, the run folder, the company lock and the account's call stamp, and stops at the
 * first step that rules the start out, with an exit code and a stderr line. A returned guard owns
 * the lock and the stamp for as long as the caller keeps it.
 */
#include "RunGuard.h"

#include "OdolinkConfig.h"
#include "RunFolder.h"

std::unique_ptr<TRunGuard> TRunGuard::Take(const TOdolinkConfig& config, const QString& configDir,
                                           const QProcessEnvironment& env, TRefusal& refusal) {
    std::unique_ptr<TRunGuard> guard(new TRunGuard);
    guard->FFolder = RunFolder::Choose(env);
    // The folder is checked before any file is made in it, so an unwritable folder is reported as
    // such and not as a lock failure.
    const QString problem = RunFolder::Problem(guard->FFolder);
    if (!problem.isEmpty()) {
        refusal = {
            UnusableRunFolder,
            QStringLiteral("odolink: the run folder %1 cannot be used: %2").arg(guard->FFolder, problem)};
        return nullptr;
    }
    // For SQLite the canonical path goes into the lock key, so configurations that name the same
    // file by different relative paths share one lock.
    const QString database = RunFolder::DatabaseIdentity(config.DriverID, config.OraDBName, configDir);
    guard->FLock =
        std::make_unique<TCompanyLock>(RunFolder::LockFile(guard->FFolder, database, config.NumeFirma));
    switch (guard->FLock->State()) {
    case TCompanyLock::TState::Taken:
        break;
    case TCompanyLock::TState::Held:
        refusal = {CompanyBusy,
                   QStringLiteral("odolink: company %1 is being updated by another run (lock %2 is held); "
                                  "nothing done")
                       .arg(config.NumeFirma, guard->FLock->Path())};
        return nullptr;
    case TCompanyLock::TState::Failed:
        refusal = {UnusableRunFolder, QStringLiteral("odolink: the lock file %1 cannot be used: %2")
                                          .arg(guard->FLock->Path(), guard->FLock->Error())};
        return nullptr;
    }
    // A stamp this user may not open (another user's, in a shared temporary folder) costs only the
    // spacing across runs; the run's own calls keep theirs.
    guard->FStamp = std::make_unique<TCallStamp>(
        RunFolder::StampFile(guard->FFolder, config.TrackGPSUrl, config.TrackGPSUser));
    return guard;
}
