#pragma once

#include <QString>

class Clock;
class QTextStream;
class TCallStamp;

// The operator's first-setup check (`odolink --check`): reads the configuration, tries the folders
// the run will write (its log, the summary's), opens the session and probes the company (and, for
// the embedded engine, whether the database can be written), runs the vehicle list, and makes one
// real service call, saying in one plain sentence per step how each went. It stores nothing, writes
// no log and shows no window.
class TSetupCheck {
public:
    struct TContext {
        QString ConfigFile;       // the Odolink.ini to read
        QString BaseDir;          // relative files the run only reads (the CA file) are taken from here
        QString DefaultUrl;       // the service address when the configuration names none
        ::Clock* Clock = nullptr; // none: the system clock
        QString LogDir;           // the run log's folder; empty: the configuration's
        // The account's calls across runs: the call waits for the provider's spacing. None: no wait.
        TCallStamp* CallStamp = nullptr;
    };

    TSetupCheck(TContext context, QTextStream& out);

    // 0 when every step worked, 1 otherwise.
    int Run();

private:
    void Say(const QString& sentence);

    TContext FContext;
    QTextStream& FOut;
};
