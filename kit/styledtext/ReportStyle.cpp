/*
 * Reads colours from hexadecimal text, builds paragraph attributes, and counts and words what a
 * cut report lacks. color() relies on parseHex() and turns its failure into black, while heading()
 * extends styled(). ChangeSpans::missing() yields a count of the kind reportCutNotice() puts into
 * words.
 */
#include "styledtext/ReportStyle.h"

#include "styledtext/PdfPages.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace vellumet::ReportStyle {

namespace {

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
        // Checked after each digit, so value stays below 2^36 and cannot wrap, however long the
        // text.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return std::uint32_t(value);
}

QString changesText(int n) {
    return QString::number(n) +
           (n == 1 ? QStringLiteral(" change is") : QStringLiteral(" changes are"));
}

} // namespace

Color color(QAnyStringView hex) {
    const std::uint32_t value = parseHex(hex.toString()).value_or(0);
    // For "C0392B" a shift of 16 leaves 0xC0, so red is 192 / 255, about 0.753; bits above the low
    // 24 are ignored.
    const auto component = [value](int shift) { return double((value >> shift) & 0xFF) / 255.0; };
    return Color{component(16), component(8), component(0), 1};
}

TextAttributes styled(const Font& font, const Color& colour, double spacingBefore, double indent) {
    TextAttributes a;
    a.font = font;
    a.foreground = colour;
    a.paragraph = ParagraphStyle{spacingBefore, spacingAfter, indent};
    return a;
}

TextAttributes heading(const Font& font, const Color& colour, double spacingBefore) {
    TextAttributes a = styled(font, colour, spacingBefore);
    // styled() has just set the paragraph, so the optional holds a value here.
    a.paragraph->keepWithNext = true;
    return a;
}

int ChangeSpans::missing(qsizetype cut) const {
    int count = notReached;
    for (qsizetype k = 0; k < starts.size(); ++k) {
        // A change's part runs to the next start, the last one's to end. With starts 0, 40, 90,
        // end 120 and notReached 2, a cut at 90 leaves only the third part incomplete, giving 3.
        const qsizetype spanEnd = k + 1 < starts.size() ? starts[k + 1] : end;
        if (spanEnd > cut)
            ++count;
    }
    return count;
}

StyledText reportCutNotice(int missing, int maxPages) {
    QString text =
        QStringLiteral("This report ends here because it reached %1 pages").arg(maxPages);
    if (missing > 0)
        text +=
            QStringLiteral("; ") + changesText(missing) + QStringLiteral(" missing or incomplete");
    return StyledText(text + u'.', PdfPages::cutNoticeAttributes());
}

} // namespace vellumet::ReportStyle
