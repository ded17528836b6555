#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks for. No arguments: the ordinary run, with the configuration and the
// log beside the executable.
struct TCommandLine {
    // --config FILE, made absolute: the configuration to read instead of Odolink.ini beside the
    // executable. Empty when not given.
    QString ConfigFile;
    // --log-dir DIR, made absolute: the folder that receives the run log. Empty when not given.
    QString LogDir;
    // --check: the operator's setup check instead of a run.
    bool Check = false;
};

// Either options to run with, or an answer to print and an exit code to end with at once (--help and
// --version: the text on Out and 0).
struct TCommandLineResult {
    std::optional<TCommandLine> Options;
    int ExitCode = 0;
    QString Out; // for stdout
    QString Err; // for stderr
};

// `arguments` without the program name; relative paths are taken from `workingDir` (empty: the
// current folder). The named files are checked here too, so that a run whose configuration cannot
// be read or whose log cannot be written is refused before the caller creates any window, log or
// connection.
TCommandLineResult ParseCommandLine(const QStringList& arguments, const QString& workingDir = {});

// Empty when a run can create its log in `folder`, else why not ("no such folder", ...).
QString LogFolderProblem(const QString& folder);

// "Usage: odolink [...]", one line without its line break.
QString CommandLineUsage();
