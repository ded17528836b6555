/*
 * Builds the run's one-line result and a monitoring file in the Prometheus text format, with one
 * gauge per metric and every sample labelled by company. Write carries the last-success time
 * across failed runs by reading it back from the previous file. It then replaces the file through
 * QSaveFile.
 */
#include "RunSummary.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#ifndef ODOLINK_VERSION
#define ODOLINK_VERSION "0"
#endif

namespace {

// Backslash is escaped first, because escaping it later would double the backslashes that the
// quote and newline escapes add; the name A"B is written as A\"B.
QByteArray labelValue(const QString& text) {
    QByteArray v = text.toUtf8();
    v.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n");
    return v;
}

QByteArray companyLabel(const QString& company) {
    return "company=\"" + labelValue(company) + '"';
}

// Writes the HELP and TYPE lines once, then one sample per row as name{labels} value, in the order
// the rows are given.
void series(QByteArray& out, const char* name, const char* help,
            const QList<QPair<QByteArray, qint64>>& rows) {
    out += QByteArray("# HELP ") + name + ' ' + help + '\n';
    out += QByteArray("# TYPE ") + name + " gauge\n";
    for (const auto& [labels, value] : rows)
        out += QByteArray(name) + '{' + labels + "} " + QByteArray::number(value) + '\n';
}

} // namespace

namespace RunSummary {

QString Line(const TRunOutcome& o, const QString& logPath, const QString& noLogReason) {
    QString end;
    // Done adds no prefix, so a completed run's line starts straight with the counts.
    switch (o.End()) {
    case TRunOutcome::TEnd::Done:
        break;
    case TRunOutcome::TEnd::Stopped:
        end = QStringLiteral("stopped: ");
        break;
    case TRunOutcome::TEnd::Failed:
        end = QStringLiteral("failed (%1): ").arg(TRunOutcome::ReasonText(o.Failure));
        break;
    }
    const QString database = o.DatabaseFailures == 0
                                 ? QString()
                                 : QStringLiteral("%1 database failures, ").arg(o.DatabaseFailures);
    // The log path comes first; otherwise the reason is flattened so the summary stays a single
    // line.
    const QString log = !logPath.isEmpty() ? QStringLiteral("log ") + logPath
                        : noLogReason.isEmpty()
                            ? QStringLiteral("no log")
                            : QStringLiteral("no log: ") + QString(noLogReason).replace(u'\n', u' ');
    // A done run with 10 vehicles, 7 stored, 1 skipped, 1 refused and 0 service errors gives
    // "odolink: 10 vehicles: 7 stored, 1 skipped (30 days), 1 refused, 0 service errors, 1 not
    // asked; no log".
    return QStringLiteral("odolink: %1%2 vehicles: %3 stored, %4 skipped (30 days), %5 refused, %6 service "
                          "errors, %7%8 not asked; %9")
        .arg(end)
        .arg(o.Vehicles)
        .arg(o.Stored)
        .arg(o.Skipped)
        .arg(o.Refused)
        .arg(o.ServiceErrors)
        .arg(database)
        .arg(o.NotAsked())
        .arg(log);
}

QString Version() {
    return QStringLiteral(ODOLINK_VERSION);
}

QByteArray Text(const TRunOutcome& o, const QString& company, const QDateTime& start, const QDateTime& end,
                qint64 lastSuccess) {
    const QByteArray c = companyLabel(company);
    auto outcome = [&](const char* name) { return c + ",outcome=\"" + name + '"'; };
    QByteArray out;
    series(out, "odolink_run_start_timestamp_seconds",
           "When the last run started, in seconds since the epoch.", {{c, start.toSecsSinceEpoch()}});
    series(out, "odolink_run_end_timestamp_seconds", "When the last run ended, in seconds since the epoch.",
           {{c, end.toSecsSinceEpoch()}});
    series(out, "odolink_run_success",
           "1 when the last run completed, 0 when a configuration, connection, service or unexpected error "
           "ended it.",
           {{c, o.Completed() ? 1 : 0}});
    // Write computes lastSuccess: this run's end when it completed, else the value the previous
    // file held.
    series(out, "odolink_last_success_timestamp_seconds",
           "When the last completed run ended, in seconds since the epoch; 0 when none is known.",
           {{c, lastSuccess}});
    series(out, "odolink_vehicles", "Vehicles of the last run's pass, by what became of them.",
           {{outcome("stored"), o.Stored},
            {outcome("skipped_30_days"), o.Skipped},
            {outcome("refused"), o.Refused},
            {outcome("service_error"), o.ServiceErrors},
            {outcome("not_asked"), o.NotAsked()},
            {outcome("database_failure"), o.DatabaseFailures}});
    const auto ended = [&](const char* name, TRunOutcome::TEnd e) {
        return QPair<QByteArray, qint64>(outcome(name), o.End() == e ? 1 : 0);
    };
    series(out, "odolink_run_outcome",
           "How the last run ended: done (its list walked to the end), stopped (by a signal or the stop "
           "button before the end of its list) or failed; 1 for the one that holds.",
           {ended("done", TRunOutcome::TEnd::Done), ended("stopped", TRunOutcome::TEnd::Stopped),
            ended("failed", TRunOutcome::TEnd::Failed)});
    QList<QPair<QByteArray, qint64>> reasons;
    // One row per failure kind; all of them are 0 when Failure is None, because None is not in
    // AllFailures.
    for (const TRunOutcome::TFailure f : TRunOutcome::AllFailures)
        reasons.append(
            {c + ",reason=\"" + TRunOutcome::ReasonLabel(f).toUtf8() + '"', o.Failure == f ? 1 : 0});
    series(out, "odolink_run_failure",
           "1 for the reason that made the last run fail, 0 for the others (all 0 when it did not fail).",
           reasons);
    series(out, "odolink_build_info", "The version of the program that wrote this file.",
           {{c + ",version=\"" + labelValue(Version()) + '"', 1}});
    return out;
}

// Matches this company's line exactly, the label and the trailing space included, so another
// company's sample is ignored; the first line whose value parses as an integer wins.
std::optional<qint64> LastSuccess(const QByteArray& previous, const QString& company) {
    const QByteArray wanted = "odolink_last_success_timestamp_seconds{" + companyLabel(company) + "} ";
    for (const QByteArray& line : previous.split('\n')) {
        if (!line.startsWith(wanted))
            continue;
        bool ok = false;
        const qint64 v = line.mid(wanted.size()).trimmed().toLongLong(&ok);
        if (ok)
            return v;
    }
    return std::nullopt;
}

bool Write(const QString& path, const TRunOutcome& outcome, const QString& company, const QDateTime& start,
           const QDateTime& end, QString* error) {
    // A failed run keeps the previous file's last success, so after a completed run that wrote
    // 1000 it writes 1000 again; with no readable previous file the value is 0.
    qint64 lastSuccess = 0;
    if (outcome.Completed()) {
        lastSuccess = end.toSecsSinceEpoch();
    } else {
        QFile previous(path);
        if (previous.open(QIODevice::ReadOnly))
            lastSuccess = LastSuccess(previous.read(1 << 20), company).value_or(0);
    }
    // QSaveFile writes to a temporary file and renames it on commit, so a reader never sees a
    // half-written summary and a failed write leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    // The monitoring reads it as another user, whatever the run's umask (the units' 0027 would
    // leave it to the service's group); it holds nothing secret.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    const QByteArray text = Text(outcome, company, start, end, lastSuccess);
    // On a short write or a failed commit the file's error is reported, and the uncommitted
    // temporary is discarded when the QSaveFile goes out of scope.
    if (file.write(text) != text.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace RunSummary
