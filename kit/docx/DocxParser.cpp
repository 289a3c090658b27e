/*
 * Turns a Word document's element and text events into blocks of text, each with a kind and a
 * page. A start tag goes first to the skip and field handling and then, outside skipped regions,
 * to the paragraph, run and table handlers. Text gathers in the innermost open paragraph; the
 * paragraph's end cleans it, joins a waiting drop cap and passes it on as a block or, in a table,
 * as part of the outermost cell. Page, skip depth, hidden results and mode are shared state, so
 * events must come in document order. takeBlocks comes last, as it releases a drop cap still
 * waiting.
 */
#include "docx/DocxParser.h"

#include "text/SoftHyphen.h"
#include "text/Text.h"

#include <algorithm>
#include <cstdint>

namespace vellumet {

// The elements the parser acts on, by local name; everything else is Tag::other.
enum class DocxParser::Tag : std::uint8_t {
    other,
    p,
    pStyle,
    numPr,
    pageBreakBefore,
    t,
    tab,
    ptab,
    br,
    cr,
    noBreakHyphen,
    lastRenderedPageBreak,
    tbl,
    tr,
    tc,
    del,
    moveFrom,
    fallback,
    framePr,
    fldSimple,
    fldChar,
    instrText,
};

namespace {

using Tag = DocxParser::Tag;

// Dispatches on the length first, so most names are told apart by one
// comparison of a few bytes.
Tag classify(std::string_view name) {
    // A new name must go under the case of its exact length; under another one it is never
    // compared and stays Tag::other.
    switch (name.size()) {
    case 1:
        return name[0] == 'p' ? Tag::p : name[0] == 't' ? Tag::t : Tag::other;
    case 2:
        if (name == "br")
            return Tag::br;
        if (name == "tc")
            return Tag::tc;
        if (name == "tr")
            return Tag::tr;
        if (name == "cr")
            return Tag::cr;
        return Tag::other;
    case 3:
        if (name == "tab")
            return Tag::tab;
        if (name == "tbl")
            return Tag::tbl;
        if (name == "del")
            return Tag::del;
        return Tag::other;
    case 4:
        return name == "ptab" ? Tag::ptab : Tag::other;
    case 5:
        return name == "numPr" ? Tag::numPr : Tag::other;
    case 6:
        return name == "pStyle" ? Tag::pStyle : Tag::other;
    case 7:
        if (name == "framePr")
            return Tag::framePr;
        if (name == "fldChar")
            return Tag::fldChar;
        return Tag::other;
    case 8:
        if (name == "moveFrom")
            return Tag::moveFrom;
        if (name == "Fallback")
            return Tag::fallback;
        return Tag::other;
    case 9:
        if (name == "fldSimple")
            return Tag::fldSimple;
        if (name == "instrText")
            return Tag::instrText;
        return Tag::other;
    case 13:
        return name == "noBreakHyphen" ? Tag::noBreakHyphen : Tag::other;
    case 15:
        return name == "pageBreakBefore" ? Tag::pageBreakBefore : Tag::other;
    case 21:
        return name == "lastRenderedPageBreak" ? Tag::lastRenderedPageBreak : Tag::other;
    default:
        return Tag::other;
    }
}

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x80; });
}

// Whether a piece of text holds nothing but spaces and tabs (tab and the
// Unicode space separators).
bool isBlank(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = (unsigned char)s[i];
        if (c == ' ' || c == '\t')
            continue;
        // Only single-byte spaces and tabs were passed so far, so a byte beyond ASCII here begins
        // a character and the rest can be decoded from it. An ASCII letter settles the answer
        // without decoding.
        if (c < 0x80)
            return false;
        // No-break and other wide spaces are space separators too.
        return text::trimmedSpacesAndTabs(text::utf8String(QByteArrayView(s.substr(i)))).isEmpty();
    }
    return true;
}

// Whether UTF-8 text may hold a direction mark: all of them are encoded
// from the lead bytes D8 (ALM) or E2 (the rest) on.
bool mayHoldBidiControls(std::string_view s) {
    // E2 also leads dashes and curly quotes, so true means no more than that a closer look is
    // needed; a false answer lets the caller leave out that pass.
    return s.find('\xE2') != std::string_view::npos || s.find("\xD8\x9C") != std::string_view::npos;
}

// Field instructions are read up to this many bytes: the name comes first,
// after the few spaces Word puts before it.
constexpr size_t kFieldInstructionBytes = 64;

// Whether a field instruction names a page number or count, whose cached
// result each program that saves the file sets anew.
bool isPageField(std::string_view instruction) {
    const size_t start = instruction.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return false;
    // The name ends at a space or a backslash: " PAGE \* MERGEFORMAT" gives start 1 and the name
    // "PAGE". With neither after it, the length is huge and substr cuts it at the end of the text.
    std::string name(instruction.substr(start, instruction.find_first_of(" \\", start) - start));
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return name == "PAGE" || name == "NUMPAGES" || name == "SECTIONPAGES";
}

// An on/off property's value: "0", "false" and "off" switch it off, any other
// value on.
bool isOn(std::string_view value) {
    return value != "0" && value != "false" && value != "off";
}

// The style identifier in lower case, as the full Unicode mapping gives it.
std::string lowercasedStyle(std::string_view style) {
    if (!isAscii(style))
        return text::lowercased(text::utf8String(QByteArrayView(style))).toStdString();
    std::string lower(style);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}

} // namespace

// pushParagraph reuses a closed paragraph's slot, so what is not put back here would show up in a
// later paragraph, such as a list mark on plain text.
void DocxParser::Para::reset() {
    text.clear();
    page.reset();
    style.reset();
    list = false;
    dropCap = false;
}

// Inside a skipped region no paragraph, text or table is opened, and endElement closes none there
// either; the two must keep to the same rule or the stack of open paragraphs and the table depth
// drift apart.
void DocxParser::startElement(const XMLElement& element) {
    const Tag tag = classify(element.localName());
    if (startSkipOrField(tag, element) || skipDepth_ > 0)
        return;
    startParagraphPart(tag, element);
    startRunPart(tag, element);
    startTablePart(tag);
}

// Skipped regions nest, and count even inside one already skipped; fields
// count there too, so every end meets its start. True when the tag was one
// of them.
bool DocxParser::startSkipOrField(Tag tag, const XMLElement& element) {
    switch (tag) {
    case Tag::del:
        // Counts each deletion element, also one within a region already skipped.
        ++trackedDeletions_;
        ++skipDepth_;
        return true;
    case Tag::moveFrom:
    case Tag::fallback:
        ++skipDepth_;
        return true;
    case Tag::fldSimple:
        startSimpleField(element);
        return true;
    case Tag::fldChar:
        fieldCharacter(element);
        return true;
    default:
        return false;
    }
}

void DocxParser::startParagraphPart(Tag tag, const XMLElement& element) {
    switch (tag) {
    case Tag::p:
        pushParagraph();
        break;
    case Tag::pStyle:
        if (Para* para = innermost()) {
            const std::optional<std::string_view> val = element.attributeByLocalName("val");
            // A style element without a value clears the style rather than keeping an earlier one.
            para->style = val ? std::optional<std::string>(*val) : std::nullopt;
        }
        break;
    case Tag::numPr:
        if (Para* para = innermost())
            para->list = true;
        break;
    case Tag::framePr:
        if (Para* para = innermost()) {
            const std::optional<std::string_view> dropCap = element.attributeByLocalName("dropCap");
            // A frame without the attribute, or with "none", is an ordinary frame, and its
            // paragraph becomes a block of its own.
            para->dropCap = dropCap && *dropCap != "none";
        }
        break;
    case Tag::pageBreakBefore:
        // The element without a value means on, hence the default "1". Headers and footers do not
        // move the page count.
        if (isOn(element.attributeByLocalName("val").value_or("1")) && mode_ == Mode::body)
            addPage();
        break;
    default:
        break;
    }
}

void DocxParser::startRunPart(Tag tag, const XMLElement& element) {
    switch (tag) {
    case Tag::t:
        inText_ = true;
        break;
    case Tag::instrText:
        inInstruction_ = true;
        break;
    case Tag::tab:
    case Tag::ptab:
        appendText("\t");
        break;
    case Tag::br:
        // Only a page break in the body turns the page; line and column breaks, and a page break
        // in a header or footer, stand as a space between words.
        if (mode_ == Mode::body && element.attributeByLocalName("type") == "page")
            addPage();
        else
            appendText(" ");
        break;
    case Tag::cr:
        appendText(" ");
        break;
    case Tag::noBreakHyphen:
        appendText("-");
        break;
    case Tag::lastRenderedPageBreak:
        if (mode_ == Mode::body)
            addRenderedPage();
        break;
    default:
        break;
    }
}

void DocxParser::startTablePart(Tag tag) {
    switch (tag) {
    case Tag::tbl:
        // Must come before the depth grows: a drop cap waiting before the table then stays outside
        // it instead of becoming text of its first cell.
        flushDropCap();
        if (++tableDepth_ == 1) {
            ++tableIndex_;
            row_ = 0;
        }
        break;
    case Tag::tr:
        // Rows and cells of nested tables are not counted, as their text belongs to the outermost
        // cell. Both counts restart at 0 and grow at the start tag, so the first cell is row 1,
        // column 1.
        if (tableDepth_ == 1) {
            ++row_;
            column_ = 0;
        }
        break;
    case Tag::tc:
        if (tableDepth_ == 1) {
            ++column_;
            cellText_.clear();
            cellPage_.reset();
        }
        break;
    default:
        break;
    }
}

void DocxParser::characters(std::string_view text) {
    if (inText_) {
        appendText(text);
    } else if (inInstruction_ && !fields_.empty() && !fields_.back().inResult) {
        std::string& instruction = fields_.back().instruction;
        // An instruction may come in several pieces. With 60 bytes held and 10 more arriving, 4
        // are taken; the size never passes the limit, so the subtraction cannot wrap.
        instruction.append(text.substr(0, kFieldInstructionBytes - instruction.size()));
    }
}

void DocxParser::endElement(const XMLElement& element) {
    const Tag tag = classify(element.localName());
    if (tag == Tag::del || tag == Tag::moveFrom || tag == Tag::fallback) {
        // An end without a start must not take the depth below zero.
        if (skipDepth_ > 0)
            --skipDepth_;
        return;
    }
    // Handled before the skip test because the start is too; otherwise a simple field inside a
    // skipped region would leave its entry on the stack.
    if (tag == Tag::fldSimple) {
        endSimpleField();
        return;
    }
    if (skipDepth_ > 0)
        return;

    switch (tag) {
    case Tag::t:
        inText_ = false;
        break;
    case Tag::instrText:
        inInstruction_ = false;
        break;
    case Tag::p:
        endParagraph();
        break;
    case Tag::tc:
        // A drop cap with no paragraph after it in its cell joins that cell's text, so this has to
        // precede endCell. The end of a nested cell emits nothing more, and its text stays with
        // the outer cell.
        flushDropCap();
        if (tableDepth_ == 1)
            endCell();
        break;
    case Tag::tbl:
        if (tableDepth_ > 0)
            --tableDepth_;
        break;
    default:
        break;
    }
}

// Paragraphs nest, as with a text box inside one. The first openParas_ entries of paras_ are the
// open ones, and those beyond are closed slots kept for reuse.
void DocxParser::pushParagraph() {
    if (openParas_ == paras_.size())
        paras_.emplace_back();
    else
        paras_[openParas_].reset();
    ++openParas_;
}

void DocxParser::endParagraph() {
    if (openParas_ == 0)
        return;
    // The slot is closed but its contents stay until the next pushParagraph, so the reference
    // holds through the rest of this method. An inner paragraph ends first and so comes out before
    // the one around it.
    const Para& para = paras_[--openParas_];
    QString text = text::utf8String(QByteArrayView(para.text));
    text.replace(u'\t', u' ');
    // Direction marks show nothing, and a PDF of the document has none.
    if (mayHoldBidiControls(para.text))
        text.removeIf([](QChar c) { return text::isBidiControl(c.unicode()); });
    text::removeSoftHyphens(text);
    // Trimming comes after the removals, since a space behind a direction mark or soft hyphen
    // reaches the edge only once that is gone.
    const QStringView trimmed = text::trimmedWhitespaceAndNewlines(text);
    // An empty paragraph leaves before the drop cap is looked at, so a cap waits past it for the
    // next one with text.
    if (trimmed.isEmpty())
        return;
    if (trimmed.size() != text.size())
        text = trimmed.toString();
    int page = para.page.value_or(page_);

    // A drop cap stands in a frame of its own before the paragraph it begins.
    if (para.dropCap) {
        // Two drop caps in a row do not merge: the earlier one is emitted by itself.
        flushDropCap();
        dropCap_ = DropCap{.text = std::move(text), .page = page, .kind = paragraphKind(para)};
        return;
    }
    if (dropCap_) {
        // A cap "O" before "nce upon a time" gives "Once upon a time", with no space between. The
        // result takes the cap's page, where it begins, but the kind of the paragraph that
        // follows.
        text.prepend(dropCap_->text);
        page = dropCap_->page;
        dropCap_.reset();
    }
    emitParagraph(paragraphKind(para), std::move(text), page);
}

void DocxParser::addBlock(BlockKind kind, QString text, int page) {
    // The id counts from 0 and the paragraph number from 1, so the first block has id 0 and
    // paragraph 1.
    const int id = int(blocks_.size());
    blocks_.append(
        Block{.id = id, .kind = kind, .text = std::move(text), .page = page, .paragraph = id + 1});
}

void DocxParser::emitParagraph(BlockKind kind, QString text, int page) {
    if (tableDepth_ < 1) {
        addBlock(kind, std::move(text), page);
        return;
    }
    // Inside a table, paragraphs (nested tables' included) make up the
    // outermost cell's text.
    if (!cellText_.isEmpty())
        cellText_ += u' ';
    cellText_ += text;
    // The cell keeps the page of its first paragraph, even when later ones fall on the next page.
    if (!cellPage_)
        cellPage_ = page;
}

void DocxParser::flushDropCap() {
    if (!dropCap_)
        return;
    DropCap dropCap = std::move(*dropCap_);
    dropCap_.reset();
    emitParagraph(dropCap.kind, std::move(dropCap.text), dropCap.page);
}

QList<Block> DocxParser::takeBlocks(qsizetype more) {
    flushDropCap();
    return blocks_.take(more);
}

void DocxParser::startSimpleField(const XMLElement& element) {
    // Page numbers are hidden in headers and footers only; in the body a field's result is kept as
    // text.
    if (mode_ == Mode::body)
        return;
    const bool hides = isPageField(element.attributeByLocalName("instr").value_or(""));
    // Each open field gets an entry, hiding or not, so that its end takes off its own.
    // hiddenResults_ is shared with the fldChar fields, and appendText drops text while it is
    // above zero.
    simpleFields_.push_back(hides);
    if (hides)
        ++hiddenResults_;
}

void DocxParser::endSimpleField() {
    if (mode_ == Mode::body || simpleFields_.empty())
        return;
    if (simpleFields_.back())
        --hiddenResults_;
    simpleFields_.pop_back();
}

void DocxParser::fieldCharacter(const XMLElement& element) {
    if (mode_ == Mode::body)
        return;
    const std::string_view type = element.attributeByLocalName("fldCharType").value_or("");
    if (type == "begin") {
        fields_.emplace_back();
    } else if (type == "separate") {
        // A second separator in the same field is ignored, or the count would go up twice and come
        // down once, hiding the text that follows.
        if (fields_.empty() || fields_.back().inResult)
            return;
        Field& field = fields_.back();
        field.inResult = true;
        // The instruction is complete only here, where the result begins. A field nested in it has
        // its own entry, so its instruction does not mix with this one.
        field.hidesResult = isPageField(field.instruction);
        if (field.hidesResult)
            ++hiddenResults_;
    } else if (type == "end") {
        if (fields_.empty())
            return;
        if (fields_.back().hidesResult)
            --hiddenResults_;
        fields_.pop_back();
    }
}

void DocxParser::endCell() {
    // An empty cell makes no block but was counted at its start, so the cell after an empty first
    // one is still column 2.
    if (!cellText_.isEmpty()) {
        BlockKind kind = BlockKind::tableCell(tableIndex_, row_, column_);
        if (mode_ == Mode::header)
            kind = BlockKind::header();
        else if (mode_ == Mode::footer)
            kind = BlockKind::footer();
        addBlock(kind, std::move(cellText_), cellPage_.value_or(page_));
    }
    cellText_.clear();
    cellPage_.reset();
}

void DocxParser::appendText(std::string_view text) {
    Para* para = innermost();
    if (skipDepth_ > 0 || hiddenResults_ > 0 || !para || text.empty())
        return;
    // A paragraph's page is that of its first visible text: when it opens on page 1 with spaces,
    // then a page break, then "Intro", it is on page 2. Visible text also ends the wait for the
    // marker of a manual break, while blanks leave it waiting.
    if ((!para->page || manualBreakPending_) && !isBlank(text)) {
        if (!para->page)
            para->page = page_;
        manualBreakPending_ = false;
    }
    para->text.append(text);
}

// From page 1 a manual break gives page 2, and a rendered marker before any visible text leaves it
// at 2. Had text come between, the marker would begin page 3.
void DocxParser::addPage() {
    ++page_;
    manualBreakPending_ = true;
}

void DocxParser::addRenderedPage() {
    // The marker Word leaves at the start of the page a manual break began
    // is that same page, not another one.
    if (manualBreakPending_)
        manualBreakPending_ = false;
    else
        ++page_;
}

BlockKind DocxParser::paragraphKind(const Para& para) const {
    switch (mode_) {
    case Mode::header:
        return BlockKind::header();
    case Mode::footer:
        return BlockKind::footer();
    case Mode::body:
        break;
    }
    const std::string style = para.style ? lowercasedStyle(*para.style) : std::string();
    const std::string_view s = style;
    // Tested before the list, so a numbered heading stays a heading. "Heading1" matches by its
    // beginning, while "title" and "subtitle" must match whole.
    if (s.starts_with("heading") || s == "title" || s == "subtitle")
        return BlockKind::heading();
    // Either sign is enough: numbering on the paragraph itself, or a style such as "ListParagraph"
    // without any.
    if (para.list || s.starts_with("list"))
        return BlockKind::listItem();
    return BlockKind::paragraph();
}

} // namespace vellumet
