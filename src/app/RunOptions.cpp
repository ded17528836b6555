#include "RunOptions.h"

#include "ZeltIniFile.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Digits with an optional decimal point: "800", "12.5", ".5". No signs, exponents or commas.
std::optional<double> positiveNumber(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0)
        return std::nullopt;
    return v;
}

} // namespace

TRunOptions TRunOptions::Read(const ZeltIniFile& ini, const QString& section) {
    TRunOptions o;
    auto read = [&](const char* key) { return ini.ReadString(section, QLatin1String(key)); };
    auto invalid = [&](const char* key, const QString& value) {
        o.Invalid.append({QLatin1String(key), value});
    };
    // An unusable value ends the run; for ExitCodeOnError it also counts as set, since whoever wrote
    // it wanted to hear about failures.
    auto flag = [&](const char* key, bool& target) {
        const QString v = read(key);
        if (v.isEmpty() || v == QLatin1String("0"))
            target = false;
        else if (v == QLatin1String("1"))
            target = true;
        else {
            invalid(key, v);
            target = qstrcmp(key, "ExitCodeOnError") == 0;
        }
    };

    const QString max = read("MaxKmPerDay");
    if (!max.isEmpty()) {
        o.MaxKmPerDay = positiveNumber(max);
        if (o.MaxKmPerDay)
            o.MaxKmPerDayText = max;
        else
            invalid("MaxKmPerDay", max);
    }
    flag("ContinueOnServiceFault", o.ContinueOnServiceFault);
    flag("OldestReadingFirst", o.OldestReadingFirst);
    flag("ExitCodeOnError", o.ExitCodeOnError);
    flag("CarryKmFractions", o.CarryKmFractions);
    o.SummaryFile = read("SummaryFile");
    return o;
}
