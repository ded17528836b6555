#include "RunEnd.h"

#include "MainTrackGPS.h"
#include "RunSummary.h"

#include <QFileInfo>
#include <QTextStream>

int FinishRun(const TDEzeriRAZ& window, const QDateTime& end, QTextStream& err) {
    const TRunOutcome& outcome = window.Outcome();
    const QString summary = window.SummaryFileName();
    if (!summary.isEmpty()) {
        QString error;
        if (!RunSummary::Write(summary, outcome, window.NumeFirma, window.OpenDate(), end, &error))
            err << "odolink: cannot write the summary file " << summary << ": " << error << '\n';
    }
    err << RunSummary::Line(outcome, QFileInfo(window.LogFileName()).absoluteFilePath()) << '\n';
    err.flush();
    return window.Options.ExitCodeOnError && !outcome.Completed() ? 1 : 0;
}
