/*
 * Implements three SQL functions for a connection: TO_DATE passes its text to ZeltOracleToDate;
 * zelt_keep is an aggregate that tracks the keys of the best-ranked rows and the minimum or
 * maximum of x among them; zelt_nextval adds one to a sequence table's single LAST_NUMBER row and
 * records the value in a ledger given as user data. Errors from all three become SQLite function
 * errors, so the calling statement fails with that text. ZeltRegisterSQLiteFunctions must run on a
 * connection before its statements use them, and the ledger must stay valid as long as that
 * connection.
 */
#include "ZeltSQLiteFunctions.h"

#include "ZeltError.h"
#include "ZeltSQLiteDialect.h"

#include <QDate>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// --- TO_DATE ----------------------------------------------------------------------------------

QString ValueText(sqlite3_value* v) {
    // The text is fetched before the byte count, so the count is the length of this UTF-8 form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(text, sqlite3_value_bytes(v));
}

void ToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // TO_DATE takes any number of arguments, so a call with only one argument reaches here and is
    // refused.
    if (argc < 2) {
        sqlite3_result_error(ctx, "Not supported by the embedded engine: TO_DATE without a format", -1);
        return;
    }
    // A NULL text or format gives NULL, as in Oracle.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        const QByteArray date =
            ZeltOracleToDate(ValueText(argv[0]), ValueText(argv[1]), QDate::currentDate()).toUtf8();
        sqlite3_result_text(ctx, date.constData(), int(date.size()), SQLITE_TRANSIENT);
    } catch (const EZeltError& e) {
        // Any EZeltError becomes this statement's error with its text; other exceptions are not
        // caught here.
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// --- zelt_keep(kind, x, key1, flags1, key2, flags2, ...) ---------------------------------------
// The rows that come first in the keys' order (ties included, as DENSE_RANK ranks them) give the
// minimum (kind 0) or maximum (kind 1) of x. The order is SQLite's: numbers by value, then text by
// bytes, then blobs; NULL placed by the key's flag. An empty text is NULL, as in Oracle.

bool IsNull(sqlite3_value* v) {
    const int type = sqlite3_value_type(v);
    // A text of zero bytes counts as NULL, so '' takes the NULL place in any ordering.
    return type == SQLITE_NULL || (type == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

// An owned copy of a value, because the arguments given to a step are valid only during that call.
struct Value {
    int Type = SQLITE_NULL;
    sqlite3_int64 Int = 0;
    double Real = 0;
    std::string Bytes;

    void Assign(sqlite3_value* v) {
        Type = IsNull(v) ? SQLITE_NULL : sqlite3_value_type(v);
        switch (Type) {
        case SQLITE_INTEGER:
            Int = sqlite3_value_int64(v);
            break;
        case SQLITE_FLOAT:
            Real = sqlite3_value_double(v);
            break;
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            Bytes.assign(p, size_t(sqlite3_value_bytes(v)));
            break;
        }
        case SQLITE_BLOB: {
            const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
            const int n = sqlite3_value_bytes(v);
            // A blob of zero length can return a null pointer, hence the empty literal.
            Bytes.assign(p ? p : "", size_t(n));
            break;
        }
        default:
            break;
        }
    }

    void Result(sqlite3_context* ctx) const {
        switch (Type) {
        case SQLITE_INTEGER:
            sqlite3_result_int64(ctx, Int);
            break;
        case SQLITE_FLOAT:
            sqlite3_result_double(ctx, Real);
            break;
        case SQLITE_TEXT:
            sqlite3_result_text(ctx, Bytes.data(), int(Bytes.size()), SQLITE_TRANSIENT);
            break;
        case SQLITE_BLOB:
            sqlite3_result_blob(ctx, Bytes.data(), int(Bytes.size()), SQLITE_TRANSIENT);
            break;
        default:
            sqlite3_result_null(ctx);
        }
    }
};

// Integers and reals share one class, so 2 and 2.0 compare equal; NULL gets 0, though callers
// filter NULLs out before comparing.
int ClassRank(int type) {
    switch (type) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return 1;
    case SQLITE_TEXT:
        return 2;
    case SQLITE_BLOB:
        return 3;
    default:
        return 0;
    }
}

// Non-null values: <0, 0, >0.
int CompareValues(sqlite3_value* a, const Value& b) {
    // Two integers compare exactly as int64, a mixed pair compares as doubles (3 against 2.5 gives
    // 1), and texts or blobs compare by bytes with the shorter prefix first ("ab" comes before
    // "abc").
    const int ta = sqlite3_value_type(a);
    const int ra = ClassRank(ta), rb = ClassRank(b.Type);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 1) {
        if (ta == SQLITE_INTEGER && b.Type == SQLITE_INTEGER) {
            const sqlite3_int64 x = sqlite3_value_int64(a);
            return x < b.Int ? -1 : (x > b.Int ? 1 : 0);
        }
        const double x = sqlite3_value_double(a);
        const double y = b.Type == SQLITE_INTEGER ? double(b.Int) : b.Real;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const void* p =
        ta == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(a)) : sqlite3_value_blob(a);
    const size_t n = size_t(sqlite3_value_bytes(a));
    const size_t m = b.Bytes.size();
    const int c = std::memcmp(p ? p : "", b.Bytes.data(), n < m ? n : m);
    if (c != 0)
        return c;
    return n < m ? -1 : (n > m ? 1 : 0);
}

// Position of a row's key against the best key so far, in the key's order.
int CompareKey(sqlite3_value* a, const Value& b, int flags) {
    // With flags 0 (ascending, NULLs last), a NULL row key gives 1 and so ranks after any value;
    // with ZeltKeepNullsFirst it gives -1. Two NULLs tie.
    const bool an = IsNull(a), bn = b.Type == SQLITE_NULL;
    if (an || bn) {
        if (an && bn)
            return 0;
        const bool nullsFirst = flags & ZeltKeepNullsFirst;
        return an == nullsFirst ? -1 : 1;
    }
    const int c = CompareValues(a, b);
    // Descending flips only the value order; where a NULL goes was already settled by its own
    // flag.
    return (flags & ZeltKeepDescending) ? -c : c;
}

// It is created on the heap because SQLite's aggregate context is zeroed raw memory that can hold
// a pointer but not a constructed std::vector.
struct KeepState {
    bool Started = false;
    std::vector<Value> Best;
    Value Agg; // SQLITE_NULL until a non-null x among the best rows
};

void KeepStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // A call needs kind, x, and at least one pair of key and flags, so argc is even and at least
    // 4.
    if (argc < 4 || argc % 2 != 0) {
        sqlite3_result_error(ctx, "zelt_keep: wrong number of arguments", -1);
        return;
    }
    auto** slot = static_cast<KeepState**>(sqlite3_aggregate_context(ctx, sizeof(KeepState*)));
    if (!slot) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (!*slot)
        *slot = new KeepState;
    KeepState& s = **slot;
    const bool isMax = sqlite3_value_int(argv[0]) != 0;
    sqlite3_value* x = argv[1];
    const int keys = (argc - 2) / 2;

    // Keys compare in turn and the first one that is not a tie decides: with the best y at 5
    // ascending, y=3 gives -1 (a new best), y=5 a tie, and y=7 is skipped.
    int order = -1; // a first row is best by definition
    if (s.Started) {
        order = 0;
        for (int k = 0; k < keys && order == 0; ++k)
            order = CompareKey(argv[2 + 2 * k], s.Best[size_t(k)], sqlite3_value_int(argv[3 + 2 * k]));
    }
    if (order > 0)
        return;
    // A new best drops the x values of the rows it outranks; a NULL x leaves Agg NULL until a tied
    // row brings a value.
    if (order < 0) {
        s.Started = true;
        s.Best.resize(size_t(keys));
        for (int k = 0; k < keys; ++k)
            s.Best[size_t(k)].Assign(argv[2 + 2 * k]);
        s.Agg.Assign(x);
        return;
    }
    // Among tied rows a NULL x is ignored, as MIN and MAX ignore it.
    if (IsNull(x))
        return;
    if (s.Agg.Type == SQLITE_NULL) {
        s.Agg.Assign(x);
        return;
    }
    const int c = CompareValues(x, s.Agg);
    if (isMax ? c > 0 : c < 0)
        s.Agg.Assign(x);
}

void KeepFinal(sqlite3_context* ctx) {
    // A size of 0 returns NULL when no step ran, as in an empty group, so the result is NULL;
    // otherwise the state is freed here.
    auto** slot = static_cast<KeepState**>(sqlite3_aggregate_context(ctx, 0));
    if (!slot || !*slot) {
        sqlite3_result_null(ctx);
        return;
    }
    (*slot)->Agg.Result(ctx);
    delete *slot;
    *slot = nullptr;
}

// --- zelt_nextval(schema or NULL, sequence) ----------------------------------------------------

std::string QuoteName(const char* name) {
    // Any double quote inside the name is doubled.
    std::string quoted = "\"";
    for (const char* p = name; *p; ++p) {
        quoted += *p;
        if (*p == '"')
            quoted += '"';
    }
    return quoted + '"';
}

void NextVal(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc != 2 || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_error(ctx, "zelt_nextval: wrong arguments", -1);
        return;
    }
    // For an SQL NULL schema sqlite3_value_text returns a null pointer, so the name has no schema
    // prefix.
    const auto* schema = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto* sequence = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const std::string name = (schema ? QuoteName(schema) + "." : std::string()) + QuoteName(sequence);
    const std::string shown = (schema ? std::string(schema) + "." : std::string()) + sequence;
    // The update runs on the calling connection, inside its transaction, so a rollback undoes it;
    // the ledger exists for that case.
    const std::string sql = "UPDATE " + name + " SET LAST_NUMBER = LAST_NUMBER + 1 RETURNING LAST_NUMBER";

    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        const std::string error = sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
        sqlite3_result_error(ctx, ("sequence " + shown + ": " + error).c_str(), -1);
        return;
    }
    int rc = sqlite3_step(stmt);
    // SQLITE_DONE on the first step means no row was updated.
    if (rc != SQLITE_ROW) {
        const std::string error =
            rc == SQLITE_DONE ? "sequence " + shown + " has no row (it needs one row with LAST_NUMBER)"
                              : "sequence " + shown + ": " + sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
        sqlite3_result_error(ctx, error.c_str(), -1);
        return;
    }
    const sqlite3_int64 value = sqlite3_column_int64(stmt, 0);
    // A second row from RETURNING means the table had more than one row, which is refused.
    rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        sqlite3_result_error(ctx, ("sequence " + shown + " has more than one row").c_str(), -1);
        return;
    }
    // The ledger keeps the highest value per schema and sequence, with names compared
    // case-sensitively; with no user data nothing is recorded.
    if (auto* ledger = static_cast<TZeltSequenceLedger*>(sqlite3_user_data(ctx))) {
        const QString schemaName = schema ? QString::fromUtf8(schema) : QString();
        const QString sequenceName = QString::fromUtf8(sequence);
        auto it = std::find_if(ledger->begin(), ledger->end(), [&](const TZeltSequenceTaken& t) {
            return t.Schema == schemaName && t.Sequence == sequenceName;
        });
        if (it == ledger->end())
            ledger->push_back({schemaName, sequenceName, value});
        else if (it->Value < value)
            it->Value = value;
    }
    sqlite3_result_int64(ctx, value);
}

} // namespace

// Registration stops at the first failure and returns its code; only zelt_keep is marked
// deterministic, since TO_DATE reads today's date and zelt_nextval changes data.
int ZeltRegisterSQLiteFunctions(sqlite3* db, TZeltSequenceLedger* ledger) {
    int rc = sqlite3_create_function_v2(db, "TO_DATE", -1, SQLITE_UTF8, nullptr, ToDate, nullptr, nullptr,
                                        nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "zelt_keep", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        nullptr, KeepStep, KeepFinal, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "zelt_nextval", 2, SQLITE_UTF8, ledger, NextVal, nullptr, nullptr,
                                        nullptr);
    return rc;
}
