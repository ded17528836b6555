/*
 * Filters Qt's messages: on the offscreen platform a fixed list of window-management warnings is
 * dropped, and everything else goes to the handler that was installed before.
 */
#include "OffscreenNotices.h"

#include <QGuiApplication>

namespace {

// SilenceOffscreenNotices records this; a message that passes the filter is forwarded only while
// it is non-null.
QtMessageHandler previousHandler = nullptr;

void filterNotices(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Only warnings are compared, so a critical or fatal message with the same text still goes
    // through.
    if (type == QtWarningMsg && IsOffscreenNotice(QGuiApplication::platformName(), message))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

bool IsOffscreenNotice(const QString& platform, const QString& message) {
    if (platform != QLatin1String("offscreen"))
        return false;
    // The window-management calls the offscreen plugin leaves to the base class, which warns.
    static const QLatin1String notices[] = {
        QLatin1String("This plugin does not support raise()"),
        QLatin1String("This plugin does not support lower()"),
        QLatin1String("This plugin does not support propagateSizeHints()"),
        QLatin1String("This plugin does not support setting window opacity"),
        QLatin1String("This plugin does not support setting window masks"),
        QLatin1String("This plugin does not support grabbing the keyboard"),
        QLatin1String("This plugin does not support grabbing the mouse"),
    };
    for (const QLatin1String& n : notices)
        if (message == n)
            return true;
    return false;
}

void SilenceOffscreenNotices() {
    // The comparison stops a second call from recording filterNotices as its own predecessor,
    // which would make it call itself without end.
    QtMessageHandler previous = qInstallMessageHandler(filterNotices);
    if (previous != filterNotices)
        previousHandler = previous;
}
