#include "ZeltFonts.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

bool gLoaded = false;
bool gLookAlikes = false;

// The MS Sans Serif look-alike holds its letters as bitmaps in three strikes, known by their cell
// heights. A definition's height is the character height: the cell without its internal leading.
struct Strike {
    int Cell;
    int CharacterHeight;
};
constexpr Strike kSansSerifStrikes[] = {{13, 11}, {16, 13}, {20, 16}};

quint32 readBig32(const QByteArray& b, qsizetype at) {
    return qFromBigEndian<quint32>(b.constData() + at);
}

quint16 readBig16(const QByteArray& b, qsizetype at) {
    return qFromBigEndian<quint16>(b.constData() + at);
}

// Copies of the look-alike's file that Qt registers one size each from. Qt takes from a file only
// the size of its first strike, so each copy lists another strike first; and every strike is
// relabelled with its character height, so that a font's pixel size means the character height and
// the platform's mapping of heights to cells holds (-13 draws the 16-pixel cell). The glyph data is
// reached by offsets and stays where it is. Empty when the file is not laid out as expected.
QList<QByteArray> sansSerifCopies(const QByteArray& font) {
    constexpr qsizetype kSizeRecord = 48;
    constexpr qsizetype kPpemX = 44;
    constexpr qsizetype kPpemY = 45;
    if (font.size() < 12)
        return {};
    const quint16 tables = readBig16(font, 4);
    qsizetype eblc = -1;
    for (quint16 i = 0; i < tables; ++i) {
        const qsizetype record = 12 + 16 * qsizetype(i);
        if (record + 16 > font.size())
            return {};
        if (font.mid(record, 4) == "EBLC")
            eblc = readBig32(font, record + 8);
    }
    if (eblc < 0 || eblc + 8 > font.size())
        return {};
    const quint32 sizes = readBig32(font, eblc + 4);
    const qsizetype records = eblc + 8;
    if (sizes != std::size(kSansSerifStrikes) || records + kSizeRecord * qsizetype(sizes) > font.size())
        return {};
    QByteArray relabelled = font;
    for (quint32 j = 0; j < sizes; ++j) {
        const qsizetype at = records + kSizeRecord * j;
        const auto strike =
            std::find_if(std::begin(kSansSerifStrikes), std::end(kSansSerifStrikes),
                         [&](const Strike& s) { return s.Cell == quint8(font[at + kPpemY]); });
        if (strike == std::end(kSansSerifStrikes))
            return {};
        relabelled[at + kPpemX] = char(strike->CharacterHeight);
        relabelled[at + kPpemY] = char(strike->CharacterHeight);
    }
    QList<QByteArray> copies;
    for (quint32 first = 0; first < sizes; ++first) {
        QByteArray copy = relabelled;
        for (quint32 j = 0; j < sizes; ++j)
            copy.replace(records + kSizeRecord * j, kSizeRecord,
                         relabelled.mid(records + kSizeRecord * ((first + j) % sizes), kSizeRecord));
        copies << copy;
    }
    return copies;
}

} // namespace

namespace ZeltFonts {

void Load() {
    if (gLoaded)
        return;
    gLoaded = true;
    const QString dir = QStringLiteral("/usr/share/wine/fonts");
    auto load = [&dir](const char* file) {
        const QString path = QDir(dir).filePath(QLatin1String(file));
        return QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0;
    };
    const bool tahomaRegular = load("tahoma.ttf");
    const bool tahomaBold = load("tahomabd.ttf");
    const bool tahoma = tahomaRegular && tahomaBold;
    // MS Sans Serif with every strike of its file, so that each height gets its own cell. (The
    // bitmap .fon files of the same face have no Unicode character map: Qt finds none of their
    // letters and draws another face in their place.)
    bool sansSerif = false;
    QFile sansSerifFile(QDir(dir).filePath(QStringLiteral("ms_sans_serif.ttf")));
    if (sansSerifFile.open(QIODevice::ReadOnly)) {
        const QByteArray font = sansSerifFile.readAll();
        int registered = 0;
        for (const QByteArray& copy : sansSerifCopies(font))
            registered += QFontDatabase::addApplicationFontFromData(copy) >= 0 ? 1 : 0;
        // A file of another layout is taken as it is, with its first strike only.
        sansSerif = registered > 0 || QFontDatabase::addApplicationFontFromData(font) >= 0;
    }
    gLookAlikes = tahoma && sansSerif;
    // Names as the definitions spell them; Qt matches families without regard to case. Only a
    // missing family gets the stand-in: beside a present one it would win every bold request that
    // the present family has no bold face for.
    const QStringList fallback{QStringLiteral("DejaVu Sans")};
    if (!tahoma)
        QFont::insertSubstitutions(QStringLiteral("Tahoma"), fallback);
    if (!sansSerif)
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), fallback);
}

bool LookAlikesLoaded() {
    return gLookAlikes;
}

int PointsToPixels(int points) {
    return int(std::lround(points * 96.0 / 72.0));
}

QFont FromHeight(const QString& family, int heightPx, bool bold, bool italic) {
    QFont f(family);
    f.setPixelSize(std::max(1, std::abs(heightPx)));
    f.setBold(bold);
    f.setItalic(italic);
    // The classic windows drew these small fonts without smoothing; it also keeps pixels exact.
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QFont FromPoints(const QString& family, int points, bool bold, bool italic) {
    return FromHeight(family, PointsToPixels(points), bold, italic);
}

} // namespace ZeltFonts

namespace ZeltFonts {

bool NeedsSyntheticBold(const QFont& font) {
    if (!font.bold())
        return false;
    static QHash<QString, bool> cache;
    const QString key = font.key();
    auto it = cache.find(key);
    if (it == cache.end()) {
        // The raw font echoes the requested weight; its face's style name tells what was found.
        const QString style = QRawFont::fromFont(font).styleName();
        bool boldFace = false;
        for (const char* word : {"bold", "black", "heavy", "demi"})
            boldFace = boldFace || style.contains(QLatin1String(word), Qt::CaseInsensitive);
        it = cache.insert(key, !boldFace);
    }
    return it.value();
}

void DrawText(QPainter& painter, const QPoint& baseline, const QString& text) {
    painter.drawText(baseline, text);
    if (NeedsSyntheticBold(painter.font()))
        painter.drawText(baseline + QPoint(1, 0), text);
}

void DrawText(QPainter& painter, const QRect& rect, int flags, const QString& text) {
    if (!NeedsSyntheticBold(painter.font())) {
        painter.drawText(rect, flags, text);
        return;
    }
    const QRect first = rect.adjusted(0, 0, -1, 0);
    painter.drawText(first, flags, text);
    painter.drawText(first.translated(1, 0), flags, text);
}

int SyntheticBoldExtra(const QFont& font) {
    return NeedsSyntheticBold(font) ? 1 : 0;
}

} // namespace ZeltFonts
