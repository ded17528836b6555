#pragma once

#include <QString>

#include <algorithm>

// What became of a run: the vehicles of its pass by outcome, and how the run ended.
struct TRunOutcome {
    // Why a run did not complete. A forced stop, skipped and refused readings are no failures.
    enum class TFailure {
        None,
        Configuration, // a configuration line ended the run
        Session,       // no database session
        Company,       // a session, but the company's schema cannot be read
        Service,       // a service error ended the pass
        Database,      // a database statement failed during the pass
        Unexpected,    // another error reached the unexpected-error handler
    };
    // How the run ended: its list walked to the end, ended early by a signal or the stop button, or
    // ended by a failure.
    enum class TEnd { Done, Stopped, Failed };

    int Vehicles = 0; // rows of the vehicle list
    int Stored = 0;
    int Skipped = 0; // by the 30-day rule
    int Refused = 0; // by the MaxKmPerDay guard
    int ServiceErrors = 0;
    int DatabaseFailures = 0; // vehicles whose reading could not be stored
    TFailure Failure = TFailure::None;
    // A close or the stop button ended the run before the end of its list.
    bool Stopped = false;

    // The rows the pass never finished: it ended before them, or left them on an error.
    int NotAsked() const {
        return std::max(0, Vehicles - Stored - Skipped - Refused - ServiceErrors - DatabaseFailures);
    }
    TEnd End() const {
        if (Failure != TFailure::None)
            return TEnd::Failed;
        return Stopped ? TEnd::Stopped : TEnd::Done;
    }
    bool Completed() const { return End() == TEnd::Done; }
    // The first failure is the one that ended the run; later ones follow from it.
    void Fail(TFailure f) {
        if (Failure == TFailure::None)
            Failure = f;
    }

    // The failure as the final line says it ("no database session"); empty for None.
    static QString ReasonText(TFailure f);
    // The failure as a label value of the summary ("session"); empty for None.
    static QString ReasonLabel(TFailure f);
    static const TFailure AllFailures[6];
};
