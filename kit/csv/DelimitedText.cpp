#include "csv/DelimitedText.h"

#include "base/Quoted.h"
#include "text/UTF8.h"
#include "workbook/BlockArray.h"

#include <QFileInfo>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vellumet::DelimitedText {

namespace {

template <typename Unit> bool isLineBreakUnit(Unit c) {
    return c == Unit('\n') || c == Unit('\r');
}

// Whether a piece of text is its last, or more may follow.
enum class Piece { more, last };

// The walk of splitDelimited, over UTF-16 units or over the bytes of valid
// UTF-8 alike: every unit that ends or opens a field (quote, delimiter, CR,
// LF) is ASCII, and no byte of a multi-byte UTF-8 sequence or unit of a
// surrogate pair is. Each field and each row's end goes to a sink, so that
// a reader builds its grid without a list of rows. A field is handed over
// as a stretch of the text itself unless it holds an escaped quote or text
// after its closing quote, so a huge quoted field is never copied here.
//
// The text may be one piece of a longer one: unless it is the last piece,
// the walk stops before the first field whose end it cannot see (no
// delimiter or line break after it, a quote still open, a closing quote or
// a CR as the last unit, which the next unit could make an escaped quote
// or a CR LF) and returns where that field starts, so the next walk takes
// it up from there with the piece that follows; rowStarted carries over.
// The whole text, or the last piece, is walked to its end, n returned.
template <typename Unit, typename Sink> class FieldWalk {
public:
    FieldWalk(const Unit* text, qsizetype n, Unit delimiter, Sink& sink)
        : text_(text), n_(n), delimiter_(delimiter), sink_(sink) {}

    qsizetype walk(bool& rowStarted, Piece piece) {
        qsizetype i = 0;
        while (true) {
            const qsizetype start = i;
            const Field f = i < n_ && text_[i] == kQuote ? quoted(i + 1) : plain(i);
            const qsizetype j = f.end;
            // A quote still open, or closed by the last unit, ends here too.
            if (piece == Piece::more && (j == n_ || (text_[j] == Unit('\r') && j + 1 == n_)))
                return start;
            if (j == n_) {
                if (f.length > 0 || rowStarted || f.quoteLeftOpen) {
                    sink_.field(f.at, f.length);
                    sink_.endRow();
                }
                return n_;
            }
            sink_.field(f.at, f.length);
            if (sink_.stopped())
                return n_;
            i = j + 1;
            if (text_[j] == delimiter_) {
                rowStarted = true;
                continue;
            }
            sink_.endRow();
            rowStarted = false;
            if (text_[j] == Unit('\r') && i < n_ && text_[i] == Unit('\n'))
                ++i;
        }
    }

private:
    static constexpr Unit kQuote = Unit('"');

    // A field's text, and the unit that ends it (n at the text's end).
    struct Field {
        const Unit* at;
        qsizetype length;
        qsizetype end;
        bool quoteLeftOpen = false;
    };

    Field plain(qsizetype i) const {
        const qsizetype j = endOfPlain(i);
        return {.at = text_ + i, .length = j - i, .end = j};
    }

    // The field whose opening quote stands just before `i`.
    Field quoted(qsizetype i) {
        Field f{.at = text_ + i, .length = 0, .end = n_};
        bool buffered = false; // the field is in buffer_, unescaped
        while (true) {
            const qsizetype close = nextQuote(i);
            if (close < 0) {
                if (buffered)
                    buffer_.append(text_ + i, size_t(n_ - i));
                else
                    f = {.at = text_ + i, .length = n_ - i, .end = n_};
                i = n_;
                f.quoteLeftOpen = true;
                break;
            }
            if (close + 1 < n_ && text_[close + 1] == kQuote) {
                if (!buffered)
                    buffer_.clear();
                buffered = true;
                buffer_.append(text_ + i, size_t(close + 1 - i));
                i = close + 2;
                continue;
            }
            if (buffered) {
                buffer_.append(text_ + i, size_t(close - i));
            } else {
                f.at = text_ + i;
                f.length = close - i;
            }
            i = close + 1;
            break;
        }
        // After the closing quote the field goes on as plain text.
        f.end = endOfPlain(i);
        if (f.end > i && !buffered) {
            buffer_.assign(f.at, size_t(f.length));
            buffered = true;
        }
        if (buffered) {
            buffer_.append(text_ + i, size_t(f.end - i));
            f.at = buffer_.data();
            f.length = qsizetype(buffer_.size());
        }
        return f;
    }

    // The first delimiter or line break at or after `from`, or n.
    qsizetype endOfPlain(qsizetype from) const {
        qsizetype j = from;
#if defined(__SSE2__)
        if constexpr (sizeof(Unit) == 1) {
            const __m128i delimiters = _mm_set1_epi8(char(delimiter_));
            const __m128i returns = _mm_set1_epi8('\r');
            const __m128i feeds = _mm_set1_epi8('\n');
            for (; j + 16 <= n_; j += 16) {
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_ + j));
                const int ends = _mm_movemask_epi8(_mm_or_si128(
                    _mm_or_si128(_mm_cmpeq_epi8(b, delimiters), _mm_cmpeq_epi8(b, returns)),
                    _mm_cmpeq_epi8(b, feeds)));
                if (ends != 0)
                    return j + std::countr_zero(unsigned(ends));
            }
        }
#endif
        while (j < n_ && text_[j] != delimiter_ && !isLineBreakUnit(text_[j]))
            ++j;
        return j;
    }

    // The first quote at or after `from`, or -1.
    qsizetype nextQuote(qsizetype from) const {
        if constexpr (sizeof(Unit) == 1) {
            const void* at = std::memchr(text_ + from, '"', size_t(n_ - from));
            return at ? static_cast<const Unit*>(at) - text_ : -1;
        } else {
            const qsizetype at = QStringView(text_ + from, n_ - from).indexOf(QChar(kQuote));
            return at < 0 ? -1 : from + at;
        }
    }

    const Unit* const text_;
    const qsizetype n_;
    const Unit delimiter_;
    Sink& sink_;
    std::basic_string<Unit> buffer_; // a field with an escaped quote or text after one
};

template <typename Unit, typename Sink>
qsizetype walkFields(const Unit* text, qsizetype n, Unit delimiter, Sink& sink, bool& rowStarted,
                     Piece piece) {
    return FieldWalk<Unit, Sink>(text, n, delimiter, sink).walk(rowStarted, piece);
}

template <typename Unit, typename Sink>
void walkFields(const Unit* text, qsizetype n, Unit delimiter, Sink& sink) {
    bool rowStarted = false;
    walkFields(text, n, delimiter, sink, rowStarted, Piece::last);
}

struct ListSink {
    QList<QStringList> rows;
    QStringList row;
    void field(const char16_t* f, qsizetype n) { row.append(QStringView(f, n).toString()); }
    void endRow() { rows.append(std::exchange(row, {})); }
    bool stopped() const { return false; }
};

// Whether bytes are well-formed UTF-8; runs of ASCII are checked 32 bytes
// at a time.
bool isWellFormedUTF8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        if (i + 32 <= n) {
            quint64 words[4];
            std::memcpy(words, p + i, 32);
            if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ull) == 0) {
                i += 32;
                continue;
            }
        }
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const text::UTF8Sequence sequence = text::utf8Sequence(p, i, n);
        if (!sequence.wellFormed)
            return false;
        i += sequence.length;
    }
    return true;
}

// Decodes a field of UTF-8 into `out`; the number of units, or -1 when the
// field is not well-formed. `out` has room for n + 15 units (a byte never
// gives more than one unit; runs of ASCII are widened 16 bytes at a time,
// the last such store reaching past the field), and the 16 bytes from any
// byte of the field on may be read while they lie within `readable` bytes
// of its start, so a short field of ASCII takes one load and two stores.
qsizetype decodeField(const uchar* p, qsizetype n, qsizetype readable, char16_t* out) {
    qsizetype i = 0;
    qsizetype k = 0;
    while (i < n) {
#if defined(__SSE2__)
        if (i + 16 <= readable) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            unsigned nonASCII = unsigned(_mm_movemask_epi8(bytes));
            if (n - i < 16)
                nonASCII |= ~0u << (n - i);
            const int ascii = nonASCII ? std::countr_zero(nonASCII) : 16;
            if (ascii > 0) {
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                                 _mm_unpacklo_epi8(bytes, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 8),
                                 _mm_unpackhi_epi8(bytes, zero));
                i += ascii;
                k += ascii;
                continue;
            }
        }
#endif
        const uchar b0 = p[i];
        if (b0 < 0x80) {
            out[k++] = b0;
            ++i;
            continue;
        }
        const text::UTF8Sequence sequence = text::utf8Sequence(p, i, n);
        if (!sequence.wellFormed)
            return -1;
        if (sequence.scalar >= 0x10000) {
            out[k++] = QChar::highSurrogate(sequence.scalar);
            out[k++] = QChar::lowSurrogate(sequence.scalar);
        } else {
            out[k++] = char16_t(sequence.scalar);
        }
        i += sequence.length;
    }
    return k;
}

// Feeds the grid builder. Empty fields and blank rows are only counted, and
// placed when a filled cell follows them: trailing ones would be trimmed
// anyway, and a file of blank lines then builds nothing per line. What is
// placed is charged to the budget; the first field it cannot pay for ends
// the grid, and the rest of the file is only walked.
//
// Placed fields are decoded (or copied) into a buffer and queued, and the
// builder takes the queue as one batch, so that the look-ups of many
// distinct texts wait on memory together. A field longer than a shared
// block is decoded into its own text, which the grid keeps without
// copying, and appended on its own.
class GridSink {
public:
    GridSink(const QString& sheetName, qint64 budget)
        : builder_(sheetName), units_(new char16_t[kUnits + kStoreSlack]), left_(budget) {
        queue_.reserve(kQueued);
    }

    // For a file of this many bytes, before the first field: a large one
    // has its grid laid out at once for as much as it likely holds.
    void expectBytes(qint64 bytes) {
        if (bytes < kLargeFileBytes)
            return;
        builder_.expect({.cells = bytes / kBytesPerCell,
                         .rows = bytes / kBytesPerRow,
                         .texts = bytes / kBytesPerText,
                         .textUnits = bytes / kBytesPerTextUnit});
    }

    // The bytes being walked: decoding a field that lies among them (not
    // one the walk unescaped into a buffer of its own) may read ahead up
    // to their end.
    void setBytes(QByteArrayView bytes) {
        bytesBegin_ = bytes.data();
        bytesEnd_ = bytes.data() + bytes.size();
    }

    void field(const char16_t* f, qsizetype n) {
        if (!place(n == 0))
            return;
        if (n > kLongField) {
            appendNow(QStringView(f, n));
            return;
        }
        char16_t* at = room(n);
        std::copy_n(f, n, at);
        queue(at, n);
    }
    bool stopped() const { return malformed_; }
    // Whether a field of bytes was not well-formed UTF-8; the walk stopped
    // there and the grid is to be dropped.
    bool malformed() const { return malformed_; }

    // A field of well-formed UTF-8, decoded only when it may be placed.
    void field(const char* f, qsizetype n) {
        if (n == 0) {
            place(true);
            return;
        }
        if (full_ || n > kLongField) {
            if (!isWellFormedUTF8(QByteArrayView(f, n))) {
                malformed_ = true;
                return;
            }
            if (place(false))
                appendNow(QString::fromUtf8(f, n));
            return;
        }
        char16_t* at = room(n);
        const bool inBytes = f >= bytesBegin_ && f < bytesEnd_;
        const qsizetype readable = inBytes ? bytesEnd_ - f : n;
        const qsizetype length = decodeField(reinterpret_cast<const uchar*>(f), n, readable, at);
        if (length < 0) {
            malformed_ = true;
            return;
        }
        if (place(false))
            queue(at, length);
    }

    void endRow() {
        if (!rowOpen_)
            ++blankRows_;
        rowOpen_ = false;
        emptyFields_ = 0;
    }

    // Whether the budget ended the grid before the file did.
    bool full() const { return full_; }
    SheetGrid build() && {
        flush();
        return std::move(builder_).build();
    }

private:
    // Fields past this many units skip the buffer and the queue.
    static constexpr qsizetype kLongField = 4096;
    // Files from this size on are large enough for expectBytes to matter.
    static constexpr qint64 kLargeFileBytes = qint64(8) << 20;
    // Bytes of a file per cell, row, distinct text and unit of distinct
    // text, on the low side of what sheets of values and words hold (most
    // run to 6 to 12 bytes a cell, 100 or more a row, some thousands of
    // bytes and a unit or two per byte in distinct texts): guessing too
    // many costs address space only, too few the time expecting saves.
    static constexpr qint64 kBytesPerCell = 4;
    static constexpr qint64 kBytesPerRow = 32;
    static constexpr qint64 kBytesPerText = 32;
    static constexpr qint64 kBytesPerTextUnit = 4;
    // The buffer holds a few fields that long; the queue enough cells for
    // dozens of rows of a usual width.
    static constexpr qsizetype kUnits = 4 * kLongField;
    static constexpr qsizetype kStoreSlack = 16; // see decodeField
    static constexpr qsizetype kQueued = 256;

    // Room for a field of n units in the buffer, which the queue holding
    // views into it empties before it is reused.
    char16_t* room(qsizetype n) {
        if (used_ + n > kUnits) {
            flush();
            used_ = 0;
        }
        char16_t* at = units_.get() + used_;
        used_ += n;
        return at;
    }

    void queue(const char16_t* at, qsizetype n) {
        queue_.push_back(
            {.value = QStringView(at, n), .startsRow = std::exchange(startsRow_, false)});
        if (qsizetype(queue_.size()) == kQueued)
            flush();
    }

    // Empties the queue; the buffer is not reused before room() says so.
    void flush() {
        builder_.appendTexts(queue_);
        queue_.clear();
    }

    template <typename Text> void appendNow(const Text& text) {
        flush();
        if (std::exchange(startsRow_, false))
            builder_.appendRow();
        builder_.appendText(text);
    }

    // Counts an empty field, or readies the row for a filled one and charges
    // the budget for it and what it places before it; false when the field
    // is not to be appended.
    bool place(bool empty) {
        if (empty) {
            ++emptyFields_;
            return false;
        }
        if (full_)
            return false;
        const qint64 rows = rowOpen_ ? 0 : blankRows_ + 1;
        if (rows + emptyFields_ + 1 > left_) {
            full_ = true;
            return false;
        }
        left_ -= rows + emptyFields_ + 1;
        if (!rowOpen_) {
            if (blankRows_ > 0) {
                flush();
                for (; blankRows_ > 0; --blankRows_)
                    builder_.appendRow();
            }
            startsRow_ = true;
            rowOpen_ = true;
        }
        for (; emptyFields_ > 0; --emptyFields_)
            queue(nullptr, 0);
        return true;
    }

    SheetGrid::Builder builder_;
    std::unique_ptr<char16_t[]> units_; // queued fields' units
    qsizetype used_ = 0;                // units of the buffer in use
    std::vector<SheetGrid::Builder::QueuedText> queue_;
    const char* bytesBegin_ = nullptr; // see setBytes
    const char* bytesEnd_ = nullptr;
    qint64 left_;               // positions and rows the budget still pays for
    qsizetype blankRows_ = 0;   // rows without a filled field since the last filled row
    qsizetype emptyFields_ = 0; // empty fields since the last filled one in this row
    bool rowOpen_ = false;      // this row has a filled field, so the builder has the row
    bool startsRow_ = false;    // the next cell queued starts that row
    bool full_ = false;
    bool malformed_ = false;
};

const char16_t* units(QStringView text) {
    return text.utf16();
}

Workbook workbookOf(GridSink&& sink, const QString& name, const QString& sheet, bool tabs,
                    bool text) {
    QStringList notes;
    if (!text)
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

QString sheetName(const QString& name) {
    const QString base = QFileInfo(name).completeBaseName();
    return base.isEmpty() ? QStringLiteral("Sheet1") : base;
}

// The bytes of a file a piece at a time, from a source: a buffer refilled
// as the walk goes on, grown (doubling) only when what the walk left of
// the piece before, a field whose end was not read yet, fills half of it.
// The first bytes are kept apart for weighing whether the file is text.
class SourcePieces {
public:
    SourcePieces(const ByteSource& source, qsizetype pieceBytes)
        : source_(source), capacity_(std::max<qsizetype>(pieceBytes, 16)) {
        data_ = static_cast<char*>(LargeMemory::allocate(size_t(capacity_)));
        fill();
    }
    SourcePieces(const SourcePieces&) = delete;
    SourcePieces& operator=(const SourcePieces&) = delete;
    ~SourcePieces() { LargeMemory::release(data_, size_t(capacity_)); }

    QByteArrayView bytes() const { return QByteArrayView(data_ + begin_, end_ - begin_); }
    // Whether bytes() runs to the end of the file.
    bool last() const { return ended_; }
    // Drops the first `walked` bytes of bytes() and reads on: afterwards
    // bytes() holds more than it kept, or last() holds.
    void next(qsizetype walked) {
        begin_ += walked;
        const qsizetype kept = end_ - begin_;
        if (kept > capacity_ / 2) {
            const qsizetype grown = 2 * capacity_;
            char* data = static_cast<char*>(LargeMemory::allocate(size_t(grown)));
            std::memcpy(data, data_ + begin_, size_t(kept));
            LargeMemory::release(data_, size_t(capacity_));
            data_ = data;
            capacity_ = grown;
        } else {
            std::memmove(data_, data_ + begin_, size_t(kept));
        }
        begin_ = 0;
        end_ = kept;
        fill();
    }
    // The first bytes of the file, as many as looksLikeText can weigh (or
    // the whole file when it is shorter).
    QByteArrayView start() const { return start_; }

private:
    void fill() {
        while (end_ < capacity_ && !ended_) {
            const qsizetype got = source_(data_ + end_, capacity_ - end_);
            if (got <= 0) {
                ended_ = true;
                break;
            }
            if (start_.size() < kWeighedUTF8Bytes)
                start_.append(data_ + end_, std::min(got, kWeighedUTF8Bytes - start_.size()));
            end_ += got;
        }
    }

    const ByteSource& source_;
    qsizetype capacity_;
    char* data_ = nullptr;
    qsizetype begin_ = 0; // bytes() is [begin_, end_)
    qsizetype end_ = 0;
    bool ended_ = false;
    QByteArray start_;
};

// All the bytes at once, as the one and last piece.
struct WholeBytes {
    QByteArrayView all;
    qsizetype from = 0;
    QByteArrayView bytes() const { return all.sliced(from); }
    bool last() const { return true; }
    void next(qsizetype walked) { from += walked; }
    QByteArrayView start() const { return all; }
};

// Well-formed UTF-8, after its byte-order mark or without one, decodes
// alike under every rule decodeText could apply, so it is split as it is.
// Whether it is well-formed is found field by field while each is
// decoded: bytes outside fields are quotes, delimiters and line breaks.
template <typename Pieces>
std::optional<Workbook> readUTF8Pieces(Pieces& pieces, qint64 expectedBytes, const QString& name,
                                       bool tabs, qint64 maxStoredCells) {
    const QByteArrayView first = pieces.bytes();
    if (first.startsWith("\xFF\xFE") || first.startsWith("\xFE\xFF"))
        return std::nullopt;
    const qsizetype mark = first.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    pieces.next(mark);
    char delimiter = '\t';
    if (!tabs) {
        // The first line decides, however long it is.
        bool lineEnded = false;
        while (true) {
            const FirstLineDelimiter found = detectUTF8Delimiter(pieces.bytes());
            delimiter = char(found.delimiter);
            lineEnded = found.lineEnded;
            if (lineEnded || pieces.last())
                break;
            pieces.next(0);
        }
    }
    const QString sheet = sheetName(name);
    GridSink sink(sheet, maxStoredCells);
    sink.expectBytes(expectedBytes);
    bool rowStarted = false;
    while (true) {
        const QByteArrayView piece = pieces.bytes();
        sink.setBytes(piece);
        const qsizetype walked = walkFields(piece.data(), piece.size(), delimiter, sink, rowStarted,
                                            pieces.last() ? Piece::last : Piece::more);
        if (sink.malformed())
            return std::nullopt;
        if (pieces.last())
            break;
        pieces.next(walked);
    }
    return workbookOf(std::move(sink), name, sheet, tabs,
                      utf8LooksLikeText(pieces.start().sliced(mark)));
}

} // namespace

QString tooLargeNote(const QString& sheet) {
    return quoted(sheet) +
           QStringLiteral(" is too large to read whole; the rest wasn\u2019t compared.");
}

QString notTextNote() {
    return QStringLiteral("This file doesn\u2019t look like text; it may not be a CSV file.");
}

QList<QStringList> splitDelimited(QStringView text, std::optional<char16_t> delimiter) {
    ListSink sink;
    walkFields(units(text), text.size(), delimiter.value_or(detectDelimiter(text)), sink);
    return std::move(sink.rows);
}

Workbook readWorkbook(QByteArrayView bytes, const QString& name, bool tabs,
                      const ReadBudget& budget) {
    if (std::optional<Workbook> read = readUTF8Workbook(bytes, name, tabs, budget))
        return *std::move(read);
    return readText(decodeText(bytes), name, tabs, budget);
}

std::optional<Workbook> readUTF8Workbook(QByteArrayView bytes, const QString& name, bool tabs,
                                         const ReadBudget& budget) {
    WholeBytes whole{.all = bytes};
    return readUTF8Pieces(whole, bytes.size(), name, tabs, budget.maxStoredCells);
}

std::optional<Workbook> readUTF8Source(const ByteSource& source, qint64 expectedBytes,
                                       const QString& name, bool tabs, const ReadBudget& budget) {
    SourcePieces pieces(source, budget.pieceBytes);
    return readUTF8Pieces(pieces, expectedBytes, name, tabs, budget.maxStoredCells);
}

Workbook readText(QString text, const QString& name, bool tabs, const ReadBudget& budget) {
    const QString sheet = sheetName(name);
    GridSink sink(sheet, budget.maxStoredCells);
    walkFields(units(text), text.size(), tabs ? u'\t' : detectDelimiter(text), sink);
    return workbookOf(std::move(sink), name, sheet, tabs, looksLikeText(text));
}

} // namespace vellumet::DelimitedText
