#pragma once

#include <QString>

class Clock;
class QTextStream;

// The operator's first-setup check (`odolink --check`): reads the configuration, opens the session
// and probes the company, runs the vehicle list, and makes one real service call, saying in one
// plain sentence per step how each went. It stores nothing, writes no log and shows no window.
class TSetupCheck {
public:
    struct TContext {
        QString ConfigFile;       // the Odolink.ini to read
        QString BaseDir;          // relative files the run only reads (the CA file) are taken from here
        QString DefaultUrl;       // the service address when the configuration names none
        ::Clock* Clock = nullptr; // none: the system clock
    };

    TSetupCheck(TContext context, QTextStream& out);

    // 0 when every step worked, 1 otherwise.
    int Run();

private:
    void Say(const QString& sentence);

    TContext FContext;
    QTextStream& FOut;
};
