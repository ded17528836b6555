/*
 * Keeps per-vehicle leftover metres in a JSON file whose top-level "entries" array is shared by
 * every database and company. Load filters in this instance's own entries, Carried and Keep change
 * them in memory during the pass, and Save merges them back with the other entries, which it
 * rereads at save time.
 */
#include "KmCarry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

const QString kDatabase = QStringLiteral("database");
const QString kCompany = QStringLiteral("company");
const QString kVehicle = QStringLiteral("vehicle");
const QString kKm = QStringLiteral("km");
const QString kDate = QStringLiteral("date");
const QString kMetres = QStringLiteral("metres");
const QString kEntries = QStringLiteral("entries");

// The file's entries; a missing file has none.
bool readEntries(const QString& path, QJsonArray& entries, QString* error) {
    QFile f(path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = parse.error != QJsonParseError::NoError ? parse.errorString()
                                                         : QStringLiteral("not a carry file");
        return false;
    }
    // A missing or non-array "entries" value gives an empty array, not an error.
    entries = doc.object().value(kEntries).toArray();
    return true;
}

} // namespace

QString TKmCarry::FileName(const QString& folder) {
    return QDir(folder).absoluteFilePath(QStringLiteral("OdolinkKmCarry.json"));
}

// The company is upper-cased here and the same form is written, so "acme" and "ACME" share
// entries.
TKmCarry::TKmCarry(QString path, QString database, QString company)
    : FPath(std::move(path)), FDatabase(std::move(database)), FCompany(company.toUpper()) {}

bool TKmCarry::Load(QString* error) {
    FEntries.clear();
    QJsonArray entries;
    if (!readEntries(FPath, entries, error))
        return false;
    for (const QJsonValue& v : entries) {
        const QJsonObject o = v.toObject();
        if (o.value(kDatabase).toString() != FDatabase || o.value(kCompany).toString() != FCompany)
            continue;
        // Whole numbers only: JSON numbers are doubles, exact up to 2^53.
        const double km = o.value(kKm).toDouble(), metres = o.value(kMetres).toDouble();
        // Fractional or out-of-range entries are skipped: metres 999 and -999 load, while 1000 and
        // km 12.5 are dropped.
        if (km != qint64(km) || metres != qint64(metres) || metres <= -1000 || metres >= 1000)
            continue;
        FEntries.insert(o.value(kVehicle).toString(),
                        TEntry{qint64(km), o.value(kDate).toString(), qint64(metres)});
    }
    return true;
}

qint64 TKmCarry::Carried(const QString& vehicle, qint64 km, const QString& minuteText) {
    const auto it = FEntries.constFind(vehicle);
    if (it == FEntries.cend())
        return 0;
    // The entry is removed on a mismatch, so a later Keep for the vehicle starts from nothing.
    if (it->Km != km || it->Minute != minuteText) {
        // Another reading came in between: what was carried belonged to the one before it.
        FEntries.erase(it);
        return 0;
    }
    return it->Metres;
}

void TKmCarry::Keep(const QString& vehicle, qint64 km, const QString& minuteText, qint64 metres) {
    // Zero leftover removes the entry instead of storing a zero.
    if (metres == 0)
        FEntries.remove(vehicle);
    else
        FEntries.insert(vehicle, TEntry{km, minuteText, metres});
}

bool TKmCarry::Save(QString* error) const {
    // Other companies may share the folder: their entries are kept as they are now.
    QJsonArray all, others;
    QString ignored;
    // If the current file cannot be read, no other entries are kept and the file is written with
    // this instance's alone.
    if (readEntries(FPath, all, &ignored))
        for (const QJsonValue& v : all)
            if (v.toObject().value(kDatabase).toString() != FDatabase ||
                v.toObject().value(kCompany).toString() != FCompany)
                others.append(v);
    // Sorted by vehicle so that each save writes the entries in a fixed order.
    QStringList vehicles = FEntries.keys();
    vehicles.sort();
    for (const QString& vehicle : vehicles) {
        const TEntry& e = FEntries[vehicle];
        others.append(QJsonObject{{kDatabase, FDatabase},
                                  {kCompany, FCompany},
                                  {kVehicle, vehicle},
                                  {kKm, double(e.Km)},
                                  {kDate, e.Minute},
                                  {kMetres, double(e.Metres)}});
    }
    // QSaveFile writes to a temporary file, and commit replaces the target only when every write
    // succeeded.
    QSaveFile f(FPath);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = f.errorString();
        return false;
    }
    f.write(QJsonDocument(QJsonObject{{kEntries, others}}).toJson(QJsonDocument::Indented));
    if (!f.commit()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

bool TKmCarry::CanWrite(const QString& path, QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = f.errorString();
        return false;
    }
    // Opening has already created the temporary file; cancelling discards it and leaves the target
    // untouched.
    f.cancelWriting();
    return true;
}
