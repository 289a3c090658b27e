#include "document/PlainText.h"

#include "base/Errors.h"
#include "text/SoftHyphen.h"
#include "text/Text.h"
#include "text/TextEncoding.h"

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
        text::removeSoftHyphens(joined);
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

    // What the bytes cut so far held beyond ASCII.
    const text::UTF8Tally& tally() const { return tally_; }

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
        QString text = text::utf8String(bytes, tally_);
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
        w = std::remove(units, units + w, text::kSoftHyphen.unicode()) - units;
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
    text::UTF8Tally tally_;
    BlockCollector blocks_;
    int page_ = 1;
    bool started_ = false;
    qsizetype resume_ = 0; // bytes of the unused rest already searched for blank lines
};

// Bytes in another encoding as UTF-8, piece by piece: a UTF-16 unit or
// surrogate pair cut between two pieces waits for the rest, and every
// U+FEFF at the start of UTF-16 is dropped, as its byte-order mark.
class ToUTF8 {
public:
    explicit ToUTF8(text::TextEncoding encoding) : encoding_(encoding) {}

    QByteArray take(QByteArrayView bytes, bool end) {
        if (encoding_ == text::TextEncoding::windows1252) {
            if (std::optional<QString> windows = text::windows1252String(bytes))
                return windows->toUtf8();
            return bytes.toByteArray();
        }
        QByteArray all = held_;
        all.append(bytes);
        qsizetype usable = end ? all.size() : all.size() - all.size() % 2;
        if (!end && usable >= 2 && QChar::isHighSurrogate(unitBefore(all, usable)))
            usable -= 2;
        held_ = all.sliced(usable);
        QString text = text::utf16String(QByteArrayView(all).first(usable), encoding_);
        if (!started_) {
            qsizetype marks = 0;
            while (marks < text.size() && text[marks] == QChar(kByteOrderMarkUnit))
                ++marks;
            text.remove(0, marks);
            started_ = !text.isEmpty();
        }
        return text.toUtf8();
    }

private:
    static constexpr char16_t kByteOrderMarkUnit = 0xFEFF;

    // The UTF-16 unit that ends `bytes` at `end`.
    char16_t unitBefore(const QByteArray& bytes, qsizetype end) const {
        const auto first = uchar(bytes[end - 2]);
        const auto second = uchar(bytes[end - 1]);
        return encoding_ == text::TextEncoding::utf16LittleEndian ? char16_t(first | second << 8)
                                                                  : char16_t(second | first << 8);
    }

    text::TextEncoding encoding_;
    QByteArray held_;
    bool started_ = false;
};

ExtractedDocument cutWhole(QByteArrayView utf8, const QString& name) {
    Cutter cutter(name);
    cutter.cut(utf8, true);
    return cutter.finish();
}

// Reads the device to its end a megabyte at a time and cuts what it reads,
// as UTF-8 or through `transcoder`; `head` holds the bytes read before.
ExtractedDocument cutDevice(QIODevice& device, const QString& name, Cutter& cutter, QByteArray head,
                            ToUTF8* transcoder) {
    QByteArray buffer;
    qsizetype filled = 0; // bytes in the buffer not used yet
    QByteArray raw;
    for (bool first = true;; first = false) {
        // A paragraph longer than the buffer grows it, never a read.
        const auto makeRoom = [&](qsizetype bytes) {
            if (buffer.size() - filled < std::max(bytes, kReadBytes / 2))
                buffer.resize(std::max({kReadBytes, 2 * buffer.size(), filled + bytes}));
        };
        qint64 got = 0;
        if (first) {
            raw = std::move(head);
            got = raw.size();
        } else {
            raw.resize(kReadBytes);
            got = device.read(raw.data(), raw.size());
        }
        if (got < 0)
            throw FileReadError::reading(name, FileReadError::clause(device.errorString()));
        const bool end = !first && got == 0;
        const QByteArrayView read = QByteArrayView(raw).first(got);
        const QByteArray utf8 = transcoder ? transcoder->take(read, end) : QByteArray();
        const QByteArrayView piece = transcoder ? QByteArrayView(utf8) : read;
        makeRoom(piece.size());
        std::memcpy(buffer.data() + filled, piece.data(), size_t(piece.size()));
        filled += piece.size();
        const qsizetype used = cutter.cut(QByteArrayView(buffer.constData(), filled), end);
        filled -= used;
        std::memmove(buffer.data(), buffer.constData() + used, size_t(filled));
        if (end)
            return cutter.finish();
    }
}

// The first bytes of the device, enough to tell a byte-order mark when it
// holds that many.
QByteArray readHead(QIODevice& device, const QString& name) {
    QByteArray head(text::kLongestByteOrderMark, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < head.size()) {
        const qint64 got = device.read(head.data() + filled, head.size() - filled);
        if (got < 0)
            throw FileReadError::reading(name, FileReadError::clause(device.errorString()));
        if (got == 0)
            break;
        filled += qsizetype(got);
    }
    head.truncate(filled);
    return head;
}

} // namespace

ExtractedDocument PlainText::read(QByteArrayView bytes, const QString& name) {
    const std::optional<text::ByteOrderMark> mark = text::byteOrderMark(bytes);
    if (mark && mark->encoding != text::TextEncoding::utf8)
        return cutWhole(ToUTF8(mark->encoding).take(bytes, true), name);
    Cutter cutter(name);
    cutter.cut(bytes, true);
    if (mark || text::encodingOf(cutter.tally()) == text::TextEncoding::utf8)
        return cutter.finish();
    return cutWhole(ToUTF8(text::TextEncoding::windows1252).take(bytes, true), name);
}

ExtractedDocument PlainText::read(QIODevice& device, const QString& name) {
    const qint64 start = device.pos();
    QByteArray head = readHead(device, name);
    const std::optional<text::ByteOrderMark> mark = text::byteOrderMark(head);
    if (mark && mark->encoding != text::TextEncoding::utf8) {
        ToUTF8 transcoder(mark->encoding);
        Cutter cutter(name);
        return cutDevice(device, name, cutter, std::move(head), &transcoder);
    }
    // Most text is UTF-8: it is read so, and read again from the start when
    // its bytes turn out to be in the older code page.
    {
        Cutter cutter(name);
        ExtractedDocument asUTF8 = cutDevice(device, name, cutter, std::move(head), nullptr);
        if (mark || text::encodingOf(cutter.tally()) == text::TextEncoding::utf8 ||
            device.isSequential() || !device.seek(start))
            return asUTF8;
    }
    ToUTF8 transcoder(text::TextEncoding::windows1252);
    Cutter cutter(name);
    return cutDevice(device, name, cutter, QByteArray(), &transcoder);
}

} // namespace vellumet
