#pragma once

#include "RunOutcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The end-of-run reports: one line for the standard error stream (the journal under systemd) and
// the monitoring summary in the Prometheus text format that node_exporter's textfile collector reads.
namespace RunSummary {

// "odolink: <n> vehicles: <a> stored, ...; log <path>", without a line break. A run that did not end
// `done` puts its end first ("odolink: failed (<reason>): <n> vehicles: ..."); database failures
// show only when there are some. Without `logPath` the line says why there is no log instead.
QString Line(const TRunOutcome& outcome, const QString& logPath, const QString& noLogReason = {});

// The program's version, as the summary's build information gives it.
QString Version();

// The summary's text. Every series carries the company label, so one collector folder can hold
// the files of several companies. `lastSuccess` is this run's end when it completed, else the one
// carried over (0: never). The series of the first release keep their HELP texts; the run's end,
// its failure's reason and the build came later as series of their own.
QByteArray Text(const TRunOutcome& outcome, const QString& company, const QDateTime& start,
                const QDateTime& end, qint64 lastSuccess);

// The last-success time of `company` in an earlier summary's text, if it holds one.
std::optional<qint64> LastSuccess(const QByteArray& previous, const QString& company);

// Writes the summary to `path` whole or not at all (temporary file, then rename), carrying the last
// success over from the file it replaces. False with `error` set when it cannot be written.
bool Write(const QString& path, const TRunOutcome& outcome, const QString& company, const QDateTime& start,
           const QDateTime& end, QString* error);

} // namespace RunSummary
