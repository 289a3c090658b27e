#pragma once

// RTF 1.x of a styled text, written by hand: Qt has no RTF writer. Fonts,
// sizes, bold, colours, background, underline, strike-through and paragraph
// spacing are kept; the text is escaped so that nothing in it can open a
// group or start a control word.

#include "styledtext/StyledText.h"

#include <QByteArray>

namespace vellumet::RtfWriter {

// The whole text as one RTF document in 7-bit ASCII: characters outside
// ASCII as \uN with a "?" fallback (non-BMP characters as their UTF-16
// surrogate pair), line ends as paragraph ends, tabs as \tab; other control
// characters are dropped and an unpaired surrogate becomes U+FFFD. Never
// fails.
QByteArray rtf(const StyledText& text);

} // namespace vellumet::RtfWriter
