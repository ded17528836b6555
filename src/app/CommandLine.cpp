/*
 * Turns the program's arguments into run options, or into text to print and an exit code. Flags
 * can appear in any order; --config and --log-dir take their value either as the next argument or
 * after "=". Each value is made absolute from the working folder. After the loop the named
 * configuration must be readable and the log folder writable, so a refusal happens before any run
 * starts. Refusals carry exit code 2 and an "odolink:" line on Err.
 */
#include "CommandLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef ODOLINK_VERSION
// Used when the build supplies no version, so --version prints "odolink 0".
#define ODOLINK_VERSION "0"
#endif

namespace {

// The exit code of every refusal, which the help text documents as a bad command line.
constexpr int kUsageError = 2;

TCommandLineResult Refuse(const QString& message) {
    TCommandLineResult result;
    result.ExitCode = kUsageError;
    result.Err = QStringLiteral("odolink: %1\n").arg(message);
    return result;
}

// Appends the usage line for argument mistakes only; file problems found after parsing use Refuse
// alone.
TCommandLineResult RefuseWithUsage(const QString& message) {
    TCommandLineResult result = Refuse(message);
    result.Err += CommandLineUsage() + u'\n';
    return result;
}

// Why `path` cannot be looked at ("no such file", "permission denied"), or empty when it can: a
// folder on the way that this user may not enter hides the file without its being missing.
QString LookupProblem(const QString& path, const QString& missing) {
    struct stat st {};
    // stat follows symbolic links, so a link to a missing target reports the missing text.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return {};
    // ENOTDIR means a component on the way is not a folder, as in "a.ini/x", and counts as
    // missing.
    if (errno == ENOENT || errno == ENOTDIR)
        return missing;
    if (errno == EACCES)
        return QStringLiteral("permission denied");
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Empty when the file can be read as a configuration, else why not.
QString ConfigFileProblem(const QString& path) {
    if (const QString problem = LookupProblem(path, QStringLiteral("no such file")); !problem.isEmpty())
        return problem;
    // Reached only after stat succeeded, so the path exists, possibly as a folder.
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("is a folder, not a file");
    QFile file(path);
    // Opening is the one check that sees every reason (mode, ACL, a read-only mount does not matter).
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read (%1)").arg(file.errorString());
    return {};
}

} // namespace

// The access check uses the effective ids, as the run will write, and sees a read-only mount too.
QString LogFolderProblem(const QString& path) {
    // Each check returns the first problem found, in this order: lookup, then type, then location,
    // then access.
    if (const QString problem = LookupProblem(path, QStringLiteral("no such folder")); !problem.isEmpty())
        return problem;
    const QFileInfo info(path);
    if (!info.isDir())
        return QStringLiteral("is not a folder");
    // /etc holds configuration only; under the units' ProtectSystem it is read-only anyway.
    const QString real = info.canonicalFilePath();
    // The canonical path resolves symbolic links, so a link that leads into /etc is refused too.
    if (real == QStringLiteral("/etc") || real.startsWith(QStringLiteral("/etc/")))
        return QStringLiteral("run logs are not kept under /etc");
    // Write and search rights are both needed to create a file in the folder; AT_EACCESS checks
    // the effective ids.
    if (faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return QStringLiteral("the folder cannot be written");
    return {};
}

namespace {

QString HelpText() {
    return CommandLineUsage() + QStringLiteral(R"(

Keeps the fleet's dashboard odometer readings up to date from the TrackGPS service. Without
arguments it runs one update pass with the configuration Odolink.ini beside the executable and
writes its run log there.

  --config FILE  read FILE instead of Odolink.ini beside the executable; the run log goes beside
                 FILE unless --log-dir says where
  --log-dir DIR  write the run log into DIR (an existing folder the run can write)
  --check        check the setup instead of running: read the configuration, try the folders the
                 run writes, connect to the database and the company, say what a pass would ask
                 and skip, and make one real service call; stores nothing and writes no log; exit
                 code 0 when every step worked, 1 otherwise
  --help         print this help and exit
  --version      print the version and exit

Exit codes: 0 the run ended (with ExitCodeOnError=1: ended done); 1 ExitCodeOnError=1 and the run
failed or was stopped; 2 a bad command line or an unusable run folder; 75 another run of the same
company holds its lock, nothing was done.
)");
}

} // namespace

QString CommandLineUsage() {
    return QStringLiteral("Usage: odolink [--config FILE] [--log-dir DIR] [--check] [--help] [--version]");
}

TCommandLineResult ParseCommandLine(const QStringList& arguments, const QString& workingDir) {
    // Relative values are taken from this folder, which is the current folder when workingDir is
    // empty.
    const QDir base(workingDir.isEmpty() ? QDir::currentPath() : workingDir);
    TCommandLine options;
    bool haveConfig = false;
    bool haveLogDir = false;
    bool help = false;
    bool version = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Flags that take no value are matched whole; "--check=1" falls through to the
        // unknown-argument refusal.
        if (argument == QLatin1String("--check")) {
            options.Check = true;
            continue;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            help = true;
            continue;
        }
        if (argument == QLatin1String("--version")) {
            version = true;
            continue;
        }
        QString name = argument;
        std::optional<QString> value;
        const qsizetype equals = argument.indexOf(u'=');
        // Only a "--" argument is split at its first "=": "--config=a=b.ini" gives the name
        // --config and the value a=b.ini.
        if (argument.startsWith(QStringLiteral("--")) && equals > 0) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
        }
        bool* seen = nullptr;
        QString* target = nullptr;
        if (name == QStringLiteral("--config")) {
            seen = &haveConfig;
            target = &options.ConfigFile;
        } else if (name == QStringLiteral("--log-dir")) {
            seen = &haveLogDir;
            target = &options.LogDir;
        } else {
            return RefuseWithUsage(QStringLiteral("unknown argument: %1").arg(argument));
        }
        // A second --config or --log-dir is refused instead of overriding the first.
        if (*seen)
            return RefuseWithUsage(QStringLiteral("%1 given twice").arg(name));
        if (!value) {
            if (i + 1 >= arguments.size())
                return RefuseWithUsage(QStringLiteral("%1 needs a value").arg(name));
            // The next argument is taken even when it starts with "--": "--config --check" names a
            // file called --check.
            value = arguments.at(++i);
        }
        // "--config=" and a following empty argument are both refused here.
        if (value->isEmpty())
            return RefuseWithUsage(QStringLiteral("%1 needs a value").arg(name));
        *seen = true;
        *target = QDir::cleanPath(base.absoluteFilePath(*value));
    }

    // Help and version are answered only after the whole loop has run, so a bad argument anywhere
    // still refuses; help wins over version, and no file is checked.
    if (help || version) {
        TCommandLineResult result;
        result.Out = help ? HelpText() : QStringLiteral("odolink " ODOLINK_VERSION "\n");
        return result;
    }
    if (haveConfig) {
        const QString problem = ConfigFileProblem(options.ConfigFile);
        if (!problem.isEmpty())
            return Refuse(QStringLiteral("--config %1: %2").arg(options.ConfigFile, problem));
    }
    // An explicit log folder is checked even with --check, although the check writes no log.
    if (haveLogDir) {
        const QString problem = LogFolderProblem(options.LogDir);
        if (!problem.isEmpty())
            return Refuse(QStringLiteral("--log-dir %1: %2").arg(options.LogDir, problem));
    } else if (haveConfig && !options.Check) {
        // The log goes beside the configuration: that folder must take it too (the check writes none).
        const QString folder = QFileInfo(options.ConfigFile).absolutePath();
        const QString problem = LogFolderProblem(folder);
        if (!problem.isEmpty())
            return Refuse(QStringLiteral("--config %1: the run log cannot be written beside it in %2 (%3); "
                                         "give --log-dir")
                              .arg(options.ConfigFile, folder, problem));
    }
    // ExitCode stays 0 and Out and Err stay empty; the caller runs with Options.
    TCommandLineResult result;
    result.Options = options;
    return result;
}
