#pragma once

// The redline's colours and the styled text of its segments and paragraphs.

#include "compare/Comparison.h"
#include "redline/RedlineParagraph.h"
#include "styledtext/StyledText.h"

#include <QAnyStringView>

namespace vellumet::RedlineStyle {

// Six hexadecimal digits, red-green-blue, without a leading "#".
inline constexpr QLatin1StringView deletedHex{"C0392B"};  // deleted text (red)
inline constexpr QLatin1StringView insertedHex{"1F5FBF"}; // inserted text (blue)
inline constexpr QLatin1StringView movedHex{"1E8449"};    // moved text and notes (green)
inline constexpr QLatin1StringView numberHex{"FFE07A"};   // background of changed numbers (amber)

// The colour of a hexadecimal text: the whole text read as an unsigned
// 32-bit number in base 16 (an optional leading "+"), its low three bytes
// red, green and blue. Unreadable text gives black.
Color color(QAnyStringView hex);

// The attributes of one segment of a paragraph of the given role.
TextAttributes attributes(const Segment& segment, Row::Role role, double size, const Color& ink);

// One paragraph without a line end: its label in brackets (when `labels`),
// its segments, and its note in parentheses.
StyledText attributed(const RedlineParagraph& paragraph, double size, bool labels);

} // namespace vellumet::RedlineStyle
