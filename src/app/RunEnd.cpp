/*
 * Ends a run from its closed window: it writes the optional summary file, prints one summary line
 * on the error stream and picks the exit code.
 */
#include "RunEnd.h"

#include "MainTrackGPS.h"
#include "RunJournal.h"
#include "RunSummary.h"

#include <QFileInfo>
#include <QTextStream>

int FinishRun(const TDEzeriRAZ& window, const QDateTime& end, QTextStream& err, bool journal) {
    const TRunOutcome& outcome = window.Outcome();
    // In journal mode RunJournal::Line supplies the priority prefix and the line break; otherwise
    // only a LF is added.
    auto say = [&](RunJournal::TPriority priority, const QString& line) {
        if (journal)
            err << QString::fromUtf8(RunJournal::Line(priority, line));
        else
            err << line << '\n';
    };
    const QString summary = window.SummaryFileName();
    if (!summary.isEmpty()) {
        QString error;
        if (!RunSummary::Write(summary, outcome, window.NumeFirma, window.OpenDate(), end, &error))
            say(RunJournal::Error,
                QStringLiteral("odolink: cannot write the summary file %1: %2").arg(summary, error));
    }
    const QString log =
        window.LogWritten().isEmpty() ? QString() : QFileInfo(window.LogWritten()).absoluteFilePath();
    // The line goes out even when the summary file failed, after that failure's own line.
    say(outcome.Completed() ? RunJournal::Info : RunJournal::Error,
        RunSummary::Line(outcome, log, window.LogProblem()));
    err.flush();
    return window.Options.ExitCodeOnError && !outcome.Completed() ? 1 : 0;
}
