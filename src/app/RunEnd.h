#pragma once

#include <QDateTime>

class QTextStream;
class TDEzeriRAZ;

// Closes the books on a run once its window has closed and its job has let go: the summary line on
// `err`, the monitoring summary when the configuration names one (a failure to write it goes to `err`
// and changes nothing else), and the process's exit code: 0, or 1 for a run that did not end done
// when ExitCodeOnError is set. With `journal` (stderr is the journal's stream) each line carries its
// priority: an error unless the run ended done.
int FinishRun(const TDEzeriRAZ& window, const QDateTime& end, QTextStream& err, bool journal = false);
