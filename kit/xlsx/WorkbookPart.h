#pragma once

// One part of a workbook package (workbook, styles, shared strings, a
// worksheet) run through the XML events, with the workbook reader's one
// sentence for a part that is not well-formed.

#include "xml/XMLEvents.h"

#include <QByteArrayView>

namespace vellumet {

// Throws ReadError "Part of the workbook couldn’t be read (…)." with the
// parser's description in the parentheses; the events delivered before
// that are not undone.
void parseWorkbookPart(QByteArrayView bytes, XMLEvents::OnStart onStart, XMLEvents::OnEnd onEnd);

} // namespace vellumet
