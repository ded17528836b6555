#include "CommandLine.h"
#include "MainTrackGPS.h"
#include "OdolinkApplication.h"
#include "OdolinkConfig.h"
#include "OffscreenNotices.h"
#include "RunEnd.h"
#include "SetupCheck.h"
#include "SignalCloser.h"
#include "TrackGPS.h"
#include "ZeltCommonInfo.h"
#include "ZeltDBOwner.h"
#include "ZeltErrors.h"
#include "ZeltFormats.h"
#include "ZeltMessageDlg.h"
#include "ZeltUi.h"

#include <QTextStream>
#include <QTimer>

#include <cstdio>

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
    if (commandLine.Options->Check) {
        QCoreApplication app(argc, argv);
        const QString configFile = !commandLine.Options->ConfigFile.isEmpty()
                                       ? commandLine.Options->ConfigFile
                                       : TOdolinkConfig::BesideExecutable();
        QTextStream out(stdout);
        TSetupCheck check({configFile, {}, nullptr}, out);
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
        exitCode = FinishRun(window, QDateTime::currentDateTime(), err);
        OdolinkApplication::SetErrorHandler({});
        ZeltSetAutoAnswerObserver({});
        ZeltCommonInfo::SetMainForm(nullptr);
        SetDBOwnerMainWindow({});
    }
    // Every orderly end is a success unless ExitCodeOnError asks otherwise; the log says what happened.
    return exitCode;
}
