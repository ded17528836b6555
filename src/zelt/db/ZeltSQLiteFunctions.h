#pragma once

#include <QString>

#include <vector>

struct sqlite3;

// A sequence value that NEXTVAL handed out and that the session has not yet made durable: Oracle
// never takes such a value back, so the engine writes it again after a rollback.
struct TZeltSequenceTaken {
    QString Schema; // empty: the sequence as SQLite finds it unqualified
    QString Sequence;
    qint64 Value = 0;
};
using TZeltSequenceLedger = std::vector<TZeltSequenceTaken>;

// Installs the engine's functions on a SQLite connection: TO_DATE, the aggregate zelt_keep behind
// MIN|MAX ... KEEP (DENSE_RANK ...), and zelt_nextval behind SEQ.NEXTVAL, which notes the highest
// value per sequence in ledger (owned by the caller, alive as long as the connection). Returns a
// SQLite result code.
int ZeltRegisterSQLiteFunctions(sqlite3* db, TZeltSequenceLedger* ledger);
