/*
 * Checks ZeltIniFile, which parses INI text from bytes or from a file, looks up keys by section,
 * and writes keys back. The reading tests pass raw bytes to fromBytes and call ReadString with a
 * default, so a "<default>" result means the key was not found. The file tests use a QTemporaryDir
 * to set up missing, folder, unreadable and unwritable paths, and expect EZeltError only for the
 * unreadable file and the unwritable place. The writing tests compare the exact bytes that
 * WriteKeyToFile leaves on disk, then read the key back through fromFile to check that the parser
 * agrees with the writer.
 */
#include "ZeltError.h"
#include "ZeltIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Encodes s as two bytes per QChar, copied in the host's byte order, after the two-byte mark when
// bom is set; with a mark, "ab" gives 6 bytes.
QByteArray utf16le(const QString& s, bool bom) {
    QByteArray out = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    out.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    return out;
}

// Always starts with the big-endian mark, then writes each QChar high byte first, so the result
// does not depend on the host's byte order.
QByteArray utf16be(const QString& s) {
    QByteArray out("\xFE\xFF", 2);
    for (QChar c : s) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xFF));
    }
    return out;
}

} // namespace

class TestZeltIniFile final : public QObject {
    Q_OBJECT
private slots:
    void readString_data();
    void readString();
    void encodings_data();
    void encodings();
    void missingFileReadsEmpty();
    void folderReadsEmpty();
    void unreadableFileRaises();
    void writeThenRead();
    void writeOneKeyKeepsTheRest_data();
    void writeOneKeyKeepsTheRest();
    void writeOneKeyToAnUnwritablePlace();
};

void TestZeltIniFile::readString_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // This is the same text that readString passes as the default, so a row that expects def
    // asserts that the key was not found.
    const QString def = QStringLiteral("<default>");
    QTest::newRow("plain value") << QByteArray("[Configurari]\nNumeFirma=ACME\n") << "NumeFirma"
                                 << "ACME";
    QTest::newRow("blanks around key, equals and value")
        << QByteArray("[Configurari]\n   NumeFirma   =   ACME  \t\n") << "NumeFirma"
        << "ACME";
    QTest::newRow("blanks inside the value kept")
        << QByteArray("[Configurari]\nNumeFirma=AC ME\n") << "NumeFirma"
        << "AC ME";
    // The file spells the section in capitals and the key in lower case, while the lookup uses
    // mixed case, so both names match without regard to case.
    QTest::newRow("section and key in another case")
        << QByteArray("[CONFIGURARI]\nnumefirma=ACME\n") << "NumeFirma"
        << "ACME";
    QTest::newRow("section name trimmed") << QByteArray("[  Configurari ]\nNumeFirma=ACME\n") << "NumeFirma"
                                          << "ACME";
    QTest::newRow("comment line sets nothing")
        << QByteArray("[Configurari]\n;NumeFirma=ACME\n") << "NumeFirma" << def;
    QTest::newRow("indented comment")
        << QByteArray("[Configurari]\n   ; NumeFirma=ACME\n") << "NumeFirma" << def;
    // Only the first matching line in the section counts, and later duplicates are ignored.
    QTest::newRow("first occurrence wins")
        << QByteArray("[Configurari]\nNumeFirma=ONE\nNumeFirma=TWO\n") << "NumeFirma"
        << "ONE";
    // The second [Configurari] is not merged into the first, so TrackGPSUser, which exists only
    // there, reads as the default.
    QTest::newRow("first section wins")
        << QByteArray("[Configurari]\nNumeFirma=ONE\n[Configurari]\nNumeFirma=TWO\nTrackGPSUser=u\n")
        << "TrackGPSUser" << def;
    QTest::newRow("quotes kept") << QByteArray("[Configurari]\nNumeFirma=\"ACME\"\n") << "NumeFirma"
                                 << "\"ACME\"";
    // An empty value after the equals sign still counts as a found key, so the result is the empty
    // string and not the default.
    QTest::newRow("present but empty is not the default")
        << QByteArray("[Configurari]\nOraDbName=\n") << "OraDbName"
        << "";
    QTest::newRow("split at the first equals")
        << QByteArray("[Configurari]\nTrackGPSParola=a=b=c\n") << "TrackGPSParola"
        << "a=b=c";
    // Key lines before any section header belong to no section and are skipped.
    QTest::newRow("lines before the first section ignored")
        << QByteArray("NumeFirma=ACME\n[Configurari]\n") << "NumeFirma" << def;
    QTest::newRow("other section not read") << QByteArray("[Alta]\nNumeFirma=ACME\n") << "NumeFirma" << def;
    QTest::newRow("line without equals ignored")
        << QByteArray("[Configurari]\nNumeFirma\n") << "NumeFirma" << def;
    QTest::newRow("CRLF line ends") << QByteArray("[Configurari]\r\nNumeFirma=ACME\r\n") << "NumeFirma"
                                    << "ACME";
    QTest::newRow("CR-only line ends") << QByteArray("[Configurari]\rNumeFirma=ACME\r") << "NumeFirma"
                                       << "ACME";
    QTest::newRow("last line without end") << QByteArray("[Configurari]\nNumeFirma=ACME") << "NumeFirma"
                                           << "ACME";
    QTest::newRow("empty file") << QByteArray() << "NumeFirma" << def;
    // The length of 10 is given because the bytes contain zeros, where a constructor taking only
    // the char pointer would stop; the parser must find nothing rather than throw.
    QTest::newRow("binary garbage") << QByteArray("\x00\x01\xFF\xFE\x80[\x00]=", 10) << "NumeFirma" << def;
}

void TestZeltIniFile::readString() {
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const ZeltIniFile ini = ZeltIniFile::fromBytes(content);
    // This default must stay equal to def in readString_data.
    QCOMPARE(ini.ReadString(QStringLiteral("Configurari"), key, QStringLiteral("<default>")), expected);
}

void TestZeltIniFile::encodings_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    const QString text = QStringLiteral("[Configurari]\r\nNumeFirma=Ștefănescu SRL\r\n");
    const QString name = QStringLiteral("Ștefănescu SRL");
    // Every row holds the same text, with CRLF line ends and non-ASCII letters, and differs only
    // in encoding and mark; all rows must decode to the same name.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << name;
    QTest::newRow("UTF-16 LE with BOM") << utf16le(text, true) << name;
    QTest::newRow("UTF-16 BE with BOM") << utf16be(text) << name;
    QTest::newRow("UTF-8 without BOM") << text.toUtf8() << name;
    // Not valid UTF-8: read as 8-bit text, nothing dropped.
    QTest::newRow("Latin-1 bytes") << QByteArray("[Configurari]\nNumeFirma=Caf\xE9 M\xFCller\n")
                                   << QStringLiteral("Café Müller");
}

void TestZeltIniFile::encodings() {
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    // The section and key are given in a different case than in the file, so each encoding is also
    // checked against case-insensitive lookup.
    QCOMPARE(ZeltIniFile::fromBytes(content).ReadString(QStringLiteral("configurari"),
                                                        QStringLiteral("NUMEFIRMA")),
             expected);
}

void TestZeltIniFile::missingFileReadsEmpty() {
    // The fresh temporary directory is empty, so the path does not exist; fromFile must give an
    // empty file rather than throw, and ReadString returns the given default.
    QTemporaryDir dir;
    const ZeltIniFile ini = ZeltIniFile::fromFile(dir.filePath(QStringLiteral("Odolink.ini")));
    QVERIFY(!ini.SectionExists(QStringLiteral("Configurari")));
    QCOMPARE(
        ini.ReadString(QStringLiteral("Configurari"), QStringLiteral("OraDbName"), QStringLiteral("ZeltDB2")),
        QStringLiteral("ZeltDB2"));
}

void TestZeltIniFile::folderReadsEmpty() {
    QTemporaryDir dir;
    // A directory with the file's name reads like a missing file, not as an error.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Odolink.ini")));
    const ZeltIniFile ini = ZeltIniFile::fromFile(dir.filePath(QStringLiteral("Odolink.ini")));
    QVERIFY(!ini.SectionExists(QStringLiteral("Configurari")));
}

void TestZeltIniFile::unreadableFileRaises() {
    // Reads by the superuser ignore permission bits, so the unreadable case cannot be set up and
    // the test is skipped.
    if (::geteuid() == 0)
        QSKIP("root reads every file");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Odolink.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Configurari]\n");
    f.close();
    // Only the owner's write bit is left and read access is removed, so fromFile must raise
    // EZeltError instead of returning an empty file as it does for a missing path.
    QVERIFY(f.setPermissions(QFileDevice::WriteOwner));
    QVERIFY_THROWS_EXCEPTION(EZeltError, ZeltIniFile::fromFile(path));
}

void TestZeltIniFile::writeThenRead() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DESIGN.INI"));
    ZeltIniFile ini;
    ini.WriteString(QStringLiteral("ZLT_FORMS_PALETTE"), QStringLiteral("1.1"), QStringLiteral("8421504"));
    // The same section in lower case with the same key replaces the first value instead of adding
    // a second section, so 255 is read back.
    ini.WriteString(QStringLiteral("zlt_forms_palette"), QStringLiteral("1.1"), QStringLiteral("255"));
    // The non-ASCII value checks that SaveToFile writes an encoding that fromFile decodes back.
    ini.WriteString(QStringLiteral("ZLT_FORMS_PALETTE"), QStringLiteral("2.3"), QStringLiteral("Ăă"));
    ini.SaveToFile(path);
    const ZeltIniFile back = ZeltIniFile::fromFile(path);
    QCOMPARE(back.ReadString(QStringLiteral("ZLT_FORMS_PALETTE"), QStringLiteral("1.1")),
             QStringLiteral("255"));
    QCOMPARE(back.ReadString(QStringLiteral("ZLT_FORMS_PALETTE"), QStringLiteral("2.3")),
             QStringLiteral("Ăă"));
}

void TestZeltIniFile::writeOneKeyKeepsTheRest_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after");
    // This prefix is shared by several rows: a comment before any section, another section and a
    // blank line, all of which must survive byte for byte.
    const QByteArray head = "; colours picked by hand\r\n[Forms]\r\nTop=5\r\n\r\n";
    QTest::newRow("key replaced; comments, stray lines and other sections kept")
        << head + "[ZLT_FORMS_PALETTE]\r\n1.1=8421504\r\n; my own note\r\n2.3=7\r\nno equals sign\r\n\r\n"
                  "[Other]\r\n2.3=1\r\n"
        << "2.3"
        << head + "[ZLT_FORMS_PALETTE]\r\n1.1=8421504\r\n; my own note\r\n2.3=99\r\nno equals sign\r\n\r\n"
                  "[Other]\r\n2.3=1\r\n";
    // The rewritten entry loses its blanks around key, equals and value and becomes "2.3=99",
    // while the second 2.3 line stays unchanged.
    QTest::newRow("names match without regard to case; the first entry is the one written")
        << QByteArray("[zlt_forms_palette]\r\n 2.3 = 7 \r\n2.3=8\r\n") << "2.3"
        << QByteArray("[zlt_forms_palette]\r\n2.3=99\r\n2.3=8\r\n");
    // The new key goes after the section's last non-blank line, here the comment, so the blank
    // line still separates it from [Other].
    QTest::newRow("new key after the section's last line, before its blank lines")
        << head + "[ZLT_FORMS_PALETTE]\r\n1.1=1\r\n; end of palette\r\n\r\n[Other]\r\nx=1\r\n"
        << "2.3"
        << head + "[ZLT_FORMS_PALETTE]\r\n1.1=1\r\n; end of palette\r\n2.3=99\r\n\r\n[Other]\r\nx=1\r\n";
    QTest::newRow("only the first section of the name is written")
        << QByteArray("[ZLT_FORMS_PALETTE]\r\n1.1=1\r\n[ZLT_FORMS_PALETTE]\r\n2.3=7\r\n") << "2.3"
        << QByteArray("[ZLT_FORMS_PALETTE]\r\n1.1=1\r\n2.3=99\r\n[ZLT_FORMS_PALETTE]\r\n2.3=7\r\n");
    // The last line first gets a CRLF, and then the new section and key follow, each ending in
    // CRLF.
    QTest::newRow("new section at the end of a file without a last line break")
        << QByteArray("; only a comment") << "2.3"
        << QByteArray("; only a comment\r\n[ZLT_FORMS_PALETTE]\r\n2.3=99\r\n");
    // When the file uses LF alone, the added line also ends in LF.
    QTest::newRow("line feeds alone stay line feeds") << QByteArray("[ZLT_FORMS_PALETTE]\n1.1=1\n") << "1.2"
                                                      << QByteArray("[ZLT_FORMS_PALETTE]\n1.1=1\n1.2=99\n");
    // A byte outside ASCII on another line is written back unchanged, not re-encoded.
    QTest::newRow("bytes of another code page on other lines are kept")
        << QByteArray("; culoare aleas\xE3\r\n[ZLT_FORMS_PALETTE]\r\n2.3=7\r\n") << "2.3"
        << QByteArray("; culoare aleas\xE3\r\n[ZLT_FORMS_PALETTE]\r\n2.3=99\r\n");
    QTest::newRow("a UTF-8 file keeps its mark")
        << QByteArray("\xEF\xBB\xBF; \xC8\x98\r\n[ZLT_FORMS_PALETTE]\r\n") << "2.3"
        << QByteArray("\xEF\xBB\xBF; \xC8\x98\r\n[ZLT_FORMS_PALETTE]\r\n2.3=99\r\n");
    QTest::newRow("a UTF-16 file stays UTF-16")
        << utf16le(QStringLiteral("; Șir\r\n[ZLT_FORMS_PALETTE]\r\n2.3=7\r\n"), true) << "2.3"
        << utf16le(QStringLiteral("; Șir\r\n[ZLT_FORMS_PALETTE]\r\n2.3=99\r\n"), true);
    // An empty before leaves the path absent, so WriteKeyToFile must create the file, using CRLF
    // line ends.
    QTest::newRow("a missing file is created")
        << QByteArray() << "2.3" << QByteArray("[ZLT_FORMS_PALETTE]\r\n2.3=99\r\n");
}

void TestZeltIniFile::writeOneKeyKeepsTheRest() {
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DESIGN.INI"));
    // An empty before writes no file, which is how the missing-file row is set up.
    if (!before.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    ZeltIniFile::WriteKeyToFile(path, QStringLiteral("ZLT_FORMS_PALETTE"), key, QStringLiteral("99"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // This compares raw bytes, so any change in line ends, marks or untouched lines fails here,
    // before the value is read back.
    QCOMPARE(f.readAll(), after);
    QCOMPARE(ZeltIniFile::fromFile(path).ReadString(QStringLiteral("ZLT_FORMS_PALETTE"), key),
             QStringLiteral("99"));
}

void TestZeltIniFile::writeOneKeyToAnUnwritablePlace() {
    QTemporaryDir dir;
    // A folder in the file's place.
    const QString path = dir.filePath(QStringLiteral("DESIGN.INI"));
    // mkpath makes a directory at the file's path, which cannot be opened as a file for writing.
    QVERIFY(QDir().mkpath(path));
    QVERIFY_THROWS_EXCEPTION(
        EZeltError,
        ZeltIniFile::WriteKeyToFile(path, QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")));
    // The failed write must leave the directory in place, neither replaced nor removed.
    QVERIFY(QFileInfo(path).isDir());
}

QTEST_GUILESS_MAIN(TestZeltIniFile)
#include "tst_zeltinifile.moc"
