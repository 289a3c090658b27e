/*
 * Turns the bytes of a package part into XML events and strict integers. A part comes as a
 * callable that pushes its pieces into two sinks, cut from memory or inflated from an archive
 * entry. Small parts go straight to the libxml2 parser, while large ones try the faster scanner
 * first and start over with the parser if it gives up. The parser's own errors leave as
 * PartUnreadable, and other exceptions pass through unchanged.
 */
#include "xlsx/PartStreaming.h"

#include "base/Errors.h"
#include "base/Quoted.h"
#include "xml/XMLScanner.h"
#include "zip/ZipLimits.h"

#include <charconv>

namespace vellumet {

// The base class is built first and only copies the description into its sentence, so moving it
// into the member afterwards is sound.
PartUnreadable::PartUnreadable(QString description)
    : ReadError(QStringLiteral("Part of the workbook couldn’t be read (") + description +
                QStringLiteral(").")),
      description_(std::move(description)) {}

ReadError PartUnreadable::naming(const QString& workbook) const {
    return ReadError(QStringLiteral("Part of ") + quoted(workbook) +
                     QStringLiteral(" is damaged and couldn’t be read (") + description_ +
                     QStringLiteral(")."));
}

namespace {

PartUnreadable partUnreadable(const XMLParseError& e) {
    return PartUnreadable(e.description());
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
        XMLStreamParser parser(handler, {.scannedAhead = true});
        pieces([&](QByteArrayView piece) { parser.feed(piece); },
               [&](QByteArrayView piece) { parser.scanAhead(piece); });
        parser.finish();
    } catch (const XMLParseError& e) {
        throw partUnreadable(e);
    }
}

namespace {

// Thrown out of the pieces to stop inflating a part the scanner gave up on.
struct ScannerGaveUp {};

} // namespace

void parseLargePart(const PartPieces& pieces, const FreshHandler& handler) {
    XMLScanner scanner(handler());
    try {
        pieces(
            [&](QByteArrayView piece) {
                if (!scanner.feed(piece))
                    throw ScannerGaveUp();
            },
            [](QByteArrayView) {});
        // A false result here falls out of the try just as ScannerGaveUp does, so both lead to the
        // second parse; any other exception leaves the function.
        if (scanner.finish())
            return;
    } catch (const ScannerGaveUp&) {
    }
    parseWorkbookPart(pieces, handler());
}

PartPieces wholePart(QByteArrayView part) {
    return [part](const ZipReader::Sink& piece, const ZipReader::Sink& look) {
        for (qsizetype at = 0; at < part.size(); at += ZipLimits::streamPiece) {
            // The last piece is whatever remains, and an empty part yields no pieces at all.
            const QByteArrayView next =
                part.sliced(at, std::min(ZipLimits::streamPiece, part.size() - at));
            look(next);
            piece(next);
        }
    };
}

PartPieces entryPieces(const ZipReader::Entry& entry, QByteArrayView archive) {
    // The entry is held by reference and the archive as a view, so the callable can be run twice
    // but owns neither.
    return [&entry, archive](const ZipReader::Sink& piece, const ZipReader::Sink& look) {
        ZipReader::stream(entry, archive, piece, look);
    };
}

std::optional<qint64> parseInteger(std::string_view text) {
    // Most are a few digits (an index, a style): read here, without the
    // general reader's set-up; 18 digits cannot leave the 64-bit range.
    if (!text.empty() && text.size() <= 18) {
        qint64 value = 0;
        size_t i = 0;
        for (; i < text.size(); ++i) {
            // A character below '0' wraps to a huge unsigned value, so one comparison rejects both
            // sides: '-' gives 45 - 48, far above 9.
            const unsigned digit = unsigned(text[i]) - '0';
            if (digit >= 10)
                break;
            value = value * 10 + qint64(digit);
        }
        if (i == text.size())
            return value;
    }
    // from_chars takes a "-" but no "+"; a "+" must still be followed by a digit.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        // Without this test "+-5" would lose its plus and be read as -5.
        if (text.empty() || text.front() < '0' || text.front() > '9')
            return std::nullopt;
    }
    qint64 value = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result r = std::from_chars(text.data(), end, value);
    // Both checks are needed: "12x" converts without error but stops at the x, while a value
    // beyond 64 bits consumes every digit and reports an error.
    if (r.ec != std::errc() || r.ptr != end)
        return std::nullopt;
    return value;
}

} // namespace vellumet
