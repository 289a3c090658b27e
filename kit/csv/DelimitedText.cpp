#include "csv/DelimitedText.h"

#include "text/Text.h"

#include <QFileInfo>
#include <limits>
#include <memory>
#include <unicode/ucnv.h>

namespace vellumet::DelimitedText {

namespace {

// How much of a text looksLikeText weighs: enough for any header and a
// few hundred rows, and a fixed cost however large the file.
constexpr qsizetype kScalarsLookedAt = 65536;
// Scalars of text per bad scalar that still count as text: a stray control
// or replacement character in a real file passes, binary data does not.
constexpr qsizetype kScalarsPerBadScalar = 50;

constexpr char16_t kQuote = u'"';
constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kByteOrderMark = 0xFEFF;

// UTF-16 of either order, never refused: a lone surrogate or an odd last
// byte becomes one U+FFFD, as the lenient UTF-8 route does.
enum class ByteOrder { littleEndian, bigEndian };

QString utf16String(QByteArrayView bytes, ByteOrder order) {
    const bool littleEndian = order == ByteOrder::littleEndian;
    const auto unitAt = [&](qsizetype i) {
        const auto lo = uchar(bytes[littleEndian ? i : i + 1]);
        const auto hi = uchar(bytes[littleEndian ? i + 1 : i]);
        return char16_t(lo | (hi << 8));
    };
    const qsizetype units = bytes.size() / 2;
    QString text(units + bytes.size() % 2, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    qsizetype n = 0;
    for (qsizetype u = 0; u < units; ++u) {
        const char16_t c = unitAt(2 * u);
        if (QChar::isHighSurrogate(c) && u + 1 < units &&
            QChar::isLowSurrogate(unitAt(2 * (u + 1)))) {
            out[n++] = c;
            out[n++] = unitAt(2 * ++u);
        } else {
            out[n++] = QChar::isSurrogate(c) ? kReplacement : c;
        }
    }
    if (bytes.size() % 2)
        out[n++] = kReplacement;
    text.truncate(n);
    qsizetype marks = 0;
    while (marks < text.size() && text[marks] == QChar(kByteOrderMark))
        ++marks;
    return text.remove(0, marks);
}

// Windows-1252 through ICU, whose table gives the five undefined bytes as
// C1 controls; none if the converter refuses the bytes anyway.
std::optional<QString> windows1252String(QByteArrayView bytes) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(
        ucnv_open("windows-1252", &status), &ucnv_close);
    if (U_FAILURE(status))
        return std::nullopt;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    if (bytes.size() >= std::numeric_limits<int32_t>::max())
        return std::nullopt;
    // A single-byte code page: one UTF-16 unit per byte, and room for the
    // terminator ICU writes.
    QString text(bytes.size() + 1, Qt::Uninitialized);
    const int32_t length =
        ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()), int32_t(text.size()),
                      bytes.data(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    text.truncate(length);
    return text;
}

bool isBad(char32_t c) {
    return (c < 32 && c != u'\t' && c != u'\n' && c != u'\r') || c == 127 ||
           (c >= 128 && c <= 159) || c == kReplacement;
}

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r';
}

// The walk of splitDelimited, handing each field and each row's end to a
// sink, so that a reader can build its grid without a list of rows.
// Every character that ends or opens a field is a single UTF-16 unit, so
// walking units walks scalars; surrogate pairs pass through untouched.
template <typename Sink> void walkFields(QStringView text, char16_t delimiter, Sink& sink) {
    const qsizetype n = text.size();
    const auto endOfPlain = [&](qsizetype from) {
        qsizetype j = from;
        while (j < n && text[j] != delimiter && !isLineBreak(text[j]))
            ++j;
        return j;
    };
    qsizetype i = 0;
    bool rowStarted = false; // a field of this row was already handed over
    QString buffer;          // a field with a quoted part, as it is unescaped
    while (true) {
        bool quoteLeftOpen = false;
        bool usedBuffer = false;
        qsizetype j;
        if (i < n && text[i] == kQuote) {
            usedBuffer = true;
            buffer.clear();
            ++i;
            while (true) {
                const qsizetype close = text.indexOf(kQuote, i);
                if (close < 0) {
                    buffer.append(text.mid(i));
                    i = n;
                    quoteLeftOpen = true;
                    break;
                }
                buffer.append(text.mid(i, close - i));
                i = close + 1;
                if (i < n && text[i] == kQuote) {
                    buffer.append(kQuote);
                    ++i;
                    continue;
                }
                break;
            }
            // After the closing quote the field goes on as plain text.
            j = endOfPlain(i);
            buffer.append(text.mid(i, j - i));
        } else {
            j = endOfPlain(i);
        }
        const QStringView field = usedBuffer ? QStringView(buffer) : text.mid(i, j - i);
        if (j == n) {
            if (!field.isEmpty() || rowStarted || quoteLeftOpen) {
                sink.field(field);
                sink.endRow();
            }
            return;
        }
        sink.field(field);
        if (text[j] == delimiter) {
            rowStarted = true;
            i = j + 1;
            continue;
        }
        sink.endRow();
        rowStarted = false;
        i = j + 1;
        if (text[j] == u'\r' && i < n && text[i] == u'\n')
            ++i;
    }
}

struct ListSink {
    QList<QStringList> rows;
    QStringList row;
    void field(QStringView f) { row.append(f.toString()); }
    void endRow() { rows.append(std::exchange(row, {})); }
};

// Feeds the grid builder. Empty fields and blank rows are only counted, and
// placed when a filled cell follows them: trailing ones would be trimmed
// anyway, and a file of blank lines then builds nothing per line. What is
// placed is charged to the budget; the first field it cannot pay for ends
// the grid, and the rest of the file is only walked.
class GridSink {
public:
    GridSink(const QString& sheetName, qint64 budget) : builder_(sheetName), left_(budget) {}

    void field(QStringView f) {
        if (f.isEmpty()) {
            ++emptyFields_;
            return;
        }
        if (full_)
            return;
        const qint64 rows = rowOpen_ ? 0 : blankRows_ + 1;
        if (rows + emptyFields_ + 1 > left_) {
            full_ = true;
            return;
        }
        left_ -= rows + emptyFields_ + 1;
        if (!rowOpen_) {
            for (; blankRows_ >= 0; --blankRows_)
                builder_.appendRow();
            blankRows_ = 0;
            rowOpen_ = true;
        }
        for (; emptyFields_ > 0; --emptyFields_)
            builder_.appendText(QStringView());
        builder_.appendText(f);
    }

    void endRow() {
        if (!rowOpen_)
            ++blankRows_;
        rowOpen_ = false;
        emptyFields_ = 0;
    }

    // Whether the budget ended the grid before the file did.
    bool full() const { return full_; }
    SheetGrid build() && { return std::move(builder_).build(); }

private:
    SheetGrid::Builder builder_;
    qint64 left_;               // positions and rows the budget still pays for
    qsizetype blankRows_ = 0;   // rows without a filled field since the last filled row
    qsizetype emptyFields_ = 0; // empty fields since the last filled one in this row
    bool rowOpen_ = false;      // this row has a filled field, so the builder has the row
    bool full_ = false;
};

QString sheetName(const QString& name) {
    const QString base = QFileInfo(name).completeBaseName();
    return base.isEmpty() ? QStringLiteral("Sheet1") : base;
}

} // namespace

QString tooLargeNote(const QString& sheet) {
    return QStringLiteral("\u201C") + sheet +
           QStringLiteral("\u201D is too large to read whole; the rest wasn\u2019t compared.");
}

QString notTextNote() {
    return QStringLiteral("This file doesn\u2019t look like text; it may not be a CSV file.");
}

QString decodeText(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return text::utf8String(bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return utf16String(bytes, ByteOrder::littleEndian);
    if (bytes.startsWith("\xFE\xFF"))
        return utf16String(bytes, ByteOrder::bigEndian);
    // Qt's validator and decoder agree with the strict decoder on valid
    // bytes and are several times faster on a large file; anything they
    // refuse still goes through the strict decoder.
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    if (std::optional<QString> strict = text::strictUTF8String(bytes))
        return *std::move(strict);
    if (std::optional<QString> windows = windows1252String(bytes))
        return *std::move(windows);
    return text::utf8String(bytes);
}

bool looksLikeText(QStringView text) {
    qsizetype seen = 0;
    qsizetype bad = 0;
    for (qsizetype i = 0; i < text.size() && seen < kScalarsLookedAt; ++seen)
        bad += isBad(text::nextScalar(text, i)) ? 1 : 0;
    return seen >= kScalarsPerBadScalar * bad;
}

char16_t detectDelimiter(QStringView text) {
    qsizetype commas = 0;
    qsizetype tabs = 0;
    qsizetype semicolons = 0;
    bool inQuotes = false;
    for (const QChar c : text) {
        if (c == kQuote)
            inQuotes = !inQuotes;
        else if (inQuotes)
            continue;
        else if (isLineBreak(c))
            break;
        else if (c == u',')
            ++commas;
        else if (c == u'\t')
            ++tabs;
        else if (c == u';')
            ++semicolons;
    }
    if (commas >= tabs && commas >= semicolons)
        return u',';
    return tabs >= semicolons ? u'\t' : u';';
}

QList<QStringList> splitDelimited(QStringView text, std::optional<char16_t> delimiter) {
    ListSink sink;
    walkFields(text, delimiter.value_or(detectDelimiter(text)), sink);
    return std::move(sink.rows);
}

Workbook readWorkbook(QByteArrayView bytes, const QString& name, bool tabs) {
    return readText(decodeText(bytes), name, tabs);
}

Workbook readText(QString text, const QString& name, bool tabs) {
    return readText(std::move(text), name, tabs, WorkbookLimits::maxStoredCells);
}

Workbook readText(QString text, const QString& name, bool tabs, qint64 maxStoredCells) {
    const QString sheet = sheetName(name);
    GridSink sink(sheet, maxStoredCells);
    walkFields(text, tabs ? u'\t' : detectDelimiter(text), sink);
    QStringList notes;
    if (!looksLikeText(text))
        notes.append(notTextNote());
    if (sink.full())
        notes.append(tooLargeNote(sheet));
    return Workbook{
        .name = name,
        .format = tabs ? SheetFormat::tsv : SheetFormat::csv,
        .sheets = {std::move(sink).build()},
        .notes = std::move(notes),
    };
}

} // namespace vellumet::DelimitedText
