#include "styledtext/TextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QTextBlock>
#include <QTextOption>

namespace vellumet {

namespace {

// Where a block keeps the space after its paragraph, in points, so that the
// next paragraph can add it to its own space before.
constexpr int kSpacingAfterProperty = QTextFormat::UserProperty + 1;
// Marks a block that keeps with the next one on pages.
constexpr int kKeepWithNextProperty = QTextFormat::UserProperty + 2;
// Headings kept together with the paragraph after them, at most: a longer
// run of headings would be a page of its own anyway.
constexpr int kMaxKeptHeadings = 4;
constexpr double kPointsPerInch = 72;

bool endsParagraph(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// Qt reads these two as frame boundaries; they stand for nothing in a text.
QString withoutFrameMarks(QString text) {
    for (QChar& c : text)
        if (c == QChar(0xFDD0) || c == QChar(0xFDD1))
            c = QChar::ReplacementCharacter;
    return text;
}

QTextCharFormat charFormat(const TextAttributes& a) {
    QTextCharFormat f;
    f.setFont(toQFont(a.font.value_or(Font::system(kDefaultFontSize))));
    if (a.foreground)
        f.setForeground(toQColor(*a.foreground));
    if (a.background)
        f.setBackground(toQColor(*a.background));
    f.setFontUnderline(a.underline);
    f.setFontStrikeOut(a.strikethrough);
    return f;
}

// Qt collapses the space between two blocks to the larger margin and scales
// it by the device's resolution over the screen's; measuring that scale
// lets the margins be given in device pixels.
double blockSpacingScale(QPaintDevice& device) {
    const auto secondBlockTop = [&device](double margin) {
        QTextDocument probe;
        probe.setDocumentMargin(0);
        probe.documentLayout()->setPaintDevice(&device);
        QTextCursor cursor(&probe);
        cursor.insertText(QStringLiteral("x"));
        QTextBlockFormat format;
        format.setTopMargin(margin);
        cursor.insertBlock(format);
        cursor.insertText(QStringLiteral("x"));
        return probe.documentLayout()->blockBoundingRect(probe.lastBlock()).top();
    };
    constexpr double kProbeMargin = 100;
    const double scale = (secondBlockTop(kProbeMargin) - secondBlockTop(0)) / kProbeMargin;
    return scale > 0 ? scale : 1;
}

} // namespace

QFont toQFont(const Font& font) {
    const bool mono = font.family == Font::Family::monospaced;
    QFont f(mono ? QString(kMonospacedFontFamily) : QString(kSystemFontFamily));
    f.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif);
    f.setPointSizeF(font.size);
    f.setHintingPreference(QFont::PreferNoHinting);
    switch (font.weight) {
    case Font::Weight::regular:
        f.setWeight(QFont::Normal);
        break;
    case Font::Weight::semibold:
        f.setWeight(QFont::DemiBold);
        break;
    case Font::Weight::bold:
        f.setWeight(QFont::Bold);
        break;
    }
    return f;
}

QColor toQColor(const Color& color) {
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue),
                            float(color.alpha));
}

TextDocumentWriter::TextDocumentWriter(QTextDocument& document, QPaintDevice& device)
    : document_(document), cursor_(&document),
      pixelsPerPoint_(device.logicalDpiY() / kPointsPerInch),
      spacingScale_(blockSpacingScale(device)) {
    document_.setUndoRedoEnabled(false);
    document_.setDocumentMargin(0);
    document_.documentLayout()->setPaintDevice(&device);
    document_.setDefaultFont(toQFont(Font::system(kDefaultFontSize)));
    // A word wider than the line is broken, never drawn past the margin.
    QTextOption option = document_.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Unrounded glyph advances, so the layout is the same at any resolution.
    option.setUseDesignMetrics(true);
    document_.setDefaultTextOption(option);
    cursor_.movePosition(QTextCursor::End);
}

void TextDocumentWriter::append(const StyledText& text) {
    cursor_.beginEditBlock();
    inEditBlock_ = true;
    for (const StyledText::Run& run : text.runs())
        append(run);
    inEditBlock_ = false;
    cursor_.endEditBlock();
}

void TextDocumentWriter::append(const StyledText::Run& run) {
    const QString& text = run.text;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!endsParagraph(text[i]))
            continue;
        if (i > start)
            open_.append({text.mid(start, i - start), run.attributes});
        openEnd_ = run.attributes;
        writeParagraph();
        start = i + 1;
    }
    if (start < text.size())
        open_.append({start == 0 ? text : text.mid(start), run.attributes});
}

void TextDocumentWriter::finish() {
    if (!open_.isEmpty())
        writeParagraph();
}

void TextDocumentWriter::writeParagraph() {
    // A paragraph takes the style of its first character, which is its line
    // end when it is empty.
    const TextAttributes& first = open_.isEmpty() ? *openEnd_ : open_.first().attributes;
    const ParagraphStyle style = first.paragraph.value_or(ParagraphStyle());
    const double spacing = (paragraphs_ > 0 ? previousSpacingAfter_ : 0) + style.spacingBefore;

    QTextBlockFormat block;
    block.setTopMargin(spacing * pixelsPerPoint_ / spacingScale_);
    block.setLeftMargin(style.indent * pixelsPerPoint_);
    block.setProperty(kSpacingAfterProperty, style.spacingAfter);
    if (style.keepWithNext)
        block.setProperty(kKeepWithNextProperty, true);
    const QTextCharFormat blockChar = charFormat(first);

    cursor_.movePosition(QTextCursor::End);
    if (paragraphs_ > 0) {
        cursor_.insertBlock(block, blockChar);
    } else {
        cursor_.setBlockFormat(block);
        cursor_.setBlockCharFormat(blockChar);
    }
    for (const StyledText::Run& run : open_)
        cursor_.insertText(withoutFrameMarks(run.text), charFormat(run.attributes));

    keepHeadingsWithParagraph();
    previousSpacingAfter_ = style.spacingAfter;
    ++paragraphs_;
    open_.clear();
    openEnd_.reset();
}

void TextDocumentWriter::keepHeadingsWithParagraph() {
    // Only a document laid out on pages has pages to keep together on.
    const double pageHeight = document_.pageSize().height();
    if (pageHeight <= 0)
        return;
    const QTextBlock paragraph = document_.lastBlock();
    QTextBlock first = paragraph;
    for (int kept = 0; kept < kMaxKeptHeadings; ++kept) {
        const QTextBlock before = first.previous();
        if (!before.isValid() || !before.blockFormat().boolProperty(kKeepWithNextProperty))
            break;
        first = before;
    }
    if (first == paragraph)
        return;
    // An edit block holds the layout back; the layout goes on from where the
    // text last changed, so this lays out just the paragraphs written since.
    if (inEditBlock_) {
        cursor_.endEditBlock();
        cursor_.beginEditBlock();
    }
    document_.pageCount();
    QAbstractTextDocumentLayout* layout = document_.documentLayout();
    const auto pageOfFirstLine = [&](const QTextBlock& block) -> std::optional<int> {
        const double top = layout->blockBoundingRect(block).top();
        if (block.layout()->lineCount() < 1)
            return std::nullopt;
        return int((top + block.layout()->lineAt(0).y()) / pageHeight);
    };
    const std::optional<int> headingPage = pageOfFirstLine(first);
    const std::optional<int> paragraphPage = pageOfFirstLine(paragraph);
    if (!headingPage || !paragraphPage || *headingPage == *paragraphPage ||
        first.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        return;
    QTextBlockFormat format = first.blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(first).setBlockFormat(format);
}

void TextDocumentWriter::truncate(int position) {
    open_.clear();
    openEnd_.reset();
    QTextCursor cut(&document_);
    if (position <= 0) {
        cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
        paragraphs_ = 0;
        previousSpacingAfter_ = 0;
        return;
    }
    // At the start of a paragraph the line end before it goes too, so the
    // next text becomes the paragraph after the one before the cut.
    const bool atBlockStart = document_.findBlock(position).position() == position;
    cut.setPosition(atBlockStart ? position - 1 : position);
    cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    previousSpacingAfter_ =
        document_.lastBlock().blockFormat().doubleProperty(kSpacingAfterProperty);
    paragraphs_ = document_.blockCount();
}

std::unique_ptr<QTextDocument> textDocument(const StyledText& text, QPaintDevice& device) {
    auto document = std::make_unique<QTextDocument>();
    TextDocumentWriter writer(*document, device);
    writer.append(text);
    writer.finish();
    return document;
}

} // namespace vellumet
