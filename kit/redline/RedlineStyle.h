#pragma once

// The redline's colours and the styled text of its segments and paragraphs.

#include "compare/Comparison.h"
#include "redline/RedlineParagraph.h"
#include "styledtext/ReportStyle.h"
#include "styledtext/StyledText.h"

namespace vellumet::RedlineStyle {

// The report colours, named here too as the redline's own.
using ReportStyle::color;
using ReportStyle::deletedHex;
using ReportStyle::insertedHex;
using ReportStyle::movedHex;
using ReportStyle::numberHex;

// The attributes of one segment of a paragraph of the given role.
TextAttributes attributes(const Segment& segment, Row::Role role, double size, const Color& ink);

// One paragraph without a line end: its label in brackets (when `labels`),
// its segments, and its note in parentheses.
StyledText attributed(const RedlineParagraph& paragraph, double size, bool labels);

} // namespace vellumet::RedlineStyle
