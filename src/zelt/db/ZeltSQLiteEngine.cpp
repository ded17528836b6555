/*
 * Opens an in-memory SQLite connection through Qt's QSQLITE driver and attaches every NAME.sqlite
 * file of one folder as schema NAME. It then installs the engine's SQL functions on the raw handle
 * and adds a DUAL view. Every statement goes through Run, which rewrites it with
 * ZeltSQLiteRewrite, classifies it with ZeltStatementKind to open or commit a transaction the way
 * Oracle does, and then executes it. FTaken is the ledger that zelt_nextval fills; RollBack,
 * failed statements and Disconnect write those values back with KeepSequencesTaken so taken
 * numbers are not handed out again, and Settled empties the ledger once no transaction is open.
 * Connect must succeed before Execute or Query, and Disconnect does nothing when not connected.
 */
#include "ZeltSQLiteEngine.h"

#include "ZeltDBError.h"
#include "ZeltSQLiteDialect.h"
#include "ZeltSQLiteFunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

#include <atomic>

namespace {

// Each call yields a new name ("zelt-sqlite-1", then "zelt-sqlite-2", and so on), so engines never
// share a Qt named connection; the atomic keeps the count consistent across threads.
QString NewConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("zelt-sqlite-%1").arg(++counter);
}

// "file:" URI that opens an existing file for writing and never creates one.
QString ExistingFileUri(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw");
}

} // namespace

// For example, "db" with the executable in /opt/app/bin gives "/opt/app/bin/db", and "/srv/../x"
// gives "/x".
QString ZeltSQLiteFolder(const QString& database) {
    if (QDir::isAbsolutePath(database))
        return QDir::cleanPath(database);
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(database));
}

TZeltSQLiteEngine::TZeltSQLiteEngine() = default;

TZeltSQLiteEngine::~TZeltSQLiteEngine() {
    Disconnect();
}

void TZeltSQLiteEngine::Connect(const QStringList& params) {
    // Disconnecting first makes a second Connect replace the old session, so its open work is
    // rolled back.
    Disconnect();
    const QString database = ZeltParamValue(params, QStringLiteral("DataBase"));
    if (database.trimmed().isEmpty())
        throw EZeltDBError(QStringLiteral("unable to open database: DataBase is empty (it names the folder "
                                          "that holds the schema files NAME.sqlite)"));
    const QString folder = ZeltSQLiteFolder(database);
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir())
        throw EZeltDBError(
            QStringLiteral("unable to open database: folder \"%1\" does not exist").arg(folder));

    QStringList files;
    QStringList schemas;
    // Sorting by name makes the attach order, and so Schemas(), the same on every run.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // Only a file whose suffix is .sqlite, in any letter case, and whose base name is not
        // empty counts; completeBaseName keeps inner dots, so "A.B.sqlite" becomes schema "A.B".
        if (entry.suffix().compare(u"sqlite", Qt::CaseInsensitive) != 0 || entry.completeBaseName().isEmpty())
            continue;
        const QString schema = entry.completeBaseName();
        // SQLite treats schema names without regard to letter case, so HR.sqlite and hr.sqlite
        // would clash; this is checked before anything is opened.
        for (const QString& known : schemas)
            if (known.compare(schema, Qt::CaseInsensitive) == 0)
                throw EZeltDBError(QStringLiteral("unable to open database: schema %1 is in two files of "
                                                  "folder \"%2\" (names differ only in letter case)")
                                       .arg(schema, folder));
        schemas.append(schema);
        files.append(entry.absoluteFilePath());
    }
    if (schemas.isEmpty())
        throw EZeltDBError(
            QStringLiteral("unable to open database: folder \"%1\" holds no schema (no NAME.sqlite file)")
                .arg(folder));

    const QString name = NewConnectionName();
    QString failure;
    {
        // db lives only inside this block, so no copy of it is alive when removeDatabase runs
        // below; on success FDatabase holds its own copy.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        if (!db.isValid()) {
            failure = QStringLiteral("unable to open database: the Qt SQLite driver (libqt6sql6-sqlite) is "
                                     "not installed");
        } else {
            // The main database is empty and in memory, and only the attached files hold data, so
            // connecting writes no new file.
            db.setDatabaseName(QStringLiteral(":memory:"));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
            if (!db.open())
                failure = ZeltDBErrorText(db.lastError());
        }
        sqlite3* handle = nullptr;
        if (failure.isEmpty()) {
            // The driver returns its handle as a QVariant of type "sqlite3*"; the type name is
            // checked before the pointer is read, so any other type counts as a failure.
            const QVariant v = db.driver()->handle();
            if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
                handle = *static_cast<sqlite3* const*>(v.constData());
            // &FTaken becomes zelt_nextval's user data, so every value that function takes on this
            // connection lands in this engine's ledger.
            if (!handle || ZeltRegisterSQLiteFunctions(handle, &FTaken) != SQLITE_OK)
                failure = QStringLiteral("unable to open database: cannot install the engine's functions");
        }
        // The loop stops at the first failure, and the schema name is bound as the ATTACH alias,
        // so it needs no quoting there.
        for (qsizetype i = 0; failure.isEmpty() && i < schemas.size(); ++i) {
            QSqlQuery attach(db);
            attach.prepare(QStringLiteral("ATTACH DATABASE ? AS ?"));
            attach.addBindValue(ExistingFileUri(files[i]));
            attach.addBindValue(schemas[i]);
            // Reading sqlite_master makes SQLite read the attached file, so a file it cannot use
            // as a database fails now, with its path, and not on a later query.
            QSqlQuery probe(db);
            if (!attach.exec())
                failure = ZeltDBErrorText(attach.lastError()) + QStringLiteral(" (%1)").arg(files[i]);
            else if (!probe.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\".sqlite_master")
                                     .arg(QString(schemas[i]).replace(u'"', QStringLiteral("\"\"")))))
                failure = ZeltDBErrorText(probe.lastError()) + QStringLiteral(" (%1)").arg(files[i]);
        }
        if (failure.isEmpty()) {
            // Oracle's one-row table, for SELECT ... FROM DUAL.
            QSqlQuery dual(db);
            // A TEMP view lives in the connection's own temp schema, so no attached file is
            // changed.
            if (!dual.exec(QStringLiteral("CREATE TEMP VIEW DUAL AS SELECT 'X' AS DUMMY")))
                failure = ZeltDBErrorText(dual.lastError());
        }
        // The members are set only when every step worked, so after a failed Connect the engine
        // stays disconnected.
        if (failure.isEmpty()) {
            FDatabase = db;
            FHandle = handle;
            FConnectionName = name;
            FSchemas = schemas;
        } else {
            db.close();
        }
    }
    // This runs after db has left its scope, so Qt's connection has no user left when it is
    // removed.
    if (!failure.isEmpty()) {
        QSqlDatabase::removeDatabase(name);
        throw EZeltDBError(failure);
    }
}

void TZeltSQLiteEngine::Disconnect() {
    if (FConnectionName.isEmpty())
        return;
    try {
        // An open transaction is rolled back while its sequence values are kept; with no
        // transaction open, any values still in the ledger are written back directly.
        if (InTransaction())
            RollBack();
        else if (!FTaken.empty())
            KeepSequencesTaken();
    } catch (const EZeltDBError&) {
        // Closing the session rolls back whatever happens; nothing is left to tell.
    }
    FTaken.clear();
    FDatabase.close();
    // Assigning an empty object drops this copy of the connection, so removeDatabase finds no
    // handle still in use.
    FDatabase = QSqlDatabase();
    FHandle = nullptr;
    QSqlDatabase::removeDatabase(FConnectionName);
    FConnectionName.clear();
    FSchemas.clear();
}

bool TZeltSQLiteEngine::Connected() const {
    return FDatabase.isOpen();
}

bool TZeltSQLiteEngine::InTransaction() const {
    // The handle dies with the driver's connection, which may have been closed under us.
    return FHandle && FDatabase.isOpen() && sqlite3_get_autocommit(FHandle) == 0;
}

namespace {

// The savepoint that opens every transaction of the engine: rolling back to it undoes the work but
// keeps the transaction, and its locks, for writing the taken sequence values back.
constexpr const char* kTransactionStart = "SAVEPOINT zelt_transaction";
constexpr const char* kTransactionUndo = "ROLLBACK TO zelt_transaction";

// For example, my"seq becomes "my""seq".
QString QuotedName(QString name) {
    return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

void TZeltSQLiteEngine::Plain(const char* statement) {
    QSqlQuery q(FDatabase);
    if (!q.exec(QString::fromLatin1(statement)))
        throw EZeltDBError(ZeltDBErrorText(q.lastError()));
}

// The condition LAST_NUMBER < ? never lowers a sequence: if 42 was taken and a rollback left 40,
// it becomes 42, but 45 stays 45. It stops at the first failure, leaving later entries unwritten,
// and it never clears the ledger.
QString TZeltSQLiteEngine::KeepSequencesTaken() {
    for (const TZeltSequenceTaken& taken : FTaken) {
        const QString name = (taken.Schema.isEmpty() ? QString() : QuotedName(taken.Schema) + u'.') +
                             QuotedName(taken.Sequence);
        QSqlQuery q(FDatabase);
        q.prepare(QStringLiteral("UPDATE %1 SET LAST_NUMBER = ? WHERE LAST_NUMBER < ?").arg(name));
        q.addBindValue(taken.Value);
        q.addBindValue(taken.Value);
        if (!q.exec())
            return QStringLiteral("sequence %1%2: %3")
                .arg(taken.Schema.isEmpty() ? QString() : taken.Schema + u'.', taken.Sequence,
                     ZeltDBErrorText(q.lastError()));
    }
    return {};
}

// Without taken values a plain ROLLBACK is enough. With them, ROLLBACK TO undoes the work but
// keeps the transaction and its locks, the values are written back inside it, and COMMIT makes
// them durable; if writing back fails, everything is rolled back, the error is raised and the
// ledger is kept.
void TZeltSQLiteEngine::RollBack() {
    if (FTaken.empty()) {
        Plain("ROLLBACK");
        return;
    }
    QSqlQuery undo(FDatabase);
    // This fails when the engine's savepoint does not exist.
    if (!undo.exec(QString::fromLatin1(kTransactionUndo))) {
        // Not a transaction of ours (BEGIN sent by hand): the values go back after it.
        Plain("ROLLBACK");
        // After the full ROLLBACK these updates run in autocommit, each one durable at once.
        const QString failure = KeepSequencesTaken();
        if (!failure.isEmpty())
            throw EZeltDBError(failure);
        FTaken.clear();
        return;
    }
    const QString failure = KeepSequencesTaken();
    if (!failure.isEmpty()) {
        Plain("ROLLBACK");
        throw EZeltDBError(failure);
    }
    Plain("COMMIT");
    FTaken.clear();
}

// Outside a transaction every change, including the sequence updates, is already committed, so
// nothing can undo the taken values; inside one, a later rollback still could, so they are kept.
void TZeltSQLiteEngine::Settled() {
    if (!InTransaction())
        FTaken.clear();
}

void TZeltSQLiteEngine::Run(QSqlQuery& query, const QString& sql) {
    if (!Connected())
        throw EZeltDBError(QStringLiteral("not connected"));
    // Rewriting comes before any transaction step, so a form the rewrite refuses leaves the
    // transaction state untouched; the probe lets the rewrite ask this connection about indexes.
    const QString rewritten = ZeltSQLiteRewrite(
        sql, [this](const QString& schema, const QString& table, const QStringList& columns) {
            return HasIndex(schema, table, columns);
        });
    // The kind is read from the text as given, not from the rewritten text.
    switch (ZeltStatementKind(sql)) {
    case TZeltStatementKind::Commit:
        if (!InTransaction())
            return; // Oracle ends an empty transaction without complaint
        // The COMMIT text itself is run below; in SQLite it also releases the engine's savepoint.
        break;
    case TZeltStatementKind::Rollback:
        if (InTransaction())
            RollBack();
        // The ROLLBACK text is never run; RollBack handles it so the sequence values survive.
        return;
    case TZeltStatementKind::Change:
        // Opening with the named savepoint, not BEGIN, is what lets RollBack undo to it.
        if (!InTransaction())
            Plain(kTransactionStart);
        break;
    case TZeltStatementKind::Definition:
        // The definition then runs in autocommit, as it does in Oracle.
        if (InTransaction())
            Plain("COMMIT");
        break;
    case TZeltStatementKind::Query:
    case TZeltStatementKind::Other:
        break;
    }
    // Forward-only lets the driver step through rows without caching them.
    query.setForwardOnly(true);
    if (!query.exec(rewritten)) {
        const QString error = ZeltDBErrorText(query.lastError());
        // A failed statement gives back what it changed, but not the sequence values it took.
        if (!FTaken.empty()) {
            // Finishing releases the failed statement before the write-back runs on the same
            // connection; the values then stay in the ledger if a transaction is still open.
            query.finish();
            KeepSequencesTaken();
            Settled();
        }
        throw EZeltDBError(error);
    }
}

bool TZeltSQLiteEngine::HasIndex(const QString& schema, const QString& table,
                                 const QStringList& columns) const {
    auto quote = [](QString name) { return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"'; };
    const QString prefix = schema.isEmpty() ? QString() : quote(schema) + u'.';
    QSqlQuery list(FDatabase);
    if (!list.exec(QStringLiteral("PRAGMA %1index_list(%2)").arg(prefix, quote(table))))
        return false;
    QStringList indexes;
    while (list.next())
        if (list.value(QStringLiteral("partial")).toInt() == 0)
            indexes << list.value(QStringLiteral("name")).toString();
    for (const QString& index : indexes) {
        QSqlQuery info(FDatabase);
        if (!info.exec(QStringLiteral("PRAGMA %1index_xinfo(%2)").arg(prefix, quote(index))))
            continue;
        qsizetype matched = 0;
        while (matched < columns.size() && info.next()) {
            if (info.value(QStringLiteral("key")).toInt() == 0 ||
                info.value(QStringLiteral("name"))
                        .toString()
                        .compare(columns[matched], Qt::CaseInsensitive) != 0 ||
                info.value(QStringLiteral("coll")).toString().compare(u"BINARY", Qt::CaseInsensitive) != 0)
                break;
            ++matched;
        }
        if (matched == columns.size())
            return true;
    }
    return false;
}

void TZeltSQLiteEngine::Execute(const QString& command) {
    {
        // The query is destroyed before Settled, so its statement is finished by then.
        QSqlQuery query(FDatabase);
        Run(query, command);
    }
    Settled();
}

TZeltDBResult TZeltSQLiteEngine::Query(const QString& sql) {
    TZeltDBResult result;
    {
        QSqlQuery query(FDatabase);
        Run(query, sql);
        // Run returns without executing for COMMIT with no transaction open and for ROLLBACK,
        // leaving the query inactive, so the result is empty.
        if (!query.isActive())
            return {};
        result = ZeltFetchAll(query);
        // An error can come up while rows are stepped, after exec succeeded; the taken values are
        // then written back just as in Run.
        if (query.lastError().isValid()) {
            const QString error = ZeltDBErrorText(query.lastError());
            query.finish();
            if (!FTaken.empty()) {
                KeepSequencesTaken();
                Settled();
            }
            throw EZeltDBError(error);
        }
    }
    Settled();
    // No Oracle value is an empty text: the driver hands such a column over as NULL.
    for (QVariantList& row : result.Rows)
        for (QVariant& value : row)
            if (value.typeId() == QMetaType::QString && !value.isNull() && value.toString().isEmpty())
                value = QVariant(QMetaType::fromType<QString>());
    return result;
}

TZeltDBResult TZeltSQLiteEngine::CallProc(const QString& name, QList<TZeltDBParam>&) {
    // Every call raises this error and leaves params untouched.
    throw EZeltDBError(
        QStringLiteral("Not supported by the embedded engine: stored procedures (%1)").arg(name));
}
