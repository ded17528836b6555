/*
 * Reads ini text into an in-memory list of sections and entries, and writes it back in two ways.
 * fromFile and fromBytes decode the bytes by their byte-order mark and build FSections; the
 * lookups and WriteString work on that list, and SaveToFile rewrites the whole file from it.
 * WriteKeyToFile does not parse into FSections: it edits the file's own text through withKey,
 * which finds sections and keys by the same rules as fromBytes, so that every untouched byte
 * survives. Names are compared without regard to case everywhere.
 */
#include "ZeltIniFile.h"

#include "ZeltCodePage.h"
#include "ZeltError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Blanks as the classic Trim takes them: every control character and the space.
QString trimmed(QStringView s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    // Every code unit up to 0x20 counts as blank, so tabs and stray control characters are cut
    // along with spaces.
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b).toString();
}

bool isReturn(char c) {
    return c == '\r';
}
bool isReturn(QChar c) {
    return c == u'\r';
}
bool isLineFeed(char c) {
    return c == '\n';
}
bool isLineFeed(QChar c) {
    return c == u'\n';
}

// The file's text with one key written, as the reader finds keys. `Text` is the file's bytes for an
// 8-bit or UTF-8 file (lines are cut at their bytes, so the untouched ones keep every byte) or its
// characters for a UTF-16 file; `decode` and `encode` convert one line.
template <class Text, class Decode, class Encode>
Text withKey(const Text& text, const QString& section, const QString& key, const QString& value,
             Decode decode, Encode encode) {
    struct Line {
        qsizetype start;
        qsizetype end;  // where the line break begins
        qsizetype next; // where the next line begins
    };
    QList<Line> lines;
    Text newline;
    // Splits the text into lines. A CR, an LF or a CR LF pair each end one line; a final line
    // without a break gets next == end.
    for (qsizetype pos = 0; pos < text.size();) {
        qsizetype end = pos;
        while (end < text.size() && !isReturn(text.at(end)) && !isLineFeed(text.at(end)))
            ++end;
        qsizetype next = end;
        if (next < text.size()) {
            const bool pair =
                isReturn(text.at(next)) && next + 1 < text.size() && isLineFeed(text.at(next + 1));
            next += pair ? 2 : 1;
            // The first line break in the file sets the break used for every added line, so a file
            // written with LF keeps LF; a file with no break at all gets CR LF.
            if (newline.isEmpty())
                newline = text.mid(end, next - end);
        }
        lines.append(Line{pos, end, next});
        pos = next;
    }
    if (newline.isEmpty())
        newline = encode(QStringLiteral("\r\n"));
    const Text entry = encode(key + u'=' + value);

    // Comment lines and lines without "=" count here too, so a new key goes after a section's
    // trailing comment and before the blank lines that follow the section.
    qsizetype sectionLast = -1; // the section's last line that is not blank
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        const QString line = trimmed(decode(text.mid(l.start, l.end - l.start)));
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // Only the first section of the name counts, as for the reader.
            if (inSection)
                break;
            // The name between the brackets is trimmed before comparing, so "[ Main ]" matches the
            // section "main".
            if (trimmed(QStringView(line).mid(1, line.size() - 2)).compare(section, Qt::CaseInsensitive) ==
                0) {
                inSection = true;
                sectionLast = i;
            }
            continue;
        }
        if (!inSection || line.isEmpty())
            continue;
        sectionLast = i;
        const qsizetype eq = line.indexOf(u'=');
        // A line that starts with ";" holds no key, even when it contains "=".
        if (line.startsWith(u';') || eq < 0)
            continue;
        // Only the span from the line's start to its break is replaced, so the original break
        // stays. For example "  Key = old" followed by LF becomes "Key=new" followed by the same
        // LF.
        if (trimmed(QStringView(line).left(eq)).compare(key, Qt::CaseInsensitive) == 0)
            return text.left(l.start) + entry + text.mid(l.end);
    }
    if (sectionLast >= 0) {
        const Line& l = lines[sectionLast];
        // The section's last line ends the file without a break, so a break is added before the
        // entry and none after it.
        if (l.next == l.end)
            return text + newline + entry;
        // Otherwise the entry is inserted just after that line's break, ahead of any blank lines
        // that follow.
        return text.left(l.next) + entry + newline + text.mid(l.next);
    }
    Text out = text;
    // A file whose last line has no break gets one, so the new section header starts on its own
    // line.
    if (!lines.isEmpty() && lines.last().next == lines.last().end)
        out += newline;
    return out + encode(u'[' + section + u']') + newline + entry + newline;
}

} // namespace

// UTF-8 and UTF-16 are chosen only by their byte-order mark, which is dropped from the text; any
// other bytes are decoded with the system code page.
QString ZeltIniFile::decodeText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        return dec.decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringDecoder::Utf16BE);
        return dec.decode(bytes.mid(2));
    }
    return ZeltCodePage::decode(bytes);
}

ZeltIniFile ZeltIniFile::fromFile(const QString& path) {
    const QFileInfo info(path);
    // A missing path or a folder gives an empty file rather than an error.
    if (!info.exists() || info.isDir())
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EZeltError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    return fromBytes(f.readAll());
}

ZeltIniFile ZeltIniFile::fromBytes(const QByteArray& bytes) {
    ZeltIniFile ini;
    const QString text = decodeText(bytes);
    Section* current = nullptr;
    bool currentIsDuplicate = false;
    // Entries of a repeated section are collected here and thrown away, so they never reach the
    // first section of that name.
    Section ignored;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    // The loop runs while pos <= n, so empty text, or text ending in a break, passes once more
    // with an empty line, which is then skipped. For "a\n", n = 2: the first pass reads "a" and
    // sets pos to 2; the second reads an empty line and sets pos to 3.
    while (pos <= n) {
        qsizetype end = pos;
        while (end < n && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        const QString line = trimmed(QStringView(text).mid(pos, end - pos));
        // A CR LF pair is consumed as one break; a lone CR or LF still ends a line.
        if (end < n && text.at(end) == u'\r' && end + 1 < n && text.at(end + 1) == u'\n')
            ++end;
        pos = end + 1;

        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = trimmed(QStringView(line).mid(1, line.size() - 2));
            currentIsDuplicate = ini.findSection(name) != nullptr;
            if (currentIsDuplicate) {
                current = &ignored;
            } else {
                ini.FSections.append(Section{name, {}});
                // The pointer is taken only after the append, because appending may move the
                // earlier sections.
                current = &ini.FSections.last();
            }
            continue;
        }
        // Lines before the first section header have nowhere to go and are dropped.
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        Entry e{trimmed(QStringView(line).left(eq)), trimmed(QStringView(line).mid(eq + 1))};
        const bool seen =
            std::any_of(current->entries.cbegin(), current->entries.cend(),
                        [&](const Entry& x) { return x.key.compare(e.key, Qt::CaseInsensitive) == 0; });
        // Only the first entry of a key in a section is kept.
        if (!seen)
            current->entries.append(std::move(e));
    }
    return ini;
}

const ZeltIniFile::Section* ZeltIniFile::findSection(const QString& name) const {
    for (const Section& s : FSections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

bool ZeltIniFile::SectionExists(const QString& section) const {
    return findSection(section) != nullptr;
}

bool ZeltIniFile::ValueExists(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    if (!s)
        return false;
    return std::any_of(s->entries.cbegin(), s->entries.cend(),
                       [&](const Entry& e) { return e.key.compare(key, Qt::CaseInsensitive) == 0; });
}

QString ZeltIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return e.value;
    return def;
}

// Changes the in-memory list only. A missing section is added at the end, and the value of the
// first matching key is replaced.
void ZeltIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    Section* target = nullptr;
    for (Section& s : FSections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0) {
            target = &s;
            break;
        }
    if (!target) {
        FSections.append(Section{section, {}});
        target = &FSections.last();
    }
    for (Entry& e : target->entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = value;
            return;
        }
    target->entries.append(Entry{key, value});
}

void ZeltIniFile::SaveToFile(const QString& path) const {
    QString text;
    for (const Section& s : FSections) {
        // Each section is written with CR LF breaks and a blank line after it. Comments and
        // repeated sections from the file that was read are not in FSections, so they are not
        // written.
        text += u'[' + s.name + QStringLiteral("]\r\n");
        for (const Entry& e : s.entries)
            text += e.key + u'=' + e.value + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(ZeltCodePage::encode(text)) < 0 || !f.commit())
        throw EZeltError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, f.errorString()));
}

void ZeltIniFile::WriteKeyToFile(const QString& path, const QString& section, const QString& key,
                                 const QString& value) {
    QByteArray bytes;
    const QFileInfo info(path);
    if (info.exists() && !info.isDir()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw EZeltError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
        bytes = f.readAll();
    }

    QByteArray out;
    // The file keeps its encoding. The byte-order mark is copied unchanged and only the bytes
    // after it are edited. A missing file leaves bytes empty, so it is written in the code page
    // with CR LF breaks.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        out = bytes.left(3) + withKey(
                                  bytes.mid(3), section, key, value,
                                  [](const QByteArray& b) { return QString::fromUtf8(b); },
                                  [](const QString& s) { return s.toUtf8(); });
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // UTF-16 text is decoded as a whole and cut into lines at characters, because cutting it
        // at bytes would split code units.
        const bool little = bytes.startsWith("\xFF\xFE");
        const auto encoding = little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
        QStringDecoder decode(encoding);
        const QString text = decode(bytes.mid(2));
        const QString edited = withKey(
            text, section, key, value, [](const QString& s) { return s; },
            [](const QString& s) { return s; });
        QStringEncoder encode(encoding);
        out = bytes.left(2) + QByteArray(encode(edited));
    } else {
        out = withKey(
            bytes, section, key, value, [](const QByteArray& b) { return ZeltCodePage::decode(b); },
            [](const QString& s) { return ZeltCodePage::encode(s); });
    }

    QSaveFile f(path);
    // Writing fewer bytes than out.size() also counts as a failure. Without a commit, QSaveFile
    // discards the temporary file and leaves the old file in place.
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
        throw EZeltError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, f.errorString()));
}
