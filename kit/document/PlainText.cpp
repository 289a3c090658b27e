#include "document/PlainText.h"

#include "base/Errors.h"
#include "text/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vellumet {

namespace {

constexpr QChar kFormFeed = u'\f';

// A character breaks lines when its first scalar is LF, VT, FF, CR, NEL, LS
// or PS; a CR LF pair is one character and one break.
QStringList nonEmptyLines(QStringView piece) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        if (!text::isLineBreak(piece[i].unicode()))
            continue;
        if (i > start)
            lines.append(piece.sliced(start, i - start).toString());
        if (piece[i] == u'\r' && i + 1 < piece.size() && piece[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < piece.size())
        lines.append(piece.sliced(start).toString());
    return lines;
}

// Whether any of four UTF-16 units (one in each 16 bits) may be a line
// break or a form feed: one below U+000E or beyond ASCII. Below U+0080 a
// subtraction borrows across units only from a unit that is below U+000E
// itself, so for ASCII the answer is exact.
bool mayHoldBreak(std::uint64_t four) {
    constexpr std::uint64_t kUnits = 0x0001000100010001ull;
    const bool beyondAscii = (four & (0xFF80 * kUnits)) != 0;
    const bool belowFeeds = ((four - 0x000E * kUnits) & ~four & (0x8000 * kUnits)) != 0;
    return beyondAscii || belowFeeds;
}

// The position of the first line break or form feed (a form feed is one)
// among `n` units, or `n`. Four units are tested at once; a text beyond
// ASCII is checked unit by unit where it may hold one.
qsizetype firstBreakOrFeed(const char16_t* units, qsizetype n) {
    qsizetype at = 0;
    for (; at + 4 <= n; at += 4) {
        std::uint64_t four;
        std::memcpy(&four, units + at, sizeof four);
        if (!mayHoldBreak(four))
            continue;
        for (qsizetype k = at; k < at + 4; ++k)
            if (text::isLineBreak(units[k]))
                return k;
    }
    while (at < n && !text::isLineBreak(units[at]))
        ++at;
    return at;
}

// A text cut from a longer decoded one gives back the room it will never
// use when that is more than an eighth of it: text decoded from multi-byte
// UTF-8 takes fewer units than it had bytes.
void squeezeSlack(QString& text) {
    if (text.capacity() - text.size() > text.size() / 8)
        text.squeeze();
}

} // namespace

ExtractedDocument ExtractedDocument::plainText(const QString& input, const QString& name) {
    QString normalized = input;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    QList<Block> blocks;
    int page = 1;
    for (QStringView piece : QStringView(normalized).split(u"\n\n")) {
        const qsizetype formFeeds = piece.count(kFormFeed);
        page += int(formFeeds);
        QString joined;
        if (formFeeds > 0) {
            QString withoutFeeds = piece.toString();
            withoutFeeds.remove(kFormFeed);
            joined = nonEmptyLines(withoutFeeds).join(u' ');
        } else {
            joined = nonEmptyLines(piece).join(u' ');
        }
        QString trimmed = text::trimSpacesAndTabs(joined);
        if (trimmed.isEmpty())
            continue;
        const int id = int(blocks.size());
        blocks.append(Block{.id = id,
                            .kind = BlockKind::paragraph(),
                            .text = std::move(trimmed),
                            .page = page,
                            .paragraph = id + 1});
    }
    return ExtractedDocument(name, SourceFormat::text, std::move(blocks), page, false, {}, {});
}

namespace {

// Editors add the UTF-8 byte-order mark silently: it is no text of the
// document, and kept it would differ from the same text saved without it.
constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

// Bytes a device is read by: large enough that reading costs few calls,
// small enough that the buffer stays a small part of the text it reads.
constexpr qint64 kReadBytes = qint64(1) << 20;

// Cuts paragraphs from UTF-8 bytes given piece by piece. A paragraph ends
// at two line feeds with at most one carriage return between them (the
// blank line of the text once CR LF became LF), so a cut is known from the
// bytes alone: no byte of a multi-byte sequence is a line feed, and a line
// feed ends every ill-formed one.
class Cutter {
public:
    explicit Cutter(QString name) : name_(std::move(name)) {}

    // Cuts the paragraphs whose blank line `bytes` holds and returns how
    // many bytes it used; the rest begins the bytes of the next call. With
    // `end`, everything is used.
    qsizetype cut(QByteArrayView bytes, bool end) {
        qsizetype start = 0;
        if (!started_) {
            if (!end && bytes.size() < kByteOrderMark.size() && kByteOrderMark.startsWith(bytes))
                return 0; // too few bytes yet to tell a byte-order mark
            if (bytes.startsWith(kByteOrderMark))
                start = kByteOrderMark.size();
            started_ = true;
            resume_ = 0;
        }
        const char* const d = bytes.data();
        const qsizetype n = bytes.size();
        qsizetype scan = start + resume_;
        while (scan < n) {
            const void* found = std::memchr(d + scan, '\n', size_t(n - scan));
            if (!found) {
                scan = n;
                break;
            }
            const qsizetype lf = static_cast<const char*>(found) - d;
            // The blank line's second line feed, directly or after one
            // carriage return; without the bytes to tell, wait for them.
            qsizetype second = -1;
            if (lf + 1 < n && d[lf + 1] == '\n') {
                second = lf + 1;
            } else if (lf + 2 < n && d[lf + 1] == '\r' && d[lf + 2] == '\n') {
                second = lf + 2;
            } else if (!end && (lf + 1 == n || (lf + 2 == n && d[lf + 1] == '\r'))) {
                scan = lf;
                break;
            }
            if (second < 0) {
                scan = lf + 1;
                continue;
            }
            addParagraph(bytes.sliced(start, lf - start));
            start = second + 1;
            scan = start;
        }
        if (end) {
            addParagraph(bytes.sliced(start));
            start = n;
            scan = n;
        }
        resume_ = scan - start;
        return start;
    }

    ExtractedDocument finish() {
        return ExtractedDocument(std::move(name_), SourceFormat::text, blocks_.take(), page_, false,
                                 {}, {});
    }

private:
    // One paragraph's bytes: its form feeds count as pages, its lines that
    // are not empty are joined by one space, and the result is trimmed of
    // spaces and tabs; a paragraph left empty makes no block.
    void addParagraph(QByteArrayView bytes) {
        if (bytes.isEmpty())
            return;
        QString text = text::utf8String(bytes);
        char16_t* const units = reinterpret_cast<char16_t*>(text.data());
        const qsizetype n = text.size();
        qsizetype formFeeds = 0;
        // Most paragraphs are one line: up to the first line break or form
        // feed every character stays where it is.
        qsizetype w = firstBreakOrFeed(units, n);
        bool breakSince = false; // a line break since the last character kept
        for (qsizetype r = w; r < n; ++r) {
            const char16_t c = units[r];
            if (c == u'\f') {
                ++formFeeds;
                continue;
            }
            if (text::isLineBreak(c)) {
                breakSince = w > 0;
                continue;
            }
            if (breakSince) {
                units[w++] = u' ';
                breakSince = false;
            }
            units[w++] = c;
        }
        page_ += int(formFeeds);
        const QStringView trimmed = text::trimmedSpacesAndTabs(QStringView(units, w));
        if (trimmed.isEmpty())
            return;
        if (trimmed.data() != text.constData()) {
            text = trimmed.toString();
        } else {
            text.truncate(trimmed.size());
            squeezeSlack(text);
        }
        const int id = int(blocks_.size());
        blocks_.append(Block{.id = id,
                             .kind = BlockKind::paragraph(),
                             .text = std::move(text),
                             .page = page_,
                             .paragraph = id + 1});
    }

    QString name_;
    BlockCollector blocks_;
    int page_ = 1;
    bool started_ = false;
    qsizetype resume_ = 0; // bytes of the unused rest already searched for blank lines
};

} // namespace

ExtractedDocument PlainText::read(QByteArrayView bytes, const QString& name) {
    Cutter cutter(name);
    cutter.cut(bytes, true);
    return cutter.finish();
}

ExtractedDocument PlainText::read(QIODevice& device, const QString& name) {
    Cutter cutter(name);
    QByteArray buffer;
    qsizetype filled = 0; // bytes in the buffer not used yet
    for (;;) {
        // A paragraph longer than the buffer grows it, never a read.
        if (buffer.size() - filled < kReadBytes / 2)
            buffer.resize(std::max<qsizetype>(kReadBytes, 2 * buffer.size()));
        const qint64 got = device.read(buffer.data() + filled, buffer.size() - filled);
        if (got < 0)
            throw FileReadError::reading(name, FileReadError::clause(device.errorString()));
        filled += qsizetype(got);
        const bool end = got == 0;
        const qsizetype used = cutter.cut(QByteArrayView(buffer.constData(), filled), end);
        filled -= used;
        std::memmove(buffer.data(), buffer.constData() + used, size_t(filled));
        if (end)
            return cutter.finish();
    }
}

} // namespace vellumet
