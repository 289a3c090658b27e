#pragma once

// The words the document window uses to describe a document it has read:
// its kind and page count ("Word document · about 12 pages") and how a start
// page slot shows its side. Pure functions of their arguments.

#include "document/Document.h"
#include "models/Modes.h"
#include "views/common/DropSlotWidget.h"

namespace vellumet::views {

// "<kind> · [about ]<n> page[s]": the plural for every count but exactly 1.
QString kindAndPages(const ExtractedDocument& doc);

// The slot of `side` holding `doc`, or empty without one.
SlotContent documentSlotContent(models::Side side, const ExtractedDocument* doc);

} // namespace vellumet::views
