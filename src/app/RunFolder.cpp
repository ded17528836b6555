#include "RunFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RunFolder {

QString Choose(const QProcessEnvironment& env, const QString& systemFolder) {
    const QString own = env.value(QStringLiteral("ODOLINK_RUN_DIR"));
    if (!own.isEmpty())
        return QDir::cleanPath(own);
    if (QFileInfo(systemFolder).isDir())
        return systemFolder;
    const QString runtime = env.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty())
        return QDir::cleanPath(runtime);
    return QDir::tempPath();
}

QString Problem(const QString& folder) {
    const QByteArray name = QFile::encodeName(folder);
    // The effective ids, as the files will be made; a read-only mount fails here too.
    if (faccessat(AT_FDCWD, name.constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return {};
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString Key(const QString& first, const QString& second) {
    const QByteArray digest =
        QCryptographicHash::hash((first + u'\n' + second).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(16));
}

QString DatabaseIdentity(const QString& driverId, const QString& database, const QString& baseDir) {
    if (driverId.compare(u"SQLite", Qt::CaseInsensitive) != 0)
        return database;
    const QString path =
        QFileInfo(database).isRelative() ? QDir(baseDir).absoluteFilePath(database) : database;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

QString LockFile(const QString& folder, const QString& databaseIdentity, const QString& company) {
    return QDir(folder).filePath(
        QStringLiteral("odolink-%1.lock").arg(Key(databaseIdentity, company.toUpper())));
}

QString StampFile(const QString& folder, const QString& serviceUrl, const QString& user) {
    return QDir(folder).filePath(QStringLiteral("odolink-%1.last").arg(Key(serviceUrl, user)));
}

int OpenShared(const QString& path, int access, QString* error) {
    const QByteArray name = QFile::encodeName(path);
    // Another run may create or remove it between the two opens: a few turns settle it.
    for (int turn = 0; turn < 5; ++turn) {
        int fd = ::open(name.constData(), access | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0)
            return fd;
        if (errno != ENOENT)
            break;
        // O_EXCL: never O_CREAT over a file another user made (protected_regular refuses that even
        // to root in a sticky folder). The umask narrows the mode, so it is set again.
        fd = ::open(name.constData(), access | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0660);
        if (fd >= 0) {
            if (::fchmod(fd, 0660) != 0) {
                *error = QString::fromLocal8Bit(std::strerror(errno));
                ::close(fd);
                return -1;
            }
            return fd;
        }
        if (errno != EEXIST)
            break;
    }
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return -1;
}

} // namespace RunFolder
