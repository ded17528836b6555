#include "CommandLine.h"
#include "JobSteps.h"
#include "MainTrackGPS.h"
#include "OdolinkApplication.h"
#include "OdolinkConfig.h"
#include "OffscreenNotices.h"
#include "RunEnd.h"
#include "RunGuard.h"
#include "RunJournal.h"
#include "RuntimeFolder.h"
#include "SetupCheck.h"
#include "SignalCloser.h"
#include "TrackGPS.h"
#include "ZeltCommonInfo.h"
#include "ZeltDBOwner.h"
#include "ZeltErrors.h"
#include "ZeltFormats.h"
#include "ZeltMessageDlg.h"
#include "ZeltUi.h"

#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// The configuration a run or the check reads; beside the executable needs the application object.
QString ConfigFileOf(const TCommandLine& options) {
    return options.ConfigFile.isEmpty() ? TOdolinkConfig::BesideExecutable() : options.ConfigFile;
}

// One run per company: the lock, taken before any window or session, or the line and exit code that
// end this start. A configuration that cannot be read takes none: such a run opens no session.
std::unique_ptr<TRunGuard> Guard(const QString& configFile, const QProcessEnvironment& environment,
                                 bool journal, int& exitCode) {
    TOdolinkConfig config;
    try {
        config = TOdolinkConfig::Load(configFile, JobSteps::BuiltInServiceUrl());
    } catch (const std::exception&) {
        return nullptr;
    }
    TRunGuard::TRefusal refusal;
    std::unique_ptr<TRunGuard> guard =
        TRunGuard::Take(config, QFileInfo(configFile).absolutePath(), environment, refusal);
    if (!guard) {
        exitCode = refusal.ExitCode;
        const RunJournal::TPriority priority =
            refusal.ExitCode == TRunGuard::CompanyBusy ? RunJournal::Warning : RunJournal::Error;
        const QByteArray line =
            journal ? RunJournal::Line(priority, refusal.Line) : refusal.Line.toLocal8Bit() + '\n';
        std::fputs(line.constData(), stderr);
        std::fflush(stderr);
    }
    return guard;
}

} // namespace

int main(int argc, char** argv) {
    // A start that cannot do what it was asked ends here, before any window, log or database.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TCommandLineResult commandLine = ParseCommandLine(arguments);
    if (!commandLine.Options) {
        std::fputs(commandLine.Out.toLocal8Bit().constData(), stdout);
        std::fputs(commandLine.Err.toLocal8Bit().constData(), stderr);
        return commandLine.ExitCode;
    }
    // Only the stream systemd itself connected is the journal's: a shell started from a user
    // service inherits the variable with another stderr.
    const bool journal = RunJournal::Names(qgetenv("JOURNAL_STREAM"), STDERR_FILENO);
    // The run folder falls back on the runtime folder this start was given, never on the private
    // one made for Qt: runs without one still share the temporary folder's locks.
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const TRuntimeFolder runtimeFolder;
    if (commandLine.Options->Check) {
        QCoreApplication app(argc, argv);
        const QString configFile = ConfigFileOf(*commandLine.Options);
        int refused = 0;
        const std::unique_ptr<TRunGuard> guard = Guard(configFile, environment, journal, refused);
        if (refused)
            return refused;
        QTextStream out(stdout);
        TSetupCheck::TContext checkContext;
        checkContext.ConfigFile = configFile;
        checkContext.LogDir = commandLine.Options->LogDir;
        checkContext.CallStamp = guard ? guard->Stamp() : nullptr;
        TSetupCheck check(checkContext, out);
        return check.Run();
    }
    TDEzeriRAZContext context;
    context.configFile = commandLine.Options->ConfigFile;
    context.logDir = commandLine.Options->LogDir;

    // Started by a scheduler there may be no display: run on the offscreen platform, and let no
    // dialog wait for a person who is not there.
    const bool unattended =
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (unattended && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    OdolinkApplication app(argc, argv);
    SilenceOffscreenNotices();
    int refused = 0;
    const std::unique_ptr<TRunGuard> guard =
        Guard(ConfigFileOf(*commandLine.Options), environment, journal, refused);
    if (refused)
        return refused;
    context.callStamp = guard ? guard->Stamp() : nullptr;
    if (journal)
        context.logSink = [](const QString& line) {
            std::fputs(RunJournal::LogLine(line).constData(), stderr);
            std::fflush(stderr);
        };
    ZeltUiSession ui;
    TZeltGlobalException handler;
    FixProcessFormats();
    TTrackGPS::SetErrorDialog([](const QString& text, const QString& caption) {
        ZeltMessageDlg(text, caption, mtError, TMsgDlgButtons{mbOK}, mbOK, 0);
    });

    int exitCode = 0;
    {
        TDEzeriRAZ window(context);
        SetDBOwnerMainWindow([&window] { return &window; });
        ZeltCommonInfo::SetMainForm(&window);
        // Quitting while the job is inside a service call would end that call's wait for its
        // answer: the program ends only once the window's close has begun and the job has let go,
        // whether or not the close met an error (its log file, say).
        app.setQuitOnLastWindowClosed(false);
        auto quitWhenDone = [&app, &window] {
            QTimer::singleShot(0, &app, [&window] {
                if (window.Closed() && !window.JobRunning())
                    QCoreApplication::exit(EXIT_SUCCESS);
            });
        };
        QObject::connect(&window, &TDEzeriRAZ::jobFinished, &app, quitWhenDone);
        QObject::connect(&window, &TZeltForm::Closing, &app, quitWhenDone);
        OdolinkApplication::SetErrorHandler([&](QObject* sender, const std::exception& e) {
            window.NoteUnexpectedError();
            handler.OnException(sender, e);
            // Nobody will close a window left open after an unexpected error: close it, so the
            // log reaches the disk and the run ends.
            if (ZeltAutoAnswer() && !window.JobRunning() && !window.Closed())
                QTimer::singleShot(0, &window, [&window] { window.close(); });
            // The dialog has been answered; an error of the close itself ends the run here.
            quitWhenDone();
        });
        if (unattended) {
            ZeltSetAutoAnswer(true);
            ZeltSetAutoAnswerObserver([&window](const TZeltAutoAnswer& a) {
                window.Log(a.Title + QStringLiteral(" : ") + QString(a.Message).replace(u'\n', u'\r'));
            });
        }
        SignalCloser closer(&window);
        window.show();
        app.exec();
        QTextStream err(stderr);
        exitCode = FinishRun(window, QDateTime::currentDateTime(), err, journal);
        OdolinkApplication::SetErrorHandler({});
        ZeltSetAutoAnswerObserver({});
        ZeltCommonInfo::SetMainForm(nullptr);
        SetDBOwnerMainWindow({});
    }
    // Every orderly end is a success unless ExitCodeOnError asks otherwise; the log says what happened.
    return exitCode;
}
