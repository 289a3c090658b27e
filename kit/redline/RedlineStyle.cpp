#include "redline/RedlineStyle.h"

#include <cstdint>

namespace vellumet::RedlineStyle {

namespace {

// Labels and notes are set smaller than the text, in grey.
constexpr double kLabelScale = 0.78;
constexpr double kLabelWhite = 0.42;
// Headings are bold and a little larger than the text.
constexpr double kHeadingScale = 1.15;

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// None when the text is not one unsigned 32-bit number in base 16. A "-"
// could only precede zero, which reads as black anyway.
std::optional<std::uint32_t> parseHex(QStringView text) {
    if (text.startsWith(u'+'))
        text = text.sliced(1);
    if (text.isEmpty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (QChar c : text) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + std::uint64_t(digit);
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return std::uint32_t(value);
}

TextAttributes labelAttributes(double size) {
    TextAttributes a;
    a.font = Font::system(kLabelScale * size);
    a.foreground = Color::grey(kLabelWhite);
    return a;
}

} // namespace

Color color(QAnyStringView hex) {
    const std::uint32_t value = parseHex(hex.toString()).value_or(0);
    const auto component = [value](int shift) { return double((value >> shift) & 0xFF) / 255.0; };
    return Color{component(16), component(8), component(0), 1};
}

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
        a.foreground = color(moved ? movedHex : deletedHex);
        a.strikethrough = true;
        break;
    case Segment::Op::equal:
        if (role == Row::Role::movedTo)
            a.foreground = color(movedHex);
        break;
    }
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
        if (paragraph.isHeading && !segment.numeric)
            a.font = Font::bold(kHeadingScale * size);
        out.append(segment.text, a);
    }
    if (paragraph.note) {
        TextAttributes note = label;
        note.foreground = color(movedHex);
        out.append(QStringLiteral("  (") + *paragraph.note + u')', note);
    }
    return out;
}

} // namespace vellumet::RedlineStyle
