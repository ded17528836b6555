/*
 * Keeps the process-wide 3 x 3 title-bar palette in gPalette, which starts as the kDefaults values
 * and is indexed column by column through slot. Reads outside columns and rows 1 to 3 give 0, and
 * writes there are dropped. ZeltTitlePaletteSave changes the in-memory swatch before writing its
 * key, so the swatch changes even when the write fails.
 */
#include "ZeltTitlePalette.h"

#include "ZeltIniFile.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// Column by column: (1,1) (1,2) (1,3) (2,1) ...
constexpr TColor kDefaults[9] = {0x80BEE8, 0xA8B39F, 0x686FF0, 0x808080, 0x8A9597,
                                 0x95A4A8, 0xA98B58, 0xB1AC81, 0xBCC491};

TColor gPalette[9] = {0x80BEE8, 0xA8B39F, 0x686FF0, 0x808080, 0x8A9597,
                      0x95A4A8, 0xA98B58, 0xB1AC81, 0xBCC491};

bool valid(int i, int j) {
    return i >= 1 && i <= 3 && j >= 1 && j <= 3;
}

// Example: column 2, row 3 is slot 3 + 2 = 5.
int slot(int i, int j) {
    return (i - 1) * 3 + (j - 1);
}

} // namespace

TColor ZeltTitlePaletteColor(int i, int j) {
    return valid(i, j) ? gPalette[slot(i, j)] : 0;
}

void ZeltTitlePaletteSetColor(int i, int j, TColor color) {
    if (valid(i, j))
        gPalette[slot(i, j)] = color;
}

void ZeltTitlePaletteReset() {
    for (int k = 0; k < 9; ++k)
        gPalette[k] = kDefaults[k];
}

QString ZeltDesignIniPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("DESIGN.INI"));
}

void ZeltTitlePaletteSave(int i, int j, TColor color) {
    if (!valid(i, j))
        return;
    ZeltTitlePaletteSetColor(i, j, color);
    // Example: column 2, row 3 is written under the key "2.3", with the colour as a decimal
    // number.
    ZeltIniFile::WriteKeyToFile(ZeltDesignIniPath(), QStringLiteral("ZLT_FORMS_PALETTE"),
                                QStringLiteral("%1.%2").arg(i).arg(j), QString::number(color));
}
