/*
 * Maps each failure kind to its wording in the stderr line and its label in the summary file,
 * through one table that both lookups share.
 */
#include "RunOutcome.h"

// Every failure except None, in the order the summary writes its reason series.
const TRunOutcome::TFailure TRunOutcome::AllFailures[6] = {
    TFailure::Configuration, TFailure::Session,  TFailure::Company,
    TFailure::Service,       TFailure::Database, TFailure::Unexpected,
};

namespace {

// The reason as the stderr line says it, and as the summary's label names it.
struct TReasonNames {
    TRunOutcome::TFailure Failure;
    const char* Text;
    const char* Label;
};

// Session, for example, appears as "no database session" in the line and as "session" in the
// summary.
constexpr TReasonNames kReasonNames[] = {
    {TRunOutcome::TFailure::Configuration, "configuration", "configuration"},
    {TRunOutcome::TFailure::Session, "no database session", "session"},
    {TRunOutcome::TFailure::Company, "company not readable", "company"},
    {TRunOutcome::TFailure::Service, "service error", "service"},
    {TRunOutcome::TFailure::Database, "database error", "database"},
    {TRunOutcome::TFailure::Unexpected, "unexpected error", "unexpected"},
};

const TReasonNames* namesOf(TRunOutcome::TFailure f) {
    for (const TReasonNames& n : kReasonNames)
        if (n.Failure == f)
            return &n;
    // None has no row, so it maps to null and both lookups return an empty string.
    return nullptr;
}

} // namespace

QString TRunOutcome::ReasonText(TFailure f) {
    const TReasonNames* n = namesOf(f);
    return n ? QString::fromLatin1(n->Text) : QString();
}

QString TRunOutcome::ReasonLabel(TFailure f) {
    const TReasonNames* n = namesOf(f);
    return n ? QString::fromLatin1(n->Label) : QString();
}
