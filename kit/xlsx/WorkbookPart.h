#pragma once

// One part of a workbook package (workbook, styles, shared strings, a
// worksheet) run through the XML events, with the workbook reader's one
// sentence for a part that is not well-formed, and the strict reading of the
// integers these parts hold.

#include "xml/XMLEvents.h"

#include <QByteArrayView>
#include <optional>
#include <string_view>

namespace vellumet {

// Throws ReadError "Part of the workbook couldn’t be read (…)." with the
// parser's description in the parentheses; the events delivered before
// that are not undone.
void parseWorkbookPart(QByteArrayView bytes, XMLEvents::OnStart onStart, XMLEvents::OnEnd onEnd);

// An integer of an attribute or value, read strictly: an optional "+" or "-"
// and decimal digits only, within the 64-bit range; anything else is none.
std::optional<qint64> parseInteger(std::string_view text);

} // namespace vellumet
