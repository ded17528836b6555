#pragma once

#include <QHash>
#include <QString>

// The fractions of a kilometre that truncating new readings to whole kilometres drops, carried to
// each vehicle's next reading. Kept in whole metres (no floating-point drift) in one small file of
// the working folder, keyed by database, company and vehicle. An entry holds only while the
// vehicle's last reading is the one stored with it (same value, same minute); any other reading in
// between drops it. The file is written whole (a temporary file, then a rename) once per pass.
class TKmCarry {
public:
    // The file in `folder`.
    static QString FileName(const QString& folder);

    // Starts empty for `database` (as the run opens it) and `company`; entries of other databases and
    // companies in the file are kept as found when the file is saved.
    TKmCarry(QString path, QString database, QString company);

    // Reads the entries of this database and company. A missing file is none; false (with the
    // reason) when the file cannot be read, and the pass starts without carries.
    bool Load(QString* error);
    // Metres carried to the vehicle whose last reading is `km` at `minuteText`; 0 when none holds.
    qint64 Carried(const QString& vehicle, qint64 km, const QString& minuteText);
    // What the new reading `km` at `minuteText` leaves over, in metres (zero forgets the vehicle).
    void Keep(const QString& vehicle, qint64 km, const QString& minuteText, qint64 metres);
    // Writes the file. False (with the reason) when it cannot.
    bool Save(QString* error) const;
    // Whether the file could be written now, without writing it.
    static bool CanWrite(const QString& path, QString* error);

    const QString& Path() const { return FPath; }

private:
    struct TEntry {
        qint64 Km = 0;
        QString Minute;
        qint64 Metres = 0;
    };
    QString FPath;
    QString FDatabase;
    QString FCompany;
    QHash<QString, TEntry> FEntries; // by vehicle key
};
