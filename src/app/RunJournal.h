#pragma once

#include <QByteArray>
#include <QString>

// The journal's side of stderr. systemd connects a unit's stderr to the journal and names that
// stream in JOURNAL_STREAM; there, every log line goes to stderr as it is logged, with the priority
// prefix that the journal reads ("<3>" error, "<4>" warning, "<6>" info).
namespace RunJournal {

enum TPriority { Error = 3, Warning = 4, Notice = 5, Info = 6 };

// True when `journalStream` ("<device>:<inode>", as systemd writes it) names the file open on `fd`.
// A variable alone proves nothing: a shell started by a user service inherits it.
bool Names(const QByteArray& journalStream, int fd);

// The priority of a run-log message: errors ("Eroare..."), skipped and refused vehicles, the rest.
TPriority PriorityOf(const QString& message);

// One journal line: the prefix, the text in UTF-8 with CR and LF inside turned into blanks, LF.
QByteArray Line(TPriority priority, const QString& text);

// A run-log line ("[hh:nn:ss] message") as the journal gets it: the journal stamps every line itself.
QByteArray LogLine(const QString& logLine);

} // namespace RunJournal
