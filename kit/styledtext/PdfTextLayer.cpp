#include "styledtext/PdfTextLayer.h"

#include <QByteArrayList>
#include <QString>
#include <algorithm>
#include <optional>

namespace vellumet::PdfTextLayer {

namespace {

// Code points the engine names a glyph by where the text held others, each
// its compatibility decomposition. The CJK radicals supplement and the
// Kangxi radicals lie below the unified ideographs, so the engine picks
// them first for a glyph the two share; ligatures and the contextual forms
// of Arabic are what shaping draws letters with.
struct Stands {
    char16_t first;
    char16_t last;
};
constexpr Stands kStandIns[] = {
    {0x2E80, 0x2FDF}, // CJK radicals supplement, Kangxi radicals
    {0xFB00, 0xFB4F}, // alphabetic presentation forms: ﬁ ﬂ ﬃ, Armenian and Hebrew forms
    {0xFB50, 0xFDFF}, // Arabic presentation forms A
    {0xFE70, 0xFEFE}, // Arabic presentation forms B
};

// A cross-reference entry: ten digits of offset, a space, five of
// generation, a space, the kind and a two-byte end of line.
constexpr qsizetype kXrefEntryLength = 20;
constexpr qsizetype kXrefOffsetDigits = 10;

const QByteArray kBeginMap = QByteArrayLiteral("begincmap");
const QByteArray kStream = QByteArrayLiteral("stream\n");
const QByteArray kLengthKey = QByteArrayLiteral("<< /Length ");

// The Hebrew and Arabic presentation forms begin here.
constexpr char16_t kFirstRightToLeftForm = 0xFB1D;

bool standsIn(uint code) {
    return std::any_of(std::begin(kStandIns), std::end(kStandIns),
                       [code](const Stands& s) { return code >= s.first && code <= s.last; });
}

// What a stand-in stands for: the ideograph of a radical, the letters of a
// ligature or a contextual form (its compatibility decomposition); none for
// anything else.
std::optional<QString> lettersOf(uint code) {
    if (!standsIn(code))
        return std::nullopt;
    const QString decomposed =
        QString(QChar(char16_t(code))).normalized(QString::NormalizationForm_KC);
    if (decomposed.isEmpty() || decomposed == QString(QChar(char16_t(code))))
        return std::nullopt;
    // Viewers read the letters of one right-to-left glyph backwards (Poppler
    // gives lam-alef as alef-lam), so such a glyph keeps its one character.
    if (decomposed.size() > 1 && code >= kFirstRightToLeftForm)
        return std::nullopt;
    return decomposed;
}

// "<65E5>", "<00660069>"
QByteArray hexCodes(const QString& units) {
    QByteArray hex = "<";
    for (const QChar c : units)
        hex += QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
    return hex + '>';
}

// A "<XXXX>" token of one UTF-16 unit; none for anything else.
std::optional<uint> unitOf(const QByteArray& token) {
    if (token.size() != 6 || !token.startsWith('<') || !token.endsWith('>'))
        return std::nullopt;
    bool ok = false;
    const uint code = token.mid(1, 4).toUInt(&ok, 16);
    return ok ? std::optional(code) : std::nullopt;
}

// One line of a bfrange or bfchar section, mended; none when it needs no
// mending. A range of consecutive codes that reaches a stand-in is written
// out code by code, since what they stand for is not consecutive.
std::optional<QByteArray> mendedLine(const QByteArray& line) {
    const QByteArrayList tokens = line.simplified().split(' ');
    if (tokens.size() == 3 && !line.contains('[')) {
        const std::optional<uint> first = unitOf(tokens[0]);
        const std::optional<uint> last = unitOf(tokens[1]);
        const std::optional<uint> start = unitOf(tokens[2]);
        if (!first || !last || !start || *last < *first)
            return std::nullopt;
        const uint end = *start + (*last - *first);
        bool reaches = false;
        for (uint code = *start; code <= end && !reaches; ++code)
            reaches = lettersOf(code).has_value();
        if (!reaches)
            return std::nullopt;
        QByteArray mended = tokens[0] + ' ' + tokens[1] + " [";
        for (uint code = *start; code <= end; ++code)
            mended += hexCodes(lettersOf(code).value_or(QString(QChar(char16_t(code))))) + ' ';
        return mended + ']';
    }
    // A bfchar pair, or a range with its codes listed ("[<2F47>" opens
    // the list).
    bool changed = false;
    QByteArrayList mended;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const bool destination = i > 0 && (tokens.size() == 2 || i > 1);
        const QByteArray opening = tokens[i].startsWith('[') ? QByteArray("[") : QByteArray();
        const QByteArray token = tokens[i].sliced(opening.size());
        const std::optional<uint> unit = destination ? unitOf(token) : std::nullopt;
        const std::optional<QString> letters = unit ? lettersOf(*unit) : std::nullopt;
        mended << (letters ? opening + hexCodes(*letters) : tokens[i]);
        changed = changed || letters.has_value();
    }
    return changed ? std::optional(mended.join(' ')) : std::nullopt;
}

std::optional<QByteArray> mendedMap(const QByteArray& map) {
    bool changed = false;
    QByteArrayList lines = map.split('\n');
    bool inSection = false;
    for (QByteArray& line : lines) {
        if (line.endsWith("beginbfrange") || line.endsWith("beginbfchar")) {
            inSection = true;
        } else if (line == "endbfrange" || line == "endbfchar") {
            inSection = false;
        } else if (inSection) {
            if (std::optional<QByteArray> mended = mendedLine(line)) {
                line = *std::move(mended);
                changed = true;
            }
        }
    }
    return changed ? std::optional(lines.join('\n')) : std::nullopt;
}

// A stretch of the file replaced.
struct Edit {
    qsizetype from = 0;
    qsizetype to = 0;
    QByteArray with;
};

// The edits of the ToUnicode map whose "begincmap" stands at `at`: its
// stream and its length; none when it is not laid out as expected.
std::optional<QList<Edit>> mapEdits(const QByteArray& pdf, qsizetype at) {
    const qsizetype streamKeyword = pdf.lastIndexOf(kStream, at);
    const qsizetype dictionary = pdf.lastIndexOf(kLengthKey, streamKeyword);
    if (streamKeyword < 0 || dictionary < 0)
        return std::nullopt;
    const qsizetype digits = dictionary + kLengthKey.size();
    const qsizetype digitsEnd = pdf.indexOf(' ', digits);
    if (digitsEnd < 0 || pdf.mid(digitsEnd, 4) != " >>\n" || digitsEnd + 4 != streamKeyword)
        return std::nullopt;
    bool ok = false;
    const qsizetype length = pdf.mid(digits, digitsEnd - digits).toLongLong(&ok);
    const qsizetype start = streamKeyword + kStream.size();
    if (!ok || length <= 0 || start + length > pdf.size() || at >= start + length)
        return std::nullopt;
    const std::optional<QByteArray> mended = mendedMap(pdf.mid(start, length));
    if (!mended)
        return QList<Edit>{};
    return QList<Edit>{
        {.from = digits, .to = digitsEnd, .with = QByteArray::number(mended->size())},
        {.from = start, .to = start + length, .with = *mended}};
}

// Where `offset` of the old file is in the new one.
qsizetype shifted(const QList<Edit>& edits, qsizetype offset) {
    qsizetype shift = 0;
    for (const Edit& e : edits)
        if (e.to <= offset)
            shift += e.with.size() - (e.to - e.from);
    return offset + shift;
}

// The edits of the cross-reference table and the offset that names it, for
// the objects the other edits moved; none when the table is not one
// classic table as the engine writes it.
std::optional<QList<Edit>> xrefEdits(const QByteArray& pdf, const QList<Edit>& edits) {
    const QByteArray startKey = QByteArrayLiteral("startxref\n");
    const qsizetype startAt = pdf.lastIndexOf(startKey);
    if (startAt < 0)
        return std::nullopt;
    const qsizetype numberAt = startAt + startKey.size();
    const qsizetype numberEnd = pdf.indexOf('\n', numberAt);
    bool ok = false;
    const qsizetype table = pdf.mid(numberAt, numberEnd - numberAt).toLongLong(&ok);
    if (!ok || table < 0 || table >= startAt || !pdf.mid(table).startsWith("xref\n"))
        return std::nullopt;
    const qsizetype headerAt = table + 5;
    const qsizetype headerEnd = pdf.indexOf('\n', headerAt);
    const QByteArrayList header = pdf.mid(headerAt, headerEnd - headerAt).split(' ');
    bool countOk = false;
    const qsizetype count = header.size() == 2 ? header[1].toLongLong(&countOk) : 0;
    const qsizetype entries = headerEnd + 1;
    if (header.size() != 2 || header[0] != "0" || !countOk ||
        entries + count * kXrefEntryLength > startAt)
        return std::nullopt;
    QList<Edit> result;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype entry = entries + i * kXrefEntryLength;
        if (pdf.at(entry + 17) != 'n')
            continue;
        const qsizetype offset = pdf.mid(entry, kXrefOffsetDigits).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        result.append({.from = entry,
                       .to = entry + kXrefOffsetDigits,
                       .with = QByteArray::number(shifted(edits, offset))
                                   .rightJustified(kXrefOffsetDigits, '0')});
    }
    result.append(
        {.from = numberAt, .to = numberEnd, .with = QByteArray::number(shifted(edits, table))});
    return result;
}

} // namespace

QByteArray withLetters(QByteArray pdf) {
    QList<Edit> edits;
    for (qsizetype at = pdf.indexOf(kBeginMap); at >= 0; at = pdf.indexOf(kBeginMap, at + 1)) {
        const std::optional<QList<Edit>> map = mapEdits(pdf, at);
        if (!map)
            return pdf;
        edits << *map;
    }
    if (edits.isEmpty())
        return pdf;
    const std::optional<QList<Edit>> xref = xrefEdits(pdf, edits);
    if (!xref)
        return pdf;
    edits << *xref;
    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return a.from < b.from; });
    QByteArray mended;
    mended.reserve(pdf.size());
    qsizetype done = 0;
    for (const Edit& e : edits) {
        mended += QByteArrayView(pdf).sliced(done, e.from - done);
        mended += e.with;
        done = e.to;
    }
    mended += QByteArrayView(pdf).sliced(done);
    return mended;
}

} // namespace vellumet::PdfTextLayer
