/*
 * Walks the raw bytes once with a single cursor and keeps the largest object count it meets. A
 * slash leads to a name, and the names Size and Index lead on to their numbers; the keyword xref
 * leads to a table's sections. The helpers share that cursor and leave it where their reading
 * stopped, so the main loop takes up again at the first byte they did not use. Malformed input
 * ends the helper at work, not the pass.
 */
#include "pdf/DeclaredObjects.h"

#include <QByteArray>
#include <algorithm>
#include <limits>
#include <optional>

namespace vellumet::PDFReader {

namespace {

constexpr qint64 largest = std::numeric_limits<qint64>::max();

bool isWhite(char c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool isDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

bool isRegular(char c) {
    return !isWhite(c) && !isDelimiter(c);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Both numbers must be non-negative, as integer() gives them: the test subtracts instead of
// adding, so it cannot overflow itself.
qint64 sum(qint64 a, qint64 b) {
    return a > largest - b ? largest : a + b;
}

// One pass over the bytes, as the PDF library's lexer would see them where
// the counts live: trailers and cross-reference stream dictionaries are never
// compressed. Every step moves forward, so the pass is linear.
class Scanner {
public:
    explicit Scanner(QByteArrayView bytes) : bytes_(bytes) {}

    qint64 run() {
        while (at_ < bytes_.size()) {
            if (bytes_[at_] == '/')
                nameAndValue();
            else if (bytes_[at_] == 'x' && atKeyword("xref"))
                table();
            else
                ++at_;
        }
        return found_;
    }

private:
    void note(qint64 count) { found_ = std::max(found_, count); }

    void skipWhite() {
        while (at_ < bytes_.size() && isWhite(bytes_[at_]))
            ++at_;
    }

    void skipSpaces() {
        while (at_ < bytes_.size() && bytes_[at_] == ' ')
            ++at_;
    }

    // The neighbours on both sides must not be regular characters, so the "xref" inside
    // "startxref" is passed over: a "t" stands before it.
    bool atKeyword(QByteArrayView word) const {
        const qsizetype end = at_ + word.size();
        return bytes_.sliced(at_).startsWith(word) && (at_ == 0 || !isRegular(bytes_[at_ - 1])) &&
               (end == bytes_.size() || !isRegular(bytes_[end]));
    }

    // A non-negative integer, saturated, when one starts here.
    std::optional<qint64> integer() {
        if (at_ < bytes_.size() && bytes_[at_] == '+')
            ++at_;
        qint64 value = 0;
        const qsizetype start = at_;
        // The bound leaves room for one more digit of up to 9. Once saturated, the value stays at
        // the largest while the remaining digits are still consumed.
        for (; at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '9'; ++at_)
            value = value > (largest - 9) / 10 ? largest : value * 10 + (bytes_[at_] - '0');
        if (at_ == start)
            return std::nullopt;
        return value;
    }

    // A name, with its #xx escapes decoded as the library decodes them.
    QByteArray name() {
        QByteArray decoded;
        for (++at_; at_ < bytes_.size() && isRegular(bytes_[at_]); ++at_) {
            const char c = bytes_[at_];
            if (c == '#' && at_ + 2 < bytes_.size() && hexValue(bytes_[at_ + 1]) >= 0 &&
                hexValue(bytes_[at_ + 2]) >= 0) {
                // "/S#69ze" becomes "Size", since 6 * 16 + 9 is 105, the code of "i".
                decoded += char(hexValue(bytes_[at_ + 1]) * 16 + hexValue(bytes_[at_ + 2]));
                at_ += 2;
            } else {
                decoded += c;
            }
        }
        return decoded;
    }

    // The whole name is compared, so "/SizeX" does not count. After another name the cursor stays
    // before its value, and run() looks for further names inside it.
    void nameAndValue() {
        const QByteArray key = name();
        if (key == "Size") {
            skipWhite();
            if (const std::optional<qint64> size = integer())
                note(*size);
        } else if (key == "Index") {
            skipWhite();
            if (at_ < bytes_.size() && bytes_[at_] == '[') {
                ++at_;
                ranges();
            }
        }
    }

    // The pairs of first object and count of an /Index array.
    void ranges() {
        // "[0 5 10 3]" notes 5, then 13. The closing bracket is no integer and ends the loop.
        for (;;) {
            skipWhite();
            const std::optional<qint64> first = integer();
            skipWhite();
            const std::optional<qint64> count = integer();
            if (!first || !count)
                return;
            note(sum(*first, *count));
        }
    }

    // A cross-reference table: section headers "first count", each followed
    // by its entries "offset generation n|f".
    void table() {
        at_ += 4;
        for (;;) {
            skipWhite();
            const std::optional<qint64> first = integer();
            // Spaces alone are skipped here and below, not line ends: a header "0 6" must not run
            // on into the next line.
            skipSpaces();
            const std::optional<qint64> second = integer();
            if (!first || !second)
                return;
            skipSpaces();
            // "0000000000 65535 f" is an entry and notes nothing, while "0 6" before a line end is
            // a header and notes 6. The word "trailer" yields no integer and ends the table.
            const bool entry = at_ < bytes_.size() && (bytes_[at_] == 'n' || bytes_[at_] == 'f');
            if (entry)
                ++at_;
            else
                note(sum(*first, *second));
        }
    }

    QByteArrayView bytes_;
    qsizetype at_ = 0;
    qint64 found_ = 0;
};

} // namespace

qint64 declaredObjects(QByteArrayView bytes) {
    return Scanner(bytes).run();
}

} // namespace vellumet::PDFReader
