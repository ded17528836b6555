/*
 * Reads query results row by row. TZeltDBDataSet runs Execute, wraps the result in a shared,
 * read-only TZeltDBResult and attaches it to the TZeltDBCursor it is built on. The cursor keeps
 * the current row and one TZeltDBField for each column. A field holds no value of its own: each
 * accessor reads the cursor's current row at call time and converts that value, using the format
 * settings for decimal separators and dates. Clone gives a TZeltDBMemTable that attaches to the
 * same result object.
 */
#include "ZeltDBDataSet.h"

#include "ZeltDBError.h"
#include "ZeltFormats.h"
#include "ZeltSQLConnection.h"

#include <cmath>
#include <limits>

// --- TZeltDBField -------------------------------------------------------------------------------

TZeltDBField::TZeltDBField(const TZeltDBCursor& cursor, int index, QString name)
    : FCursor(cursor), FIndex(index), FName(std::move(name)) {}

// Reads through the cursor on every call, so after a move the same field gives the new row's
// value.
QVariant TZeltDBField::Value() const {
    return FCursor.CurrentValue(FIndex);
}

bool TZeltDBField::IsNull() const {
    return Value().isNull();
}

namespace {

// Bool counts as whole, so AsString gives "1" or "0" for it, and AsLargeInt gives 1 or 0.
bool IsWhole(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool IsReal(const QVariant& v) {
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

} // namespace

QString TZeltDBField::AsString() const {
    const QVariant v = Value();
    if (v.isNull())
        return {};
    if (IsWhole(v))
        return QString::number(v.toLongLong());
    if (IsReal(v)) {
        // Keeps 15 significant digits, so 0.1 prints as "0.1" and not as its binary tail; the
        // point then becomes the local decimal separator.
        QString text = QString::number(v.toDouble(), 'g', 15);
        return text.replace(u'.', FormatSettings().DecimalSeparator);
    }
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
        const QDateTime dt = AsDateTime();
        // A time of exactly midnight shows the date alone, so values that come from DATE columns
        // print without a time.
        const QString pattern = dt.time() == QTime(0, 0) ? FormatSettings().ShortDateFormat
                                                         : FormatSettings().ShortDateFormat + " hh:nn:ss";
        return FormatDateTime(pattern, dt);
    }
    return v.toString();
}

qint64 TZeltDBField::AsLargeInt() const {
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (IsWhole(v))
        return v.toLongLong();
    // For text, an integer parse is tried first; otherwise the local separator is swapped for a
    // point, and the result is parsed and rounded. With a comma separator, "2,5" gives 2.5, which
    // llround turns into 3.
    double d = 0;
    if (IsReal(v)) {
        d = v.toDouble();
    } else {
        const QString text = v.toString().trimmed();
        if (text.isEmpty())
            return 0;
        bool ok = false;
        const qint64 whole = text.toLongLong(&ok);
        if (ok)
            return whole;
        QString decimal = text;
        d = decimal.replace(FormatSettings().DecimalSeparator, u'.').toDouble(&ok);
        if (!ok)
            throw EZeltError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
    // 9.2e18 lies just below the qint64 maximum of about 9.22e18, so llround never gets a value it
    // cannot represent.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
        throw EZeltError(QStringLiteral("'%1' is not a valid integer value").arg(d));
    return std::llround(d);
}

int TZeltDBField::AsInteger() const {
    const qint64 value = AsLargeInt();
    // Values outside the int range raise the same error as text that is not a number, rather than
    // being cut down.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw EZeltError(QStringLiteral("'%1' is not a valid integer value").arg(value));
    return int(value);
}

double TZeltDBField::AsFloat() const {
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (IsWhole(v) || IsReal(v))
        return v.toDouble();
    QString text = v.toString().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    // A point-decimal parse is tried first; the separator swap edits text in place, so the error
    // message quotes the original value.
    double d = text.toDouble(&ok);
    if (!ok)
        d = text.replace(FormatSettings().DecimalSeparator, u'.').toDouble(&ok);
    if (!ok)
        throw EZeltError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
    return d;
}

QDateTime TZeltDBField::AsDateTime() const {
    const QVariant v = Value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toLocalTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString text = v.toString().trimmed();
    if (text.isEmpty())
        return {};
    QString iso = text;
    // A space between date and time at index 10 becomes "T", so a "yyyy-MM-dd hh:mm:ss" value
    // parses as ISO.
    if (iso.size() > 10 && iso[10] == u' ')
        iso[10] = u'T';
    QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    // Ten characters that did not parse as a date and time are read as a plain date at midnight.
    if (!dt.date().isValid() && iso.size() == 10)
        dt = QDateTime(QDate::fromString(iso, Qt::ISODate), QTime(0, 0));
    // A wall-clock time in the hour that daylight saving skips is a valid stored value: Qt keeps its
    // fields and marks it invalid, as it does for the Oracle driver's DATE; whoever converts it to an
    // instant meets the gap.
    if (!dt.date().isValid() || !dt.time().isValid())
        throw EZeltError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    // Results in UTC or with an offset are moved to local time, as the QDateTime branch above
    // does.
    return dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
}

// --- TZeltDBCursor ------------------------------------------------------------------------------

TZeltDBCursor::TZeltDBCursor() = default;
TZeltDBCursor::~TZeltDBCursor() = default;

int TZeltDBCursor::RecordCount() const {
    return FData ? int(FData->Rows.size()) : 0;
}

int TZeltDBCursor::RecNo() const {
    // Numbered from 1, with 0 when there are no rows.
    return RecordCount() > 0 ? FRow + 1 : 0;
}

void TZeltDBCursor::SetRow(int row) {
    const int count = RecordCount();
    // The row is clamped into range, so row 7 of 5 rows lands on row 4; only an empty result sets
    // Eof.
    FRow = count == 0 ? 0 : qBound(0, row, count - 1);
    FEof = count == 0;
    FBof = true;
}

void TZeltDBCursor::First() {
    SetRow(0);
}

void TZeltDBCursor::Last() {
    const int count = RecordCount();
    FRow = count > 0 ? count - 1 : 0;
    FEof = true;
    FBof = count == 0;
}

// Moving past the last row stays on it and only sets Eof; Prior does the same at the first row
// with Bof.
void TZeltDBCursor::Next() {
    if (FRow + 1 < RecordCount()) {
        ++FRow;
        FBof = false;
    } else {
        FEof = true;
    }
}

void TZeltDBCursor::Prior() {
    if (FRow > 0) {
        --FRow;
        FEof = false;
    } else {
        FBof = true;
    }
}

TZeltDBField& TZeltDBCursor::Fields(int index) const {
    if (index < 0 || index >= FieldCount())
        throw EZeltDBError(QStringLiteral("Field index %1 out of range").arg(index));
    // The returned reference points into FFields, so the next Attach or Detach invalidates it.
    return *FFields[size_t(index)];
}

TZeltDBField* TZeltDBCursor::FindField(const QString& name) const {
    // Keys are stored upper-cased, so a name matches without regard to case.
    const auto it = FByName.constFind(name.toUpper());
    return it == FByName.cend() ? nullptr : FFields[size_t(*it)].get();
}

TZeltDBField& TZeltDBCursor::FieldByName(const QString& name) const {
    if (TZeltDBField* field = FindField(name))
        return *field;
    throw EZeltDBError(QStringLiteral("Field '%1' not found").arg(name));
}

QVariant TZeltDBCursor::CurrentValue(int column) const {
    // Gives a null value with no data attached, and also for a column past the end of a short row.
    if (!FData || FRow >= int(FData->Rows.size()))
        return {};
    const QVariantList& row = FData->Rows[FRow];
    return column >= 0 && column < row.size() ? row[column] : QVariant();
}

void TZeltDBCursor::Attach(std::shared_ptr<const TZeltDBResult> data) {
    FData = std::move(data);
    FFields.clear();
    FByName.clear();
    // The data must not be null; the fields are rebuilt on every attach, and each keeps a
    // reference to this cursor.
    for (int i = 0; i < int(FData->Columns.size()); ++i)
        FFields.push_back(std::make_unique<TZeltDBField>(*this, i, FData->Columns[i]));
    // Backwards, so that of two columns with one name the first is found.
    for (int i = int(FData->Columns.size()) - 1; i >= 0; --i)
        FByName.insert(FData->Columns[i].toUpper(), i);
    First();
}

void TZeltDBCursor::Detach() {
    FData.reset();
    FFields.clear();
    FByName.clear();
    FRow = 0;
    FEof = true;
    FBof = true;
}

// --- TZeltDBMemTable ----------------------------------------------------------------------------

void TZeltDBMemTable::CloneCursor(const TZeltDBCursor& source) {
    // The clone shares the same result object rather than copying its rows.
    if (source.Data())
        Attach(source.Data());
    else
        Detach();
}

// --- TZeltDBDataSet -----------------------------------------------------------------------------

TZeltDBDataSet::TZeltDBDataSet(QObject* owner) : QObject(owner) {}

TZeltDBDataSet::~TZeltDBDataSet() {
    // The clone goes first, so it is never left attached to a result its owner has already
    // released.
    FreeClone();
    Detach();
}

TZeltDBEngine& TZeltDBDataSet::Engine() const {
    if (!FConnection)
        throw EZeltDBError(QStringLiteral("%1: no connection")
                               .arg(objectName().isEmpty() ? metaObject()->className() : objectName()));
    return FConnection->Engine();
}

void TZeltDBDataSet::Open() {
    if (Active())
        return;
    DoBeforeOpen();
    // If Execute throws, nothing has been attached; if the AfterOpen hook throws, the data set is
    // taken back to closed and the error is passed on.
    Attach(std::make_shared<const TZeltDBResult>(Execute()));
    try {
        DoAfterOpen();
    } catch (...) {
        FreeClone();
        Detach();
        throw;
    }
}

void TZeltDBDataSet::Close() {
    if (!Active())
        return;
    FreeClone();
    Detach();
    // AfterClose runs only when the data set was open.
    DoAfterClose();
}

void TZeltDBDataSet::Refresh() {
    if (!Active())
        return;
    DoBeforeRefresh();
    const int row = RecNo();
    Attach(std::make_shared<const TZeltDBResult>(Execute()));
    // Returns to the same record number, clamped to the new row count. For example, record 3
    // becomes row 2. An existing clone is not touched and still shows the old result.
    SetRow(row - 1);
}

TZeltDBMemTable* TZeltDBDataSet::Clone() {
    // Built once, with cached updates on, and reused until Close or destruction frees it; later
    // calls return the same object.
    if (!FClone) {
        FClone = std::make_unique<TZeltDBMemTable>();
        FClone->SetCachedUpdates(true);
        FClone->CloneCursor(*this);
    }
    return FClone.get();
}

void TZeltDBDataSet::FreeClone() {
    FClone.reset();
}

void TZeltDBDataSet::DoBeforeOpen() {
    // Each hook is called only when it is set, and it receives the data set itself.
    if (BeforeOpen)
        BeforeOpen(*this);
}

void TZeltDBDataSet::DoAfterOpen() {
    if (AfterOpen)
        AfterOpen(*this);
}

void TZeltDBDataSet::DoAfterClose() {
    if (AfterClose)
        AfterClose(*this);
}

void TZeltDBDataSet::DoBeforeRefresh() {
    if (BeforeRefresh)
        BeforeRefresh(*this);
}
