#include "redline/Exporter.h"
#include "redline/RedlineParagraph.h"
#include "redline/RedlineStyle.h"

namespace vellumet {

namespace {

// The title is set larger than the text, and paragraphs are kept apart by
// a fraction of the text size.
constexpr double kTitleScale = 1.3;
constexpr double kParagraphSpacingScale = 0.6;

} // namespace

StyledText Exporter::redlineText(const Comparison& comparison, double size) {
    StyledText out;
    TextAttributes title;
    title.font = Font::bold(kTitleScale * size);
    out.append(QStringLiteral("Redline: ") + comparison.old().name + QStringLiteral(" \u2192 ") +
                   comparison.new_().name + QStringLiteral("\n\n"),
               title);

    const ParagraphStyle style{0, kParagraphSpacingScale * size, 0};
    for (const RedlineParagraph& paragraph : redline(comparison)) {
        StyledText piece = RedlineStyle::attributed(paragraph, size, true);
        piece.append(QStringLiteral("\n"));
        piece.setParagraphStyle(style);
        out.append(piece);
    }
    return out;
}

} // namespace vellumet
