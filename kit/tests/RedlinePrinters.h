/*
 * Supplies the PrintTo overloads that GoogleTest picks up by argument-dependent lookup, which is
 * why they live in namespace vellumet. They build on each other: a styled text prints its runs, a
 * run its attributes, and attributes their font and colours. Include it wherever these types are
 * compared, or failures fall back to a less readable form.
 */
#pragma once

// Readable printing of styled text and redline paragraphs, so a failing
// expectation shows which run or paragraph differs, and a short maker of
// text attributes for test tables.

#include "CompareTestSupport.h"
#include "redline/RedlineParagraph.h"
#include "styledtext/StyledText.h"

#include <ostream>

namespace vellumet {

// Text attributes in one line of a test table.
inline TextAttributes attrs(std::optional<Font> font, std::optional<Color> fg,
                            std::optional<Color> bg = std::nullopt, bool underline = false,
                            bool strike = false) {
    // Passing {} for the font or a colour leaves it unset. The paragraph style keeps its default
    // and is added by the tests that need it.
    TextAttributes a;
    a.font = font;
    a.foreground = fg;
    a.background = bg;
    a.underline = underline;
    a.strikethrough = strike;
    return a;
}

inline void PrintTo(const Color& c, std::ostream* os) {
    *os << "rgb(" << c.red << "," << c.green << "," << c.blue << "," << c.alpha << ")";
}

inline void PrintTo(const Font& f, std::ostream* os) {
    // Indexed by the numeric value of the weight, so order and length must follow that
    // enumeration.
    static const char* const weights[] = {"regular", "semibold", "bold"};
    *os << (f.family == Font::Family::monospaced ? "mono " : "") << weights[int(f.weight)] << " "
        << f.size;
}

inline void PrintTo(const TextAttributes& a, std::ostream* os) {
    *os << "{";
    // Unset parts print nothing, so default attributes show as "{}".
    if (a.font)
        PrintTo(*a.font, os);
    if (a.foreground) {
        *os << " fg=";
        PrintTo(*a.foreground, os);
    }
    if (a.background) {
        *os << " bg=";
        PrintTo(*a.background, os);
    }
    if (a.underline)
        *os << " underline";
    if (a.strikethrough)
        *os << " strike";
    if (a.paragraph)
        *os << " para(" << a.paragraph->spacingBefore << "," << a.paragraph->spacingAfter << ","
            << a.paragraph->indent << (a.paragraph->keepWithNext ? ",keep" : "") << ")";
    *os << "}";
}

inline void PrintTo(const StyledText& t, std::ostream* os) {
    for (const StyledText::Run& r : t.runs()) {
        *os << "\n  \"" << r.text.toStdString() << "\" ";
        PrintTo(r.attributes, os);
    }
}

inline void PrintTo(const RedlineParagraph& p, std::ostream* os) {
    *os << "Paragraph{" << p.id << " " << roleName(p.role) << " [";
    for (const Segment& s : p.segments) {
        PrintTo(s, os);
        *os << " ";
    }
    *os << "]";
    // An absent label prints nothing, while an empty one prints label="", so the two can be told
    // apart.
    if (p.change)
        *os << " change=" << *p.change;
    if (p.label)
        *os << " label=\"" << p.label->toStdString() << "\"";
    if (p.note)
        *os << " note=\"" << p.note->toStdString() << "\"";
    if (p.isHeading)
        *os << " heading";
    *os << "}";
}

} // namespace vellumet
