#include "RunLog.h"

#include "ZeltCodePage.h"
#include "ZeltError.h"
#include "ZeltFormats.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

// A file or a link already has the name; a folder or a device there is not a log to keep.
bool takenByAFile(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
           (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
}

} // namespace

QString TRunLog::Line(const QDateTime& at, const QString& message) {
    return u'[' + FormatDateTime(QStringLiteral("hh:nn:ss"), at) + QStringLiteral("] ") + message;
}

QString TRunLog::FileName(const QString& dir, const QDateTime& openDate) {
    QString base = dir;
    if (!base.endsWith(u'/'))
        base += u'/';
    return base + QStringLiteral("TrackGPS_") + FormatDateTime(QStringLiteral("yyyymmdd"), openDate) + u'_' +
           FormatDateTime(QStringLiteral("hh:nn:ss"), openDate).replace(u':', u'_') + QStringLiteral(".log");
}

bool TRunLog::Add(const QString& line) {
    if (!FLines)
        return false;
    FLines->append(line);
    return true;
}

const QStringList& TRunLog::Lines() const {
    static const QStringList none;
    return FLines ? *FLines : none;
}

QString TRunLog::Numbered(const QString& path, int n) {
    if (n <= 1)
        return path;
    const qsizetype dot = path.endsWith(QStringLiteral(".log")) ? path.size() - 4 : path.size();
    return path.left(dot) + u'_' + QString::number(n) + path.mid(dot);
}

QString TRunLog::WriteAndRelease(const QString& firstPath) {
    if (!FLines)
        return {};
    QString text;
    for (const QString& l : *FLines)
        text += l + QStringLiteral("\r\n");
    FLines.reset();

    // Created, never opened over an existing file, so that two runs that share a name keep both
    // logs. Anything but a taken name (a folder of that name, a folder that cannot be written)
    // fails as it always has.
    QString path = firstPath;
    QFile f(path);
    for (int n = 2; !f.open(QIODevice::WriteOnly | QIODevice::NewOnly); ++n) {
        if (n > 10000 || !takenByAFile(path)) {
            f.setFileName(path);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                break;
            throw EZeltError(QStringLiteral("Cannot create file \"%1\". %2")
                                 .arg(QDir::toNativeSeparators(path), f.errorString()));
        }
        path = Numbered(firstPath, n);
        f.setFileName(path);
    }
    const QByteArray bytes = ZeltCodePage::encode(text);
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        const QString why = f.errorString();
        f.close();
        throw EZeltError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(path), why));
    }
    f.close();
    if (f.error() != QFileDevice::NoError)
        throw EZeltError(QStringLiteral("Cannot write file \"%1\". %2")
                             .arg(QDir::toNativeSeparators(path), f.errorString()));
    return path;
}
