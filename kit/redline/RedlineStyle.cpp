/*
 * Maps comparison results to text attributes and joins them into styled paragraphs. The segment's
 * operation and the row's role pick colour and line, then numeric and heading rules adjust the
 * font. Every font size is derived from the caller's size, so a paragraph scales as a whole.
 */
#include "redline/RedlineStyle.h"

#include <cstdint>

namespace vellumet::RedlineStyle {

namespace {

// Labels and notes are set smaller than the text, in grey.
constexpr double kLabelScale = 0.78;
constexpr double kLabelWhite = 0.42;
// Headings are bold and a little larger than the text.
constexpr double kHeadingScale = 1.15;

TextAttributes labelAttributes(double size) {
    TextAttributes a;
    a.font = Font::system(kLabelScale * size);
    a.foreground = Color::grey(kLabelWhite);
    return a;
}

} // namespace

TextAttributes attributes(const Segment& segment, Row::Role role, double size, const Color& ink) {
    TextAttributes a;
    a.font = Font::system(size);
    a.foreground = ink;
    const bool moved = role == Row::Role::movedFrom || role == Row::Role::movedTo;
    switch (segment.op) {
    case Segment::Op::inserted:
        a.foreground = color(insertedHex);
        a.underline = true;
        break;
    case Segment::Op::deleted:
        // Deleted words of a moved paragraph take the move colour at both places, while inserted
        // words keep the insertion colour.
        a.foreground = color(moved ? movedHex : deletedHex);
        a.strikethrough = true;
        break;
    case Segment::Op::equal:
        if (role == Row::Role::movedTo)
            a.foreground = color(movedHex);
        break;
    }
    // This runs after the switch so that a changed number gains bold and a background but keeps
    // the colour and line chosen above.
    if (segment.numeric) {
        a.font = Font::bold(size);
        a.background = color(numberHex);
    }
    return a;
}

StyledText attributed(const RedlineParagraph& paragraph, double size, bool labels) {
    StyledText out;
    const TextAttributes label = labelAttributes(size);
    if (labels && paragraph.label)
        out.append(u'[' + *paragraph.label + QStringLiteral("] "), label);
    for (const Segment& segment : paragraph.segments) {
        TextAttributes a = attributes(segment, paragraph.role, size, Color::black());
        // Numeric segments are left out and stay bold at the plain size: at size 10, heading words
        // are 11.5 and a number among them is 10.
        if (paragraph.isHeading && !segment.numeric)
            a.font = Font::bold(kHeadingScale * size);
        out.append(segment.text, a);
    }
    if (paragraph.note) {
        // The note copies the label's small font and changes only the colour.
        TextAttributes note = label;
        note.foreground = color(movedHex);
        out.append(QStringLiteral("  (") + *paragraph.note + u')', note);
    }
    return out;
}

} // namespace vellumet::RedlineStyle
