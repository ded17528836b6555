/*
 * Reads a log file as UTF-8, drops its last two characters so a final CRLF leaves no empty line,
 * splits on CRLF and strips a leading [hh:mm:ss] stamp; an unreadable file gives no lines.
 */
#include "LogMessages.h"

#include <QFile>
#include <QRegularExpression>

QStringList WithoutStamps(QStringList lines) {
    static const QRegularExpression stamp(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] "));
    for (QString& l : lines)
        l.remove(stamp);
    return lines;
}

QStringList StampedLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

QStringList LogMessages(const QString& path) {
    return WithoutStamps(StampedLines(path));
}
