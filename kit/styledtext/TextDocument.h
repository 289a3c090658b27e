#pragma once

// Styled text turned into a QTextDocument for layout on one paint device:
// sizes in points become the device's pixels, and paragraph spacing adds up
// (the space after one paragraph plus the space before the next) as the
// reports expect.

#include "styledtext/StyledText.h"

#include <QColor>
#include <QFont>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

class QPaintDevice;

namespace vellumet {

// The typefaces that stand in for the platform's system fonts.
inline constexpr QLatin1StringView kSystemFontFamily{"DejaVu Sans"};
inline constexpr QLatin1StringView kMonospacedFontFamily{"DejaVu Sans Mono"};
// The size of a run without a font, as the platform's text system has it.
inline constexpr double kDefaultFontSize = 12;

QFont toQFont(const Font& font);
QColor toQColor(const Color& color);

// Appends styled text to a document prepared for one paint device. Each
// character of the text takes one position of the document (a line end
// becomes the block separator), except that a final line end makes no empty
// last block.
class TextDocumentWriter {
public:
    TextDocumentWriter(QTextDocument& document, QPaintDevice& device);

    void append(const StyledText& text);
    void append(const StyledText::Run& run);
    // Writes the paragraph still open; call once the text is complete.
    void finish();
    // Removes everything from `position` on (a document position, equal to
    // the offset in the text appended), so that the next text starts a
    // paragraph of its own.
    void truncate(int position);

    // The device pixels of one point.
    double pixelsPerPoint() const { return pixelsPerPoint_; }

private:
    void writeParagraph();
    // The headings right before the paragraph just written go to its page
    // when they end the page before.
    void keepHeadingsWithParagraph();

    QTextDocument& document_;
    QTextCursor cursor_;
    double pixelsPerPoint_;
    double spacingScale_;
    QList<StyledText::Run> open_; // the paragraph being collected
    std::optional<TextAttributes> openEnd_;
    qsizetype paragraphs_ = 0;
    double previousSpacingAfter_ = 0;
    bool inEditBlock_ = false;
};

// The whole text as a document laid out for the device.
std::unique_ptr<QTextDocument> textDocument(const StyledText& text, QPaintDevice& device);

} // namespace vellumet
