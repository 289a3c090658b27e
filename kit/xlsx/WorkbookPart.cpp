/*
 * Runs a workbook part through the XML parser, from one block of bytes or piece by piece, and
 * rewords a parse failure for the user. A PartPieces is a function that pushes bytes into a sink,
 * so the streaming overload treats bytes in memory and a zip entry alike. The text readers at the
 * end give none rather than a partial result.
 */
#include "xlsx/WorkbookPart.h"

#include "base/Errors.h"
#include "zip/ZipLimits.h"

#include <charconv>

namespace vellumet {

namespace {

ReadError partUnreadable(const XMLParseError& e) {
    return ReadError(QStringLiteral("Part of the workbook couldn’t be read (") + e.description() +
                     QStringLiteral(")."));
}

} // namespace

void parseWorkbookPart(QByteArrayView bytes, XMLEvents::OnStart onStart, XMLEvents::OnEnd onEnd) {
    try {
        parseXML(bytes, std::move(onStart), std::move(onEnd));
    } catch (const XMLParseError& e) {
        throw partUnreadable(e);
    }
}

void parseWorkbookPart(const PartPieces& pieces, XMLHandler& handler) {
    try {
        XMLStreamParser parser(handler);
        pieces([&](QByteArrayView piece) { parser.feed(piece); });
        parser.finish();
    } catch (const XMLParseError& e) {
        // Anything else thrown by the handler or by the pieces passes through unchanged.
        throw partUnreadable(e);
    }
}

// Holds only a view, so the part's bytes must outlive the returned function. An empty part makes
// no call.
PartPieces wholePart(QByteArrayView part) {
    return [part](const std::function<void(QByteArrayView)>& piece) {
        for (qsizetype at = 0; at < part.size(); at += ZipLimits::streamPiece)
            piece(part.sliced(at, std::min(ZipLimits::streamPiece, part.size() - at)));
    };
}

// The entry is captured by reference: it and the archive's bytes must outlive the returned
// function.
PartPieces entryPieces(const ZipReader::Entry& entry, QByteArrayView archive) {
    return [&entry, archive](const std::function<void(QByteArrayView)>& piece) {
        ZipReader::stream(entry, archive, piece);
    };
}

std::optional<qint64> parseInteger(std::string_view text) {
    // from_chars takes a "-" but no "+"; a "+" must still be followed by a digit.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        // Without this, "+-5" would read as -5.
        if (text.empty() || text.front() < '0' || text.front() > '9')
            return std::nullopt;
    }
    qint64 value = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result r = std::from_chars(text.data(), end, value);
    // Stopping early counts as failure, so "12a" gives none, not 12.
    if (r.ec != std::errc() || r.ptr != end)
        return std::nullopt;
    return value;
}

// Any byte beyond ASCII is neither letter, digit nor "$", so it refuses the
// reference there as parseReference does at its character.
std::optional<FormulaText::Position> cellReference(std::string_view r) {
    qint64 column = 0;
    qint64 row = 0;
    bool sawLetter = false;
    bool sawDigit = false;
    for (size_t i = 0; i < r.size(); ++i) {
        const char c = r[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            if (sawDigit)
                return std::nullopt;
            sawLetter = true;
            // Letters count 1 to 26 in either case: "AB" gives 1 * 26 + 2 = 28, returned as column
            // 27.
            column = column * 26 + ((c | 0x20) - 'a' + 1);
            if (column > FormulaText::kMaxColumnValue || i + 1 == r.size())
                return std::nullopt;
        } else if (c >= '0' && c <= '9') {
            sawDigit = true;
            row = row * 10 + (c - '0');
            if (row > FormulaText::kMaxRowValue)
                return std::nullopt;
        } else if (c != '$') {
            return std::nullopt;
        }
    }
    // "A0" is refused here, before the subtraction could make row -1.
    if (!sawLetter || !sawDigit || row < 1)
        return std::nullopt;
    return FormulaText::Position{.row = row - 1, .column = column - 1};
}

} // namespace vellumet
