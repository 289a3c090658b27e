#pragma once

// The parts of a workbook package (workbook, styles, shared strings, a
// worksheet) streamed through the XML events: their pieces, whole or as
// inflate hands them over, the parse of a part with the workbook reader's
// one sentence for one that is not well-formed, and the strict reading of
// the integers these parts hold.

#include "base/Errors.h"
#include "xml/XMLEvents.h"
#include "zip/ZipReader.h"

#include <QByteArrayView>
#include <functional>
#include <optional>
#include <string_view>

namespace vellumet {

// A part that is not well-formed XML: "Part of the workbook couldn’t be
// read (…)." with the parser's description in the parentheses, until the
// reader that knows the workbook's name names it.
class PartUnreadable : public ReadError {
public:
    explicit PartUnreadable(QString description);
    const QString& description() const { return description_; }
    // "Part of “name” is damaged and couldn’t be read (…)."
    ReadError naming(const QString& workbook) const;

private:
    QString description_;
};

// Throws PartUnreadable; the events delivered before that are not undone.
void parseWorkbookPart(QByteArrayView bytes, XMLEvents::OnStart onStart, XMLEvents::OnEnd onEnd);

// Hands a part's bytes over in order, calling `piece` once per piece, and
// `look` with each piece before that, where it is made (see
// ZipReader::stream).
using PartPieces = std::function<void(const ZipReader::Sink& piece, const ZipReader::Sink& look)>;

// The same for a part that arrives in pieces, into a handler of its own;
// what the pieces or the handler throw passes through.
void parseWorkbookPart(const PartPieces& pieces, XMLHandler& handler);

// A handler that has seen nothing yet, for each parse of a part; it must
// stay alive until the parse ends (an std::optional emplaced does).
using FreshHandler = std::function<XMLHandler&()>;

// The same for a worksheet or the shared strings, the large parts, read by
// the workbook's own scanner (XMLScanner) as they are inflated. Where the
// scanner gives up (a DOCTYPE, an undeclared prefix, malformed markup), the
// part is inflated again and parsed from its start by libxml2 into a second
// fresh handler, so what it accepts and the sentence of what it refuses stay
// libxml2's. The pieces are then asked for twice, so a part streamed from
// the package spends its streaming budget twice.
void parseLargePart(const PartPieces& pieces, const FreshHandler& handler);

// The pieces of a part held whole, cut as inflate would cut them (fed at
// once, the parser would first copy all of it).
PartPieces wholePart(QByteArrayView part);
// The pieces of one entry of `archive` as inflate hands them over, so no
// part is ever held whole; a damaged entry's failure, or
// ZipReader::StreamBudgetSpent, comes out of the call. Both views must
// outlive the pieces.
PartPieces entryPieces(const ZipReader::Entry& entry, QByteArrayView archive);

// An integer of an attribute or value, read strictly: an optional "+" or "-"
// and decimal digits only, within the 64-bit range; anything else is none.
std::optional<qint64> parseInteger(std::string_view text);

} // namespace vellumet
