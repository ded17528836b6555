#pragma once

#include <algorithm>

// What became of a run: the vehicles of its pass by outcome, and whether it completed.
struct TRunOutcome {
    // Why a run did not complete. A forced stop, skipped and refused readings are no failures.
    enum class TFailure {
        None,
        Configuration, // a configuration line ended the run
        Connection,    // no session or no company
        Service,       // a service error ended the pass
        Unexpected,    // an error reached the unexpected-error handler
    };

    int Vehicles = 0; // rows of the vehicle list
    int Stored = 0;
    int Skipped = 0; // by the 30-day rule
    int Refused = 0; // by the MaxKmPerDay guard
    int ServiceErrors = 0;
    TFailure Failure = TFailure::None;

    // The rows the pass never finished: it ended before them, or left them on an error.
    int NotAsked() const { return std::max(0, Vehicles - Stored - Skipped - Refused - ServiceErrors); }
    bool Completed() const { return Failure == TFailure::None; }
    // The first failure is the one that ended the run; later ones follow from it.
    void Fail(TFailure f) {
        if (Failure == TFailure::None)
            Failure = f;
    }
};
