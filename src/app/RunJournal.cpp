/*
 * Checks whether stderr really is the journal and shapes lines for it: a priority prefix chosen
 * from the message's opening words, with the run log's own time stamp removed.
 */
#include "RunJournal.h"

#include <QRegularExpression>

#include <sys/stat.h>

namespace RunJournal {

bool Names(const QByteArray& journalStream, int fd) {
    const qsizetype colon = journalStream.indexOf(':');
    // Zero or below rejects a missing colon and an empty device part; "2049:1234" gives device
    // 2049 and inode 1234, and both are compared with fstat of the descriptor.
    if (colon <= 0)
        return false;
    bool devOk = false;
    bool inoOk = false;
    const qulonglong dev = journalStream.left(colon).toULongLong(&devOk);
    const qulonglong ino = journalStream.mid(colon + 1).toULongLong(&inoOk);
    struct stat st {};
    if (!devOk || !inoOk || ::fstat(fd, &st) != 0)
        return false;
    return qulonglong(st.st_dev) == dev && qulonglong(st.st_ino) == ino;
}

TPriority PriorityOf(const QString& message) {
    if (message.startsWith(QLatin1String("Eroare")))
        return Error;
    if (message.startsWith(QLatin1String("Nu pot interoga un interval mai mare de 30 de zile")) ||
        message.startsWith(QLatin1String("KM respinsi")))
        return Warning;
    return Info;
}

QByteArray Line(TPriority priority, const QString& text) {
    QString oneLine = text;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
    return '<' + QByteArray::number(int(priority)) + '>' + oneLine.toUtf8() + '\n';
}

QByteArray LogLine(const QString& logLine) {
    // Only a leading bracket group and one space are removed: "[10:02:03] Eroare..." becomes
    // "Eroare...", which PriorityOf rates as an error.
    static const QRegularExpression stamp(QStringLiteral("^\\[[^\\]\\r\\n]*\\] "));
    QString message = logLine;
    message.remove(stamp);
    return Line(PriorityOf(message), message);
}

} // namespace RunJournal
