#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A private X display for tests that run the real program with a screen: an Xvfb of its own
// (no window manager), and a client that sees the top-level windows and asks them to close as a
// window manager's close button does. Stopped when the object goes.
class XvfbDisplay {
public:
    XvfbDisplay() = default;
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // False, with Error() saying why, when there is no Xvfb or it does not come up.
    bool Start();
    const QString& Error() const { return FError; }
    // ":N", for the DISPLAY of a program started on it.
    const QString& Name() const { return FName; }

    // Titles of the windows shown on the screen, in stacking order (bottom first).
    QStringList ShownTitles();
    bool IsShown(const QString& title) { return ShownTitles().contains(title); }
    // Asks the topmost shown window with this title to close; false when there is none.
    bool Close(const QString& title);

private:
    struct Shown {
        quint32 Window;
        QString Title;
    };
    QList<Shown> ShownWindows() const;

    QProcess FServer;
    QString FName;
    QString FError;
    struct Connection;
    Connection* FConnection = nullptr;
};
