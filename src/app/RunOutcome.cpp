#include "RunOutcome.h"

const TRunOutcome::TFailure TRunOutcome::AllFailures[6] = {
    TFailure::Configuration, TFailure::Session,  TFailure::Company,
    TFailure::Service,       TFailure::Database, TFailure::Unexpected,
};

QString TRunOutcome::ReasonText(TFailure f) {
    switch (f) {
    case TFailure::None:
        break;
    case TFailure::Configuration:
        return QStringLiteral("configuration");
    case TFailure::Session:
        return QStringLiteral("no database session");
    case TFailure::Company:
        return QStringLiteral("company not readable");
    case TFailure::Service:
        return QStringLiteral("service error");
    case TFailure::Database:
        return QStringLiteral("database error");
    case TFailure::Unexpected:
        return QStringLiteral("unexpected error");
    }
    return {};
}

QString TRunOutcome::ReasonLabel(TFailure f) {
    switch (f) {
    case TFailure::None:
        break;
    case TFailure::Configuration:
        return QStringLiteral("configuration");
    case TFailure::Session:
        return QStringLiteral("session");
    case TFailure::Company:
        return QStringLiteral("company");
    case TFailure::Service:
        return QStringLiteral("service");
    case TFailure::Database:
        return QStringLiteral("database");
    case TFailure::Unexpected:
        return QStringLiteral("unexpected");
    }
    return {};
}
