#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class ZeltIniFile;

// The optional keys of [Configurari] that change how a run behaves. Each one absent (or empty)
// leaves the run as it has always been.
struct TRunOptions {
    // Distances above this many kilometres per day of the asked interval, or below zero, are refused.
    std::optional<double> MaxKmPerDay;
    QString MaxKmPerDayText; // as written, for the log
    // A fault the service answers for one vehicle does not end the pass (three in a row still do).
    bool ContinueOnServiceFault = false;
    // The vehicle list starts with the oldest last reading.
    bool OldestReadingFirst = false;
    // The fraction of a kilometre a new reading drops is carried to the vehicle's next one.
    bool CarryKmFractions = false;
    // An incomplete run ends with exit code 1.
    bool ExitCodeOnError = false;
    // Where the monitoring summary goes, as written; empty: none.
    QString SummaryFile;

    // Keys whose value cannot be used, (key, value as written) in the order they are checked.
    QList<QPair<QString, QString>> Invalid;

    static TRunOptions Read(const ZeltIniFile& ini, const QString& section);
};
