#pragma once

// The state machine that turns the events of one WordprocessingML part
// (the body, a header or a footer) into finished blocks of visible text.
//
// It reads what Word shows with tracked changes hidden: deletions, moved-away
// text and the fallback halves of compatibility blocks are skipped. Body
// parts count page breaks; table cells are reported per outermost table.
// Text is collected as UTF-8 and turned into a QString once per paragraph,
// so the per-event work stays a name dispatch and a byte append.

#include "document/Document.h"
#include "xml/XMLEvents.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumet {

class DocxParser final : public XMLHandler {
public:
    // Which kind of part is read. Page breaks count only in the body, and the
    // mode decides the kind of every block of a header or footer part.
    enum class Mode { body, header, footer };

    // The elements the parser acts on, named where they are read.
    enum class Tag : std::uint8_t;

    explicit DocxParser(Mode mode) : mode_(mode) {}

    void startElement(const XMLElement& element) override;
    void characters(std::string_view text) override;
    void endElement(const XMLElement& element) override;

    // The blocks finished so far.
    qsizetype blockCount() const { return blocks_.size(); }
    // The finished blocks in the order their end tags were met, with a drop
    // cap that no paragraph followed as a block of its own: texts trimmed and
    // never empty, ids their positions, paragraph numbers the positions + 1.
    // The list has room for `more` blocks after them.
    QList<Block> takeBlocks(qsizetype more = 0);
    // 1 + the page breaks counted so far.
    int page() const { return page_; }
    // The tracked deletions (del elements) met.
    int trackedDeletions() const { return trackedDeletions_; }

private:
    // A paragraph being collected.
    struct Para {
        std::string text;                 // UTF-8, as appended
        std::optional<int> page;          // page current at its first text that is not blank
        std::optional<std::string> style; // its pStyle's val
        bool list = false;                // it has numbering properties
        bool dropCap = false;             // its frame holds a drop cap

        void reset();
    };

    // A drop cap's letters, waiting for the paragraph they begin.
    struct DropCap {
        QString text;
        int page = 1;
        BlockKind kind;
    };

    // An open complex field (begin, instruction, separate, result, end).
    struct Field {
        std::string instruction; // its first bytes, enough for the field's name
        bool inResult = false;
        bool hidesResult = false;
    };

    Para* innermost() { return openParas_ > 0 ? &paras_[openParas_ - 1] : nullptr; }
    void pushParagraph();
    void endParagraph();
    void emitParagraph(BlockKind kind, QString text, int page);
    void addBlock(BlockKind kind, QString text, int page);
    void flushDropCap();
    // What an element's start does, by the part of the document it shapes.
    bool startSkipOrField(Tag tag, const XMLElement& element);
    void startParagraphPart(Tag tag, const XMLElement& element);
    void startRunPart(Tag tag, const XMLElement& element);
    void startTablePart(Tag tag);
    void startSimpleField(const XMLElement& element);
    void endSimpleField();
    void fieldCharacter(const XMLElement& element);
    void endCell();
    void appendText(std::string_view text);
    void addPage();
    void addRenderedPage();
    BlockKind paragraphKind(const Para& para) const;

    Mode mode_;
    BlockCollector blocks_;
    int page_ = 1;
    int trackedDeletions_ = 0;

    // Open paragraphs, innermost last. Entries past openParas_ are kept for
    // their buffers, so a document reuses a handful of strings throughout.
    std::vector<Para> paras_;
    size_t openParas_ = 0;

    bool inText_ = false;
    int skipDepth_ = 0;
    int tableDepth_ = 0;
    int tableIndex_ = 0;
    int row_ = 0;
    int column_ = 0;
    QString cellText_; // the current outermost cell's paragraph texts, joined by spaces
    std::optional<int> cellPage_;

    std::optional<DropCap> dropCap_;

    // Cached results of page fields differ with every program that saves the
    // file, so headers and footers leave them out. Fields nest; only the
    // open ones are held.
    std::vector<Field> fields_;
    std::vector<bool> simpleFields_; // open fldSimple elements: whether each hides its result
    int hiddenResults_ = 0;          // open field results left out of the text
    bool inInstruction_ = false;

    // Word marks where its last layout began each page with a
    // lastRenderedPageBreak in the first run laid out there, so a manual break
    // is followed by one for the same page. Set by a counted manual break and
    // cleared by the first visible text after it.
    bool manualBreakPending_ = false;
};

} // namespace vellumet
