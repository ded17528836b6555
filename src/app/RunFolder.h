#pragma once

#include <QProcessEnvironment>
#include <QString>

// The folder that holds the company locks and the service accounts' call stamps, shared by every
// run on the host, and the names of the files in it.
namespace RunFolder {

// ODOLINK_RUN_DIR when set, else `systemFolder` when it exists, else XDG_RUNTIME_DIR when set, else
// the temporary folder.
QString Choose(const QProcessEnvironment& env, const QString& systemFolder = QStringLiteral("/run/odolink"));

// Empty when this process can create and write files in `folder`, else why not.
QString Problem(const QString& folder);

// The first 16 hex digits of the SHA-256 of "<first>\n<second>".
QString Key(const QString& first, const QString& second);

// The database as a run opens it: the embedded engine's folder by its canonical path (relative names
// from `baseDir`), an Oracle name as written.
QString DatabaseIdentity(const QString& driverId, const QString& database, const QString& baseDir);

// odolink-<key>.lock: one run per company at a time. Key: the database's identity and the company in
// upper case.
QString LockFile(const QString& folder, const QString& databaseIdentity, const QString& company);

// odolink-<key>.last: when the account's last service call began. Key: service address and user.
QString StampFile(const QString& folder, const QString& serviceUrl, const QString& user);

// Opens a file of the folder that root and the service's group share: an existing one as it is, a
// missing one created (never over another's) with mode 0660 whatever the umask. A descriptor, or -1
// with `error` set. `access` is O_RDONLY or O_RDWR.
int OpenShared(const QString& path, int access, QString* error);

} // namespace RunFolder
