/*
 * Rewrites SQL written in Oracle's dialect into text SQLite accepts, sorts statements by their
 * first keyword, and reads TO_DATE texts. Tokenize turns the text into spans of offsets; Rewriter
 * pairs parentheses and CASE/END once, then runs its passes in a fixed order. Each pass records
 * replacements over the untouched source, and Emit splices them together at the end. Later passes
 * skip tokens that an earlier replacement already covers, so the order of the passes decides which
 * rewrite wins. Constructs that cannot be translated raise EZeltDBError, as do inputs that
 * ZeltOracleToDate rejects with Oracle's own messages.
 */
#include "ZeltSQLiteDialect.h"

#include "ZeltDBError.h"

#include <algorithm>
#include <vector>

namespace {

// Quoted is a double-quoted, backtick or bracketed identifier; String is only a single-quoted
// literal.
enum class TokKind { Word, Quoted, String, Number, Punct };

// Half-open span [Begin, End) of offsets into the tokenized text.
struct Token {
    TokKind Kind;
    qsizetype Begin;
    qsizetype End;
};

bool IsWordStart(QChar c) {
    return c.isLetter() || c == u'_';
}
// $ and # continue a word, so a name like A$B stays one token.
bool IsWordPart(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// Significant tokens of an SQL text. Line comments end at a lone CR too, as they do for the program's
// statements; SQLite ends them only at LF, so such a CR is turned into LF (crFixes).
std::vector<Token> Tokenize(const QString& s, std::vector<qsizetype>* crFixes) {
    std::vector<Token> tokens;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        // Blanks and comments produce no token; only their offsets are stepped over.
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            // The CR is not consumed here; the next round skips it as a blank. Only a CR not
            // followed by LF is recorded: in "-- x\rSELECT" offset 4 is recorded, and Emit turns
            // it into LF.
            while (i < n && s[i] != u'\n' && s[i] != u'\r')
                ++i;
            if (i < n && s[i] == u'\r' && (i + 1 >= n || s[i + 1] != u'\n') && crFixes)
                crFixes->push_back(i);
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            // An unterminated block comment swallows the rest of the text.
            const qsizetype close = s.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            // A doubled closing character is an escape ('it''s', "a""b"); brackets have none, so
            // the first ] ends them. An unterminated quote runs to the end of the text.
            const QChar closing = c == u'[' ? QChar(u']') : c;
            qsizetype j = i + 1;
            while (j < n) {
                if (s[j] == closing) {
                    if (closing != u']' && j + 1 < n && s[j + 1] == closing) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // The span includes the closing quote when there is one.
            const qsizetype end = j < n ? j + 1 : n;
            tokens.push_back({c == u'\'' ? TokKind::String : TokKind::Quoted, i, end});
            i = end;
        } else if (IsWordStart(c)) {
            qsizetype j = i + 1;
            while (j < n && IsWordPart(s[j]))
                ++j;
            tokens.push_back({TokKind::Word, i, j});
            i = j;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            qsizetype j = i + 1;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == u'.'))
                ++j;
            tokens.push_back({TokKind::Number, i, j});
            i = j;
        } else {
            // Every other character is a one-character token, so <> and >= arrive as two tokens
            // each.
            tokens.push_back({TokKind::Punct, i, i + 1});
            ++i;
        }
    }
    return tokens;
}

// All untranslatable constructs raise through here with the same prefix.
[[noreturn]] void Unsupported(const QString& what) {
    throw EZeltDBError(QStringLiteral("Not supported by the embedded engine: ") + what);
}

// Never edits S or T in place: each pass pushes Replacement ranges over the original offsets, and
// Emit applies them in one sweep.
class Rewriter {
public:
    // Tokenize fills CrFixes from T's initializer; this works only because CrFixes is declared
    // before T, so the members' order must stay. Match must be filled before any pass reads it.
    Rewriter(const QString& sql, const TZeltIndexProbe& hasIndex)
        : S(sql), HasIndex(hasIndex), T(Tokenize(sql, &CrFixes)) {
        MatchParens();
    }

    // Seekable blocks go first so that FindKeep and the later passes skip their tokens through
    // Covered. Every pass reads only the original tokens, so text inserted by one pass, such as
    // the '' inside NULLIF, is never rewritten by another.
    QString Run() {
        FindSeekableKeepBlocks();
        FindKeep();
        FindSequences();
        FindOuterJoinMarks();
        FindEmptyTexts();
        FindNullTests();
        return Emit();
    }

private:
    // Begin equal to End is a pure insertion at that offset.
    struct Replacement {
        qsizetype Begin;
        qsizetype End;
        QString Text;
        // Of two insertions at one place, the lower goes first (an enclosing call opens first).
        qsizetype Order = 0;
    };

    const QString& S;
    const TZeltIndexProbe& HasIndex;
    std::vector<qsizetype> CrFixes;
    std::vector<Token> T;
    // Filled for both ( and ); an unmatched parenthesis keeps -1.
    std::vector<qsizetype> Match;     // index of the matching parenthesis token, or -1
    std::vector<qsizetype> CaseMatch; // CASE <-> its END, or -1
    std::vector<Replacement> Repl;

    // View of the token's characters in the source, quotes included.
    QStringView Text(qsizetype t) const { return QStringView(S).mid(T[t].Begin, T[t].End - T[t].Begin); }
    // An index outside the tokens is false, so callers may probe t - 1 or t + 3 freely. String and
    // Quoted tokens never match, so 'KEEP' or "KEEP" is never taken for the keyword.
    bool Is(qsizetype t, QStringView word) const {
        return t >= 0 && t < qsizetype(T.size()) && Text(t).compare(word, Qt::CaseInsensitive) == 0 &&
               (T[t].Kind == TokKind::Word || T[t].Kind == TokKind::Punct);
    }
    // Keywords pass too; callers that must not accept them check separately.
    bool IsName(qsizetype t) const {
        return t >= 0 && t < qsizetype(T.size()) &&
               (T[t].Kind == TokKind::Word || T[t].Kind == TokKind::Quoted);
    }
    QString Source(qsizetype fromTok, qsizetype toTok) const { // tokens [fromTok, toTok], inclusive
        return S.mid(T[fromTok].Begin, T[toTok].End - T[fromTok].Begin);
    }
    // Strips the quotes and undoes doubled quotes: "a""b" gives a"b. Brackets only lose the
    // brackets.
    QString Name(qsizetype t) const {
        QString name = Text(t).toString();
        if (T[t].Kind == TokKind::Quoted && name.size() >= 2) {
            const QChar q = name[0];
            name = name.mid(1, name.size() - 2);
            if (q != u'[')
                name.replace(QString(2, q), QString(q));
        }
        return name;
    }
    // A token counts as covered only when it lies wholly inside a recorded range; zero-width
    // insertions never cover one.
    bool Covered(qsizetype t) const {
        for (const Replacement& r : Repl)
            if (T[t].Begin >= r.Begin && T[t].End <= r.End)
                return true;
        return false;
    }

    // Two stacks: one for parentheses, one for CASE words. A ) with nothing open is left
    // unmatched, as is a ( never closed.
    void MatchParens() {
        Match.assign(T.size(), -1);
        CaseMatch.assign(T.size(), -1);
        std::vector<qsizetype> open, cases;
        for (qsizetype t = 0; t < qsizetype(T.size()); ++t) {
            // CASE and END pair by their own stack, regardless of the parentheses around them.
            if (T[t].Kind == TokKind::Word) {
                // An END without a CASE (a trigger body's, END TRANSACTION) stays unmatched.
                if (Is(t, u"CASE")) {
                    cases.push_back(t);
                } else if (Is(t, u"END") && !cases.empty()) {
                    CaseMatch[t] = cases.back();
                    CaseMatch[cases.back()] = t;
                    cases.pop_back();
                }
                continue;
            }
            if (T[t].Kind != TokKind::Punct)
                continue;
            if (Text(t) == u"(") {
                open.push_back(t);
            } else if (Text(t) == u")" && !open.empty()) {
                Match[t] = open.back();
                Match[open.back()] = t;
                open.pop_back();
            }
        }
    }

    // --- KEEP by index seeks ---------------------------------------------------------------

    static QString Quote(const QString& name) {
        // Inner double quotes are doubled: a"b becomes "a""b".
        QString q = name;
        return u'"' + q.replace(u'"', QStringLiteral("\"\"")) + u'"';
    }

    // A plain column, optionally qualified by the table or its alias; returns the token after it.
    qsizetype ColumnRef(qsizetype p, qsizetype last, const QString& table, const QString& alias,
                        QString& column) const {
        // Returns -1 when no column starts here. A qualifier must equal the alias when there is
        // one, else the table name: with alias t, "t.x" yields column x and returns p + 3.
        if (p > last || !IsName(p))
            return -1;
        if (p + 2 <= last && Is(p + 1, u".") && IsName(p + 2)) {
            const QString qualifier = Name(p);
            if (qualifier.compare(alias.isEmpty() ? table : alias, Qt::CaseInsensitive) != 0)
                return -1;
            column = Name(p + 2);
            return p + 3;
        }
        // These words would otherwise pass as unquoted column names and make a clause look like a
        // column.
        if (T[p].Kind == TokKind::Word) {
            static const QStringList keywords = {"SELECT", "FROM", "WHERE", "GROUP",  "BY",
                                                 "AS",     "KEEP", "ORDER", "HAVING", "DISTINCT",
                                                 "ALL",    "NULL", "CASE"};
            if (keywords.contains(Text(p).toString().toUpper()))
                return -1;
        }
        column = Name(p);
        return p + 1;
    }

    // One select item of a seekable block.
    struct KeepItem {
        QString Output; // column name of the result
        QString Column; // x; empty for the group column
        bool Max = false;
    };

    // Every "( SELECT" and the statement itself are candidate blocks.
    void FindSeekableKeepBlocks() {
        // Without a probe no index can be checked, so KEEP is left to FindKeep's zelt_keep calls.
        if (!HasIndex || T.empty())
            return;
        // The whole statement is tried first; a subquery then counts only if it is not already
        // inside a replaced block.
        TrySeekableBlock(0, qsizetype(T.size()) - 1);
        for (qsizetype t = 0; t + 1 < qsizetype(T.size()); ++t)
            if (Is(t, u"(") && Is(t + 1, u"SELECT") && Match[t] > t + 1 && !Covered(t + 1))
                TrySeekableBlock(t + 1, Match[t] - 1);
    }

    // Accepts only SELECT items FROM [schema.]table [[AS] alias] GROUP BY column, with nothing
    // after the group column. Any other shape returns without a replacement, and the KEEP calls
    // inside it are left for FindKeep.
    void TrySeekableBlock(qsizetype first, qsizetype last) {
        if (!Is(first, u"SELECT"))
            return;
        qsizetype from = -1;
        std::vector<qsizetype> commas;
        // Parenthesized parts are jumped, so the commas inside calls do not split select items.
        for (qsizetype p = first + 1; p <= last; ++p) {
            if (Is(p, u"(") && Match[p] > p) {
                p = Match[p];
                continue;
            }
            if (Is(p, u",")) {
                commas.push_back(p);
            } else if (Is(p, u"FROM")) {
                from = p;
                break;
            }
        }
        if (from < 0)
            return;

        // FROM [schema .] table [[AS] alias] GROUP BY g
        qsizetype p = from + 1;
        if (p > last || !IsName(p))
            return;
        // With a dot the first name is the schema and the second the table.
        QString schema, table = Name(p);
        if (p + 2 <= last && Is(p + 1, u".") && IsName(p + 2)) {
            schema = table;
            table = Name(p + 2);
            p += 3;
        } else {
            ++p;
        }
        QString alias;
        if (Is(p, u"AS"))
            ++p;
        // A name right after the table is its alias, unless it is the GROUP of GROUP BY.
        if (p <= last && IsName(p) && !Is(p, u"GROUP")) {
            alias = Name(p);
            ++p;
        }
        if (!Is(p, u"GROUP") || !Is(p + 1, u"BY"))
            return;
        QString group;
        // The group column must end exactly at the block's last token; GROUP BY a, b or a trailing
        // HAVING fails here.
        if (ColumnRef(p + 2, last, table, alias, group) != last + 1)
            return;

        // Items: the group column, or MIN|MAX(x) KEEP (DENSE_RANK FIRST|LAST ORDER BY y ...) name.
        std::vector<KeepItem> items;
        QString orderColumn;
        int orderFlags = -1;
        qsizetype itemFirst = first + 1;
        // FROM closes the last item the way the commas close the others.
        commas.push_back(from);
        for (const qsizetype end : commas) {
            const qsizetype itemLast = end - 1;
            if (itemLast < itemFirst)
                return;
            KeepItem item;
            qsizetype q = itemFirst;
            // A KEEP item starts with MIN( or MAX(; any other item must be the group column
            // itself.
            const bool keep = (Is(q, u"MIN") || Is(q, u"MAX")) && Is(q + 1, u"(");
            if (keep) {
                item.Max = Is(q, u"MAX");
                const qsizetype close = Match[q + 1];
                // The aggregate's argument must be one column of this table filling its
                // parentheses.
                if (ColumnRef(q + 2, last, table, alias, item.Column) != close)
                    return;
                q = close + 1;
                if (!Is(q, u"KEEP") || !Is(q + 1, u"(") || !Is(q + 2, u"DENSE_RANK"))
                    return;
                const qsizetype keepClose = Match[q + 1];
                const bool lastRank = Is(q + 3, u"LAST");
                if (!(lastRank || Is(q + 3, u"FIRST")) || !Is(q + 4, u"ORDER") || !Is(q + 5, u"BY"))
                    return;
                QString column;
                qsizetype r = ColumnRef(q + 6, keepClose - 1, table, alias, column);
                if (r < 0)
                    return;
                bool descending = false, nullsGiven = false, nullsFirst = false;
                if (Is(r, u"ASC") || Is(r, u"DESC")) {
                    descending = Is(r, u"DESC");
                    ++r;
                }
                if (Is(r, u"NULLS") && (Is(r + 1, u"FIRST") || Is(r + 1, u"LAST"))) {
                    nullsGiven = true;
                    nullsFirst = Is(r + 1, u"FIRST");
                    r += 2;
                }
                // Only a single ordering key can be answered by seeks on a two-column index.
                if (r != keepClose)
                    return; // more than one ordering key
                // With no NULLS clause, NULLs come last when ascending and first when descending.
                if (!nullsGiven)
                    nullsFirst = descending;
                // Taking the last rank is taking the first of the reversed order: DENSE_RANK LAST
                // ORDER BY y becomes descending with NULLs first.
                if (lastRank) {
                    descending = !descending;
                    nullsFirst = !nullsFirst;
                }
                const int flags =
                    (descending ? ZeltKeepDescending : 0) | (nullsFirst ? ZeltKeepNullsFirst : 0);
                // Every KEEP of the block must share one key and one direction, or the seeks
                // cannot serve them all.
                if (orderFlags >= 0 &&
                    (flags != orderFlags || column.compare(orderColumn, Qt::CaseInsensitive) != 0))
                    return;
                orderFlags = flags;
                orderColumn = column;
                q = keepClose + 1;
            } else {
                QString column;
                q = ColumnRef(q, itemLast, table, alias, column);
                if (q < 0 || column.compare(group, Qt::CaseInsensitive) != 0)
                    return;
                item.Output = column;
            }
            if (Is(q, u"AS"))
                ++q;
            if (q <= itemLast && IsName(q)) {
                item.Output = Name(q);
                ++q;
            }
            // A KEEP has no default name, while the group column falls back to its own name.
            if (q != itemLast + 1 || item.Output.isEmpty())
                return; // a KEEP needs its name
            items.push_back(item);
            itemFirst = end + 1;
        }
        // At least one KEEP is needed, and the probe must report an index on the group column
        // followed by the ordering column.
        if (orderFlags < 0 || !HasIndex(schema, table, {group, orderColumn}))
            return;

        // Per group: its best ordering value by seeks, then each value among the rows holding it. An
        // empty text is NULL, as everywhere in Oracle: it ranks with the NULLs and is no value.
        const QString tbl = schema.isEmpty() ? Quote(table) : Quote(schema) + u'.' + Quote(table);
        const QString g = Quote(group), y = Quote(orderColumn);
        // Where the NULLs rank first, the best value is looked for only in groups without NULL or ''.
        const bool nullsFirst = orderFlags & ZeltKeepNullsFirst;
        // Correlates on IS rather than =, so the NULL group finds its own rows. MIN serves
        // ascending order and MAX descending; where NULLs rank last, empty texts are left out as
        // NULLs would be.
        const QString bestNonNull =
            QStringLiteral("(SELECT %1(\"zelt_m\".%2) FROM %3 \"zelt_m\" WHERE \"zelt_m\".%4 IS "
                           "\"zelt_s\".\"g\"%5)")
                .arg((orderFlags & ZeltKeepDescending) ? "MAX" : "MIN", y, tbl, g,
                     nullsFirst ? QString()
                                : QStringLiteral(" AND \"zelt_m\".") + y + QStringLiteral(" <> ''"));
        // When NULLs rank first, a group holding a NULL or an empty key gets NULL as its best
        // value. bestNonNull then needs no <> '' filter, since any group holding '' has already
        // taken the NULL branch.
        const QString best =
            nullsFirst
                ? QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM %1 \"zelt_n\" WHERE \"zelt_n\".%2 IS "
                                 "\"zelt_s\".\"g\" AND \"zelt_n\".%3 IS NULL) OR EXISTS (SELECT 1 FROM %1 "
                                 "\"zelt_n\" WHERE \"zelt_n\".%2 IS \"zelt_s\".\"g\" AND \"zelt_n\".%3 = '') "
                                 "THEN NULL ELSE %4 END")
                      .arg(tbl, g, y, bestNonNull)
                : bestNonNull;
        QStringList outputs;
        for (const KeepItem& item : items) {
            if (item.Column.isEmpty()) {
                // The group item reads the distinct value from the derived table.
                outputs << QStringLiteral("\"zelt_d\".\"g\" AS ") + Quote(item.Output);
                continue;
            }
            // The ordering column itself: every kept row holds the best value (none when NULL ranks best).
            if (item.Column.compare(orderColumn, Qt::CaseInsensitive) == 0) {
                outputs << QStringLiteral("\"zelt_d\".\"y\" AS ") + Quote(item.Output);
                continue;
            }
            // x <> '' leaves out empty texts as the aggregate leaves out NULLs, and costs less than NULLIF.
            const QString value =
                QStringLiteral("SELECT %1(\"zelt_k\".%2) FROM %3 \"zelt_k\" WHERE \"zelt_k\".%4 IS "
                               "\"zelt_d\".\"g\" AND \"zelt_k\".%2 <> '' AND ")
                    .arg(item.Max ? "MAX" : "MIN", Quote(item.Column), tbl, g);
            // With a NULL best value the kept rows are those whose key is NULL or ''; otherwise
            // those whose key IS the best. For MAX(x) KEEP (DENSE_RANK FIRST ORDER BY y) that
            // reads the largest non-empty x among the rows whose y equals the group's minimum.
            outputs << QStringLiteral(
                           "CASE WHEN \"zelt_d\".\"y\" IS NULL THEN (%1(\"zelt_k\".%2 IS NULL OR "
                           "\"zelt_k\".%2 = '')) ELSE (%1\"zelt_k\".%2 IS \"zelt_d\".\"y\") END AS %3")
                           .arg(value, y, Quote(item.Output));
        }
        // MATERIALIZED keeps the best values from being computed again for every use.
        const QString block =
            QStringLiteral("WITH \"zelt_d\"(\"g\", \"y\") AS MATERIALIZED (SELECT \"zelt_s\".\"g\", %1 "
                           "FROM (SELECT DISTINCT %2 AS \"g\" FROM %3) \"zelt_s\") SELECT %4 FROM \"zelt_d\"")
                .arg(best, g, tbl, outputs.join(QStringLiteral(", ")));
        // The whole block, from SELECT to its last token, is replaced by the WITH statement.
        Repl.push_back({T[first].Begin, T[last].End, block});
    }

    // MIN|MAX ( x ) KEEP ( DENSE_RANK FIRST|LAST ORDER BY key, ... )
    void FindKeep() {
        for (qsizetype k = 0; k < qsizetype(T.size()); ++k) {
            // Only a bare word KEEP directly followed by ( starts a KEEP clause.
            if (!Is(k, u"KEEP") || T[k].Kind != TokKind::Word || !Is(k + 1, u"(") || Covered(k))
                continue;
            const qsizetype argClose = k - 1;
            // Match must be at least 1 so that a token before the argument's ( exists to be the
            // aggregate.
            if (!Is(argClose, u")") || Match[argClose] < 1)
                continue; // a column or alias named KEEP
            const qsizetype argOpen = Match[argClose];
            const qsizetype agg = argOpen - 1;
            if (T[agg].Kind != TokKind::Word)
                continue;
            const qsizetype keepOpen = k + 1;
            const qsizetype keepClose = Match[keepOpen];
            if (keepClose < 0)
                continue; // unbalanced: SQLite reports it
            const QString aggName = Text(agg).toString().toUpper();
            // A KEEP after any other aggregate raises instead of being passed on.
            if (aggName != u"MIN" && aggName != u"MAX")
                Unsupported(aggName + QStringLiteral("(...) KEEP (...): only MIN and MAX take KEEP"));
            if (!Is(keepOpen + 1, u"DENSE_RANK") ||
                !(Is(keepOpen + 2, u"FIRST") || Is(keepOpen + 2, u"LAST")) || !Is(keepOpen + 3, u"ORDER") ||
                !Is(keepOpen + 4, u"BY"))
                Unsupported(QStringLiteral("KEEP (") + Source(keepOpen + 1, keepClose - 1) +
                            QStringLiteral("): KEEP takes DENSE_RANK FIRST|LAST ORDER BY ..."));
            if (Is(keepClose + 1, u"OVER"))
                Unsupported(QStringLiteral("KEEP (...) OVER (...): the analytic form of KEEP"));
            const bool last = Is(keepOpen + 2, u"LAST");
            // ALL or DISTINCT alone still counts as an argument here and fails later in SQLite.
            if (argOpen + 1 > argClose - 1)
                Unsupported(aggName + QStringLiteral("() KEEP without an argument"));

            qsizetype argFirst = argOpen + 1;
            if (Is(argFirst, u"ALL") || Is(argFirst, u"DISTINCT"))
                ++argFirst; // neither changes a minimum or maximum
            // Builds zelt_keep(isMax, (arg), (key1), flags1, (key2), flags2, ...). The argument
            // and keys go through a fresh rewrite, so sequences, empty texts and null tests inside
            // them are translated too.
            QString call = QStringLiteral("zelt_keep(") + (aggName == u"MAX" ? u'1' : u'0') +
                           QStringLiteral(", (") +
                           ZeltSQLiteRewrite(Source(argFirst, argClose - 1), HasIndex) + u')';

            qsizetype keyFirst = keepOpen + 5;
            // A key ends at a top-level comma or at the closing parenthesis; parentheses inside a
            // key are jumped.
            for (qsizetype t = keyFirst; t <= keepClose; ++t) {
                if (Is(t, u"(") && Match[t] > t) {
                    t = Match[t];
                    continue;
                }
                if (t < keepClose && !Is(t, u","))
                    continue;
                qsizetype keyLast = t - 1;
                if (keyLast < keyFirst)
                    Unsupported(QStringLiteral("an empty ORDER BY key in KEEP (...)"));
                bool descending = false;
                bool nullsGiven = false;
                bool nullsFirst = false;
                // The NULLS clause is stripped first and ASC or DESC second, since Oracle writes
                // them in that order.
                if (keyLast - 1 >= keyFirst && Is(keyLast - 1, u"NULLS") &&
                    (Is(keyLast, u"FIRST") || Is(keyLast, u"LAST"))) {
                    nullsGiven = true;
                    nullsFirst = Is(keyLast, u"FIRST");
                    keyLast -= 2;
                }
                if (keyLast >= keyFirst && (Is(keyLast, u"ASC") || Is(keyLast, u"DESC"))) {
                    descending = Is(keyLast, u"DESC");
                    --keyLast;
                }
                if (keyLast < keyFirst)
                    Unsupported(QStringLiteral("an empty ORDER BY key in KEEP (...)"));
                if (!nullsGiven) // Oracle sorts NULL above every value
                    nullsFirst = descending;
                // Worked example: MAX(x) KEEP (DENSE_RANK LAST ORDER BY y DESC) gives descending
                // with NULLs first, reversed to ascending with NULLs last, so flags 0 and
                // zelt_keep(1, (x), (y), 0).
                if (last) { // the last rows of an order are the first of the reverse order
                    descending = !descending;
                    nullsFirst = !nullsFirst;
                }
                const int flags =
                    (descending ? ZeltKeepDescending : 0) | (nullsFirst ? ZeltKeepNullsFirst : 0);
                call += QStringLiteral(", (") + ZeltSQLiteRewrite(Source(keyFirst, keyLast), HasIndex) +
                        QStringLiteral("), ") + QString::number(flags);
                keyFirst = t + 1;
            }
            call += u')';
            // A KEEP inside this one's argument was rewritten again with it.
            const qsizetype begin = T[agg].Begin, end = T[keepClose].End;
            // Inner KEEPs precede their outer KEEP token, so they were recorded earlier in this
            // loop and are dropped here.
            std::erase_if(Repl, [&](const Replacement& r) { return r.Begin >= begin && r.End <= end; });
            Repl.push_back({begin, end, call});
            // Skips the ORDER BY keys, which are already part of this call.
            k = keepClose;
        }
    }

    // [schema .] sequence . NEXTVAL
    void FindSequences() {
        // Starts at 2 because NEXTVAL needs a name and a dot before it.
        for (qsizetype t = 2; t < qsizetype(T.size()); ++t) {
            const bool next = Is(t, u"NEXTVAL");
            const bool curr = Is(t, u"CURRVAL");
            if ((!next && !curr) || T[t].Kind != TokKind::Word || !Is(t - 1, u".") || !IsName(t - 2) ||
                Covered(t))
                continue;
            // With four tokens back it is schema.sequence.NEXTVAL.
            const bool qualified = t >= 4 && Is(t - 3, u".") && IsName(t - 4);
            const qsizetype first = qualified ? t - 4 : t - 2;
            if (curr)
                Unsupported(Source(first, t) + QStringLiteral(": CURRVAL (only NEXTVAL of a sequence)"));
            auto literal = [](QString v) { return u'\'' + v.replace(u'\'', QStringLiteral("''")) + u'\''; };
            // s.q.NEXTVAL becomes zelt_nextval('s', 'q'); an unqualified q.NEXTVAL passes NULL as
            // the schema.
            const QString call = QStringLiteral("zelt_nextval(") +
                                 (qualified ? literal(Name(t - 4)) : QStringLiteral("NULL")) +
                                 QStringLiteral(", ") + literal(Name(t - 2)) + u')';
            Repl.push_back({T[first].Begin, T[t].End, call});
        }
    }

    // The three tokens may have blanks between them, so ( + ) raises too.
    void FindOuterJoinMarks() {
        for (qsizetype t = 0; t + 2 < qsizetype(T.size()); ++t)
            if (Is(t, u"(") && Is(t + 1, u"+") && Is(t + 2, u")") && !Covered(t))
                Unsupported(QStringLiteral("the outer-join operator (+); write LEFT JOIN"));
    }

    // --- the empty text is NULL ---------------------------------------------------------------

    // A literal '' is NULL in Oracle, wherever it stands (so inserting it stores NULL). X'' and
    // the like are other literals.
    void FindEmptyTexts() {
        for (qsizetype t = 0; t < qsizetype(T.size()); ++t) {
            // Only the exact two-quote literal; a text holding a blank is a value.
            if (T[t].Kind != TokKind::String || Text(t) != u"''" || Covered(t))
                continue;
            // A word touching the quote, as in X'' or N'', makes another kind of literal.
            if (t > 0 && T[t - 1].Kind == TokKind::Word && T[t - 1].End == T[t].Begin)
                continue;
            Repl.push_back({T[t].Begin, T[t].End, QStringLiteral("NULL")});
        }
    }

    // Whether the token ends the left operand of IS, walking back. SQLite binds IS as loosely as
    // = and LIKE, so the operand could reach further back; stopping at a comparison only wraps a
    // smaller value, which turns nothing but an empty text into NULL, as Oracle would.
    bool EndsOperand(qsizetype p) const {
        // Because <> and >= are split into tokens, their < or > stops the walk too. Arithmetic and
        // || do not stop it, so a + b IS NULL wraps a + b as a whole.
        if (T[p].Kind == TokKind::Punct)
            return Is(p, u"(") || Is(p, u",") || Is(p, u";") || Is(p, u"=") || Is(p, u"<") || Is(p, u">");
        if (T[p].Kind != TokKind::Word)
            return false;
        static const QStringList stops = {"SELECT",   "WHERE",  "HAVING",    "ON",   "WHEN",  "THEN",
                                          "ELSE",     "CASE",   "END",       "SET",  "BY",    "ALL",
                                          "DISTINCT", "VALUES", "RETURNING", "FROM", "LIMIT", "OFFSET",
                                          "BEGIN",    "AND",    "OR",        "IS"};
        const QString word = Text(p).toString().toUpper();
        if (stops.contains(word))
            return true;
        if (word != u"NOT")
            return false;
        // Prefix NOT binds more loosely than IS; the NOT of NOT LIKE, NOT IN ... is part of the operand.
        static const QStringList infix = {"LIKE", "IN", "BETWEEN", "GLOB", "MATCH", "REGEXP", "NULL"};
        // NOT before one of these words belongs to the operand; any other NOT ends it.
        return !(p + 1 < qsizetype(T.size()) && T[p + 1].Kind == TokKind::Word &&
                 infix.contains(Text(p + 1).toString().toUpper()));
    }

    // x IS [NOT] NULL -> NULLIF(x, '') IS [NOT] NULL: in Oracle no value is an empty text, so a
    // text stored as '' by another program counts as NULL here too.
    void FindNullTests() {
        // Starts at 1 because an operand must precede IS.
        for (qsizetype t = 1; t + 1 < qsizetype(T.size()); ++t) {
            if (!Is(t, u"IS") || T[t].Kind != TokKind::Word || Covered(t))
                continue;
            // Both IS NULL and IS NOT NULL are rewritten.
            const qsizetype null = Is(t + 1, u"NOT") ? t + 2 : t + 1;
            if (!Is(null, u"NULL") || T[null].Kind != TokKind::Word)
                continue;
            qsizetype first = -1;
            qsizetype p = t - 1;
            // Walks back over whole parenthesized groups and whole CASE ... END blocks; an
            // unmatched ) ends the operand.
            while (p >= 0) {
                if (Is(p, u")")) {
                    if (Match[p] < 0)
                        break;
                    p = Match[p];
                } else if (Is(p, u"END") && T[p].Kind == TokKind::Word && CaseMatch[p] >= 0) {
                    p = CaseMatch[p];
                } else if (EndsOperand(p)) {
                    break;
                }
                first = p;
                --p;
            }
            if (first < 0)
                continue; // no operand: SQLite reports the statement
            // Example: in WHERE a.b IS NULL the walk stops at WHERE, first is a, and the result
            // reads NULLIF(a.b, '') IS NULL.
            const qsizetype length = T[t - 1].End - T[first].Begin;
            // The negative length orders insertions at one offset: the longer operand's NULLIF(
            // comes first, so a shorter one nests inside it.
            Repl.push_back({T[first].Begin, T[first].Begin, QStringLiteral("NULLIF("), -length});
            // Closed right after the operand's last token, before IS.
            Repl.push_back({T[t - 1].End, T[t - 1].End, QStringLiteral(", '')"), 0});
        }
    }

    QString Emit() const {
        // A CR inside a replaced range vanishes with that range, so only the others get an LF
        // edit.
        std::vector<Replacement> edits = Repl;
        for (qsizetype cr : CrFixes) {
            bool inside = false;
            for (const Replacement& r : Repl)
                inside = inside || (cr >= r.Begin && cr < r.End);
            if (!inside)
                edits.push_back({cr, cr + 1, QStringLiteral("\n")});
        }
        // By start, then by end, so a zero-width insertion goes before a replacement starting at
        // the same offset; ties fall to Order.
        std::sort(edits.begin(), edits.end(), [](const Replacement& a, const Replacement& b) {
            if (a.Begin != b.Begin)
                return a.Begin < b.Begin;
            if (a.End != b.End)
                return a.End < b.End; // an insertion before a replacement that starts there
            return a.Order < b.Order;
        });
        QString out;
        out.reserve(S.size() + 64);
        qsizetype at = 0;
        // Copies the source between the previous edit's end and this edit's start, then the edit's
        // text.
        for (const Replacement& r : edits) {
            out += QStringView(S).mid(at, r.Begin - at);
            out += r.Text;
            at = r.End;
        }
        out += QStringView(S).mid(at);
        return out;
    }
};

} // namespace

// One Rewriter per call; FindKeep's nested calls build fresh ones for their sub-texts with the
// same probe.
QString ZeltSQLiteRewrite(const QString& sql, const TZeltIndexProbe& hasIndex) {
    return Rewriter(sql, hasIndex).Run();
}

TZeltStatementKind ZeltStatementKind(const QString& sql) {
    // Comments are dropped by the tokenizer, so "-- note\nSELECT 1" is a Query.
    const std::vector<Token> tokens = Tokenize(sql, nullptr);
    for (const Token& token : tokens) {
        const QString word = sql.mid(token.Begin, token.End - token.Begin).toUpper();
        // Leading parentheses are skipped, so "(SELECT 1) UNION SELECT 2" is a Query.
        if (token.Kind == TokKind::Punct && word == u"(")
            continue; // (SELECT ...) UNION ...
        // A first token that is no word, such as a string or number, gives Other.
        if (token.Kind != TokKind::Word)
            return TZeltStatementKind::Other;
        if (word == u"SELECT" || word == u"WITH" || word == u"VALUES")
            return TZeltStatementKind::Query;
        if (word == u"INSERT" || word == u"UPDATE" || word == u"DELETE" || word == u"REPLACE" ||
            word == u"MERGE" || word == u"SAVEPOINT")
            return TZeltStatementKind::Change;
        if (word == u"CREATE" || word == u"DROP" || word == u"ALTER")
            return TZeltStatementKind::Definition;
        if (word == u"COMMIT")
            return TZeltStatementKind::Commit;
        if (word == u"ROLLBACK") {
            // ROLLBACK TO [SAVEPOINT] name undoes part of the transaction and keeps it open.
            const bool toSavepoint =
                tokens.size() > 1 &&
                sql.mid(tokens[1].Begin, tokens[1].End - tokens[1].Begin).toUpper() == u"TO";
            return toSavepoint ? TZeltStatementKind::Other : TZeltStatementKind::Rollback;
        }
        return TZeltStatementKind::Other;
    }
    return TZeltStatementKind::Other;
}

namespace {

// Raises with Oracle's own error text, unchanged.
[[noreturn]] void OraError(const char* text) {
    throw EZeltDBError(QString::fromLatin1(text));
}

} // namespace

// Missing elements default to today's year and month, day 1 and midnight. The format is matched in
// upper case, while quoted literals are read from the original format. Returns "YYYY-MM-DD
// HH:MM:SS" text.
QString ZeltOracleToDate(const QString& text, const QString& format, const QDate& today) {
    int year = today.year(), month = today.month(), day = 1, hour = 0, minute = 0, second = 0;
    bool twelveHour = false;
    const QString f = format.toUpper();
    qsizetype fi = 0;
    qsizetype ti = 0;
    const qsizetype fn = f.size();
    const qsizetype tn = text.size();

    // Skips blanks and reads at most maxDigits digits, so "5/3/2024" with DD/MM/YYYY reads 5 and
    // stops at the slash. With no digit it raises ORA-01858.
    auto readNumber = [&](int maxDigits) -> int {
        while (ti < tn && text[ti] == u' ')
            ++ti;
        int value = 0;
        int digits = 0;
        while (ti < tn && digits < maxDigits && text[ti].isDigit()) {
            value = value * 10 + text[ti].digitValue();
            ++ti;
            ++digits;
        }
        if (digits == 0)
            OraError("ORA-01858: a non-numeric character was found where a numeric was expected");
        return value;
    };

    while (fi < fn) {
        const QChar c = f[fi];
        // The literal is compared without regard to case; an unterminated quote runs to the end of
        // the format.
        if (c == u'"') { // literal text
            const qsizetype close = f.indexOf(u'"', fi + 1);
            const qsizetype end = close < 0 ? fn : close;
            const QString literal = format.mid(fi + 1, end - fi - 1);
            if (text.mid(ti, literal.size()).compare(literal, Qt::CaseInsensitive) != 0)
                OraError("ORA-01861: literal does not match format string");
            ti += literal.size();
            fi = end + 1;
            continue;
        }
        // Each side's run of punctuation is skipped independently, so DD-MM accepts "03 04" as
        // well as "03/04".
        if (!c.isLetterOrNumber()) {
            // Oracle lets any punctuation or blanks of the input stand for the format's.
            while (fi < fn && !f[fi].isLetterOrNumber() && f[fi] != u'"')
                ++fi;
            while (ti < tn && !text[ti].isLetterOrNumber())
                ++ti;
            continue;
        }
        // Input ended: TO_DATE('2024-05', 'YYYY-MM-DD') stops before DD and keeps day 1, giving
        // "2024-05-01 00:00:00".
        if (ti >= tn)
            break; // the rest of the format takes its defaults
        const QStringView rest = QStringView(f).mid(fi);
        // HH24 must be tested before HH, which would otherwise match its first two letters.
        if (rest.startsWith(u"YYYY")) {
            year = readNumber(4);
            fi += 4;
        } else if (rest.startsWith(u"MM")) {
            month = readNumber(2);
            if (month < 1 || month > 12)
                OraError("ORA-01843: not a valid month");
            fi += 2;
        } else if (rest.startsWith(u"DD")) {
            // Only 1 to 31 here; the month's real length is checked once all parts are known.
            day = readNumber(2);
            if (day < 1 || day > 31)
                OraError("ORA-01847: day of month must be between 1 and last day of month");
            fi += 2;
        } else if (rest.startsWith(u"HH24")) {
            hour = readNumber(2);
            if (hour > 23)
                OraError("ORA-01850: hour must be between 0 and 23");
            fi += 4;
        } else if (rest.startsWith(u"HH12") || rest.startsWith(u"HH")) {
            hour = readNumber(2);
            if (hour < 1 || hour > 12)
                OraError("ORA-01849: hour must be between 1 and 12");
            twelveHour = true;
            fi += rest.startsWith(u"HH12") ? 4 : 2;
        } else if (rest.startsWith(u"MI")) {
            minute = readNumber(2);
            if (minute > 59)
                OraError("ORA-01851: minutes must be between 0 and 59");
            fi += 2;
        } else if (rest.startsWith(u"SS")) {
            second = readNumber(2);
            if (second > 59)
                OraError("ORA-01852: seconds must be between 0 and 59");
            fi += 2;
        } else {
            qsizetype end = fi;
            while (end < fn && f[end].isLetterOrNumber())
                ++end;
            Unsupported(QStringLiteral("the TO_DATE format element \"%1\" (only DD MM YYYY HH24 HH MI SS)")
                            .arg(format.mid(fi, end - fi)));
        }
    }
    while (ti < tn && text[ti] == u' ')
        ++ti;
    // Leftover input after the format is used up raises, apart from trailing blanks.
    if (ti < tn)
        OraError("ORA-01830: date format picture ends before converting entire input string");
    // With no meridian element every hour counts as AM: "12:30" with HH:MI gives 00:30.
    if (twelveHour && hour == 12)
        hour = 0; // no meridian given: 12 AM
    // Catches days past the month's end: 31/02/2023 passes the day check but fails here.
    if (year < 1 || !QDate::isValid(year, month, day))
        OraError("ORA-01839: date not valid for month specified");
    // Zero-padded fields give a fixed-width text that sorts in date order.
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(year, 4, 10, QChar(u'0'))
        .arg(month, 2, 10, QChar(u'0'))
        .arg(day, 2, 10, QChar(u'0'))
        .arg(hour, 2, 10, QChar(u'0'))
        .arg(minute, 2, 10, QChar(u'0'))
        .arg(second, 2, 10, QChar(u'0'));
}
