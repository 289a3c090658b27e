#include "FuzzEntries.h"

#include "SheetInvariants.h"
#include "csv/DelimitedText.h"
#include "document/Document.h"
#include "docx/DocxReader.h"
#include "files/DocumentReader.h"
#include "files/SpreadsheetReader.h"
#include "pdf/PDFReader.h"
#include "sheet/SheetCompare.h"
#include "text/Text.h"
#include "text/TextEncoding.h"
#include "workbook/FormulaText.h"
#include "xlsx/PartStreaming.h"
#include "xlsx/XLSXLimits.h"
#include "xlsx/XLSXReader.h"
#include "xml/XMLEvents.h"
#include "xml/XMLScanner.h"
#include "zip/ZipReader.h"

#include <QString>
#include <algorithm>
#include <array>
#include <exception>
#include <iterator>
#include <limits>
#include <vector>

namespace vellumet::Fuzz {

namespace {

const QString& documentName() {
    static const QString name = QStringLiteral("Fuzz \u201Cinput\u201D");
    return name;
}

std::string utf8(const QString& s) {
    return s.toStdString();
}

// A refusal must be one sentence (or two) for the user.
Problem badSentence(const QString& message) {
    if (message.isEmpty())
        return "a refusal without a message";
    if (!QStringView(message).isValidUtf16())
        return "a message that is not valid text";
    if (!message.endsWith(u'.'))
        return "a message that is no sentence: " + utf8(message);
    return std::nullopt;
}

Problem unexpected(const std::exception& e) {
    return std::string("an unexpected exception: ") + e.what();
}

// What every reader's document promises.
Problem badDocument(const ExtractedDocument& doc, SourceFormat format) {
    if (doc.name != documentName())
        return "the document lost its name";
    if (doc.format != format)
        return "the document has the wrong format";
    if (doc.pageCount < 1)
        return "a page count below 1";
    for (qsizetype i = 0; i < doc.blocks.size(); ++i) {
        const Block& b = doc.blocks[i];
        const std::string where = "block " + std::to_string(i) + ": ";
        if (b.id != i)
            return where + "its id is not its position";
        if (b.text.isEmpty())
            return where + "empty text";
        if (!QStringView(b.text).isValidUtf16())
            return where + "text that is not valid UTF-16";
        if (b.page < 1 || b.page > doc.pageCount)
            return where + "page " + std::to_string(b.page) + " outside 1 to " +
                   std::to_string(doc.pageCount);
        if (b.paragraph < 1)
            return where + "a paragraph number below 1";
        if (b.ocr)
            return where + "marked as recognized";
    }
    if (!doc.ocrPages.isEmpty())
        return "recognized pages without recognition";
    for (const QString& note : doc.notes)
        if (Problem p = badSentence(note))
            return "a note: " + *p;
    return std::nullopt;
}

// Checks the events of one part as they arrive: names, attributes and
// balanced ends. Views are copied, so the sanitizers see any that dangle.
class CheckingHandler final : public XMLHandler {
public:
    Problem problem;
    std::vector<std::string> open;

    void startElement(const XMLElement& element) override {
        const std::string name(element.name());
        if (name.empty())
            fail("an element without a name");
        if (element.localName() != localName(name))
            fail("a local name that is not the name's local part");
        for (const XMLAttribute a : element.attributes()) {
            const std::string attributeName(a.name);
            const std::string value(a.value);
            if (attributeName.empty())
                fail("an attribute without a name");
            if (!element.attribute(attributeName))
                fail("an attribute that its name does not find");
            if (!element.attributeByLocalName(a.localName()))
                fail("an attribute that its local name does not find");
        }
        open.push_back(name);
    }
    void characters(std::string_view text) override {
        if (text.empty())
            fail("an empty piece of text");
        text_.assign(text);
    }
    void endElement(const XMLElement& element) override {
        if (open.empty() || open.back() != element.name())
            fail("an end without its start");
        else
            open.pop_back();
    }

private:
    void fail(const char* what) {
        if (!problem)
            problem = what;
    }
    std::string text_;
};

// The events of a part as one string, and whether it was refused.
class Recorder final : public XMLHandler {
public:
    std::string events;

    void startElement(const XMLElement& element) override {
        events += '<';
        events += element.name();
        for (const XMLAttribute a : element.attributes()) {
            events += ' ';
            events += a.name;
            events += '=';
            events += a.value;
        }
        events += '>';
    }
    void characters(std::string_view text) override {
        events += '[';
        events += text;
        events += ']';
    }
    void endElement(const XMLElement& element) override {
        events += "</";
        events += element.name();
        events += '>';
    }
};

// Feeds a part in pieces of `piece` bytes (the whole part at once for 0).
std::string recordInPieces(QByteArrayView input, qsizetype piece) {
    Recorder recorder;
    try {
        XMLStreamParser parser(recorder);
        const qsizetype step = piece > 0 ? piece : std::max<qsizetype>(input.size(), 1);
        for (qsizetype at = 0; at < input.size(); at += step)
            parser.feed(input.sliced(at, std::min(step, input.size() - at)));
        parser.finish();
    } catch (const XMLParseError&) {
        recorder.events += " refused";
    }
    return recorder.events;
}

// Parts longer than this are not also fed byte by byte, which costs a call
// into the parser per byte.
constexpr qsizetype kSplitCheckBytes = 64 * 1024;

// The scanner's events for a part fed in pieces of `piece` bytes (the whole
// part at once for 0), and whether it took the part to its end.
std::pair<std::string, bool> scannedInPieces(QByteArrayView input, qsizetype piece) {
    Recorder recorder;
    XMLScanner scanner(recorder);
    const qsizetype step = piece > 0 ? piece : std::max<qsizetype>(input.size(), 1);
    bool taken = true;
    for (qsizetype at = 0; taken && at < input.size(); at += step)
        taken = scanner.feed(input.sliced(at, std::min(step, input.size() - at)));
    return {recorder.events, taken && scanner.finish()};
}

// The large parts' reading: the events and the sentence of a part read by
// the scanner where it can and by libxml2 where it gives up, or by libxml2
// alone.
std::string largePartEvents(QByteArrayView input, bool scannerFirst) {
    std::optional<Recorder> recorder;
    std::string outcome;
    try {
        if (scannerFirst)
            parseLargePart(wholePart(input), [&]() -> XMLHandler& { return recorder.emplace(); });
        else
            parseWorkbookPart(wholePart(input), recorder.emplace());
    } catch (const ReadError& e) {
        outcome = " refused: " + utf8(e.message());
    }
    return recorder->events + outcome;
}

// The reference for lenient UTF-8: well-formed sequences as in the Unicode
// standard's table of them, one U+FFFD for each maximal ill-formed
// subsequence (the longest prefix of a well-formed sequence, or one byte).
QString referenceUTF8(QByteArrayView bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    QString out;
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            out.append(QChar(c));
            ++i;
            continue;
        }
        int trailing = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        char32_t scalar = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            trailing = 1;
            scalar = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            trailing = 2;
            scalar = c & 0x0F;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            trailing = 3;
            scalar = c & 0x07;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            out.append(QChar(0xFFFD));
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        int read = 0;
        while (read < trailing && j < n && b[j] >= low && b[j] <= high) {
            scalar = scalar << 6 | (b[j] & 0x3F);
            low = 0x80;
            high = 0xBF;
            ++j;
            ++read;
        }
        if (read == trailing && scalar >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(scalar)));
            out.append(QChar(QChar::lowSurrogate(scalar)));
        } else if (read == trailing) {
            out.append(QChar(char16_t(scalar)));
        } else {
            out.append(QChar(0xFFFD));
        }
        i = j;
    }
    return out;
}

// Threads for a PDF's text layer: two, so that long documents take the
// threaded path without a fuzzer taking the whole machine.
constexpr int kPdfThreads = 2;

// A refusal must name the document.
Problem unnamed(const ReadError& e) {
    if (!e.message().startsWith(QStringLiteral("“") + documentName() + QStringLiteral("”")))
        return "a refusal that does not name the document: " + utf8(e.message());
    return badSentence(e.message());
}

// The workbook readers' adapter, whole texts at the ends, as one string of
// calls followed by whether it refused the part; fed whole, or in pieces of
// `piece` bytes through the streamed route the worksheets take.
std::string adapterEvents(QByteArrayView input, qsizetype piece) {
    std::string events;
    const XMLEvents::OnStart start = [&](std::string_view localName, const XMLElement&) {
        events += '<';
        events += localName;
        events += '>';
    };
    const XMLEvents::OnEnd end = [&](std::string_view localName, std::string_view text) {
        events += '[';
        events += text;
        events += "]</";
        events += localName;
        events += '>';
    };
    try {
        if (piece == 0) {
            parseWorkbookPart(input, start, end);
        } else {
            XMLEvents adapter(start, end);
            parseWorkbookPart(
                [&](const ZipReader::Sink& feed, const ZipReader::Sink& look) {
                    for (qsizetype at = 0; at < input.size(); at += piece) {
                        const QByteArrayView next =
                            input.sliced(at, std::min(piece, input.size() - at));
                        look(next);
                        feed(next);
                    }
                },
                adapter);
        }
    } catch (const ReadError& e) {
        // libxml2 may describe one fault differently where the pieces cut it.
        if (!e.message().startsWith(QStringLiteral("Part of the workbook couldn’t be read (")))
            events += " refused with another sentence";
        events += " refused";
    }
    return events;
}

// What every grid a spreadsheet reader builds promises: within its limits,
// trimmed (the last row and every row's last cell filled), texts that are
// valid UTF-16 and formulas that are never empty.
Problem badGrid(const SheetGrid& grid, qint64 maxRows, qint64 maxColumns) {
    const std::string where = "sheet " + utf8(grid.name()) + ": ";
    if (grid.rowCount() > maxRows || grid.columnCount() > maxColumns)
        return where + std::to_string(grid.rowCount()) + " rows and " +
               std::to_string(grid.columnCount()) + " columns, past the limits";
    if (!QStringView(grid.name()).isValidUtf16())
        return where + "a name that is not valid UTF-16";
    for (qsizetype t = 0; t < grid.distinctTextCount(); ++t)
        if (!QStringView(grid.distinctText(quint32(t))).isValidUtf16())
            return where + "a text that is not valid UTF-16";
    qsizetype widest = 0;
    for (qsizetype row = 0; row < grid.rowCount(); ++row) {
        const qsizetype length = grid.rowLength(row);
        widest = std::max(widest, length);
        if (length > 0 && !grid.isFilled(row, length - 1))
            return where + "row " + std::to_string(row) + " ends in an empty cell";
        if (row == grid.rowCount() - 1 && length == 0)
            return where + "a blank last row";
        for (qsizetype column = 0; column < length; ++column) {
            const std::optional<QString> formula = grid.cell(row, column).formula();
            if (formula && formula->isEmpty())
                return where + "an empty formula";
        }
    }
    if (widest != grid.columnCount())
        return where + "a column count that is not the longest row";
    return std::nullopt;
}

Problem badNotes(const QStringList& notes) {
    for (const QString& note : notes)
        if (Problem p = badSentence(note))
            return "a note: " + *p;
    return std::nullopt;
}

// The Excel reader refuses with one of its own sentences, the workbook's
// name quoted where the sentence names it.
Problem badWorkbookRefusal(const QString& message) {
    const QString name = QStringLiteral("“") + documentName() + QStringLiteral("”");
    const QString fixed[] = {
        name + QStringLiteral(" isn’t an Excel workbook (.xlsx). Older .xls files need saving as "
                              ".xlsx or CSV first."),
        name + QStringLiteral(" isn’t an Excel workbook (.xlsx)."),
        name + QStringLiteral(" is empty."),
        name + QStringLiteral(" is damaged: its zip package can’t be read."),
        name + QStringLiteral(" has no sheets."),
        name + QStringLiteral(" has no sheets that could be read."),
        name + QStringLiteral(" is password-protected. Open it in Excel, enter the password and "
                              "save an unlocked copy."),
    };
    // A part that is not XML, and a damaged entry, whose own sentence follows.
    const QString prefixes[] = {
        QStringLiteral("Part of ") + name + QStringLiteral(" is damaged and couldn’t be read ("),
        name + QStringLiteral(" couldn’t be read. "),
    };
    if (std::find(std::begin(fixed), std::end(fixed), message) == std::end(fixed) &&
        std::none_of(std::begin(prefixes), std::end(prefixes),
                     [&](const QString& prefix) { return message.startsWith(prefix); }))
        return "a refusal with another sentence: " + utf8(message);
    return badSentence(message);
}

// The rows and cells of an Excel workbook up to which the target also
// compares it with itself: a sheet of 100,000 blank rows takes seconds.
constexpr qint64 kComparedPositions = 20'000;

const QString& csvName() {
    static const QString name = QStringLiteral("Fuzz \u201Cinput\u201D.csv");
    return name;
}

// The workbook each delimited input is also compared with: a header, a
// number, a blank row and a row longer than the rest.
const Workbook& smallWorkbook() {
    static const Workbook book{
        .name = QStringLiteral("small.csv"),
        .format = SheetFormat::csv,
        .sheets = {SheetGrid(
            QStringLiteral("small"),
            QList<QStringList>{{"Name", "Amount"}, {"a", "1"}, {}, {"b", "2", "x"}})},
        .notes = {}};
    return book;
}

// A comparison of two workbooks that breaks an invariant, or one of a
// workbook with itself that finds a change.
Problem badComparison(const Workbook& old, const Workbook& new_, bool same) {
    const SheetComparison c = SheetComparer::compare(old, new_, SheetCompareOptions());
    if (const std::optional<std::string> broken = brokenInvariant(c))
        return "a comparison breaks an invariant: " + *broken;
    if (same && !c.changes().isEmpty())
        return "a workbook compared with itself has " + std::to_string(c.changes().size()) +
               " changes";
    return std::nullopt;
}

// One delimited read, checked against the plain split of the same text.
Problem badDelimited(QByteArrayView input, bool tabs) {
    const Workbook w = SpreadsheetReader::csv(input, csvName(), tabs);
    const std::string how = tabs ? "tab-separated: " : "comma-detected: ";
    if (w.name != csvName() || w.format != (tabs ? SheetFormat::tsv : SheetFormat::csv))
        return how + "the workbook lost its name or format";
    if (w.sheets.size() != 1 || w.sheets[0].name() != QStringLiteral("Fuzz \u201Cinput\u201D"))
        return how + "not one sheet named after the file";
    if (Problem p = badGrid(w.sheets[0], std::numeric_limits<qint64>::max(),
                            std::numeric_limits<qint64>::max()))
        return how + *p;
    for (qsizetype row = 0; row < w.sheets[0].rowCount(); ++row)
        for (qsizetype column = 0; column < w.sheets[0].rowLength(row); ++column)
            if (!w.sheets[0].isPlain(row, column))
                return how + "a delimited cell with a formula or a style";
    const QString text = DelimitedText::decodeText(input);
    const QStringList notes = DelimitedText::looksLikeText(text)
                                  ? QStringList()
                                  : QStringList{DelimitedText::notTextNote()};
    if (w.notes != notes)
        return how + "notes other than the not-text note when the text is not text";
    const SheetGrid split(
        w.sheets[0].name(),
        DelimitedText::splitDelimited(text, tabs ? std::optional<char16_t>(u'\t') : std::nullopt));
    if (!(split == w.sheets[0]))
        return how + "a grid other than the one of the plain split";
    if (Problem p = badComparison(w, w, true))
        return how + *p;
    if (Problem p = badComparison(w, smallWorkbook(), false))
        return how + *p;
    if (Problem p = badComparison(smallWorkbook(), w, false))
        return how + *p;
    return std::nullopt;
}

const std::array<Target, 10>& allTargets() {
    static const std::array<Target, 10> list = {{
        {"zip", &zipReader},
        {"xml", &xmlEvents},
        {"scan", &xmlScanner},
        {"docx", &docxReader},
        {"pdf", &pdfReader},
        {"plaintext", &plainText},
        {"utf8", &utf8String},
        {"formula", &formulaText},
        {"xlsx", &xlsxReader},
        {"csv", &csvReader},
    }};
    return list;
}

} // namespace

std::span<const Target> targets() {
    return allTargets();
}

const Target* target(std::string_view name) {
    for (const Target& t : allTargets())
        if (name == t.name)
            return &t;
    return nullptr;
}

Problem zipReader(QByteArrayView input) {
    try {
        QList<ZipReader::Entry> entries;
        try {
            entries = ZipReader::entries(input);
        } catch (const ZipReader::Failure& f) {
            return badSentence(f.message());
        }
        for (const ZipReader::Entry& entry : entries) {
            if (!entry.budget)
                return "a listed entry without its package's budget";
            std::optional<QByteArray> contents;
            try {
                contents = ZipReader::extract(entry, input);
                if (quint64(contents->size()) != entry.size)
                    return "extracted " + std::to_string(contents->size()) + " bytes of " +
                           utf8(entry.path) + ", declared " + std::to_string(entry.size);
            } catch (const ZipReader::Failure& f) {
                if (Problem p = badSentence(f.message()))
                    return p;
            }
            // A stream gives what the extraction gave, piece by piece.
            QByteArray streamed;
            try {
                ZipReader::stream(entry, input, [&](QByteArrayView piece) { streamed += piece; });
                if (contents && streamed != *contents)
                    return "a stream of " + utf8(entry.path) + " that differs from its extraction";
            } catch (const ZipReader::Failure& f) {
                if (contents)
                    return "a stream refused what was extracted: " + utf8(f.message());
                if (Problem p = badSentence(f.message()))
                    return p;
            }
        }
        // Look-ups that ignore case, and one that may find nothing; the reads
        // spend the same budget, which by now may refuse them.
        const QString paths[] = {entries.isEmpty() ? QString() : entries.first().path,
                                 QStringLiteral("word/document.xml")};
        for (const QString& path : paths) {
            try {
                ZipReader::read(text::uppercased(path), input, entries);
            } catch (const ZipReader::Failure& f) {
                if (Problem p = badSentence(f.message()))
                    return p;
            }
        }
    } catch (const std::exception& e) {
        return unexpected(e);
    }
    return std::nullopt;
}

Problem xmlEvents(QByteArrayView input) {
    try {
        CheckingHandler handler;
        bool failed = false;
        try {
            parseXML(input, handler);
        } catch (const XMLParseError& e) {
            failed = true;
            if (e.description().isEmpty())
                return "a parse error without a description";
        }
        if (handler.problem)
            return handler.problem;
        if (!failed && !handler.open.empty())
            return "a part parsed without error left elements open";

        // Wherever the part is cut, the events and the outcome are the same.
        if (input.size() <= kSplitCheckBytes) {
            const std::string whole = recordInPieces(input, 0);
            for (const qsizetype piece : {1, 7})
                if (recordInPieces(input, piece) != whole)
                    return "events that change with pieces of " + std::to_string(piece) + " bytes";
        }

        // The workbook readers' adapter: whole texts at the ends, one
        // sentence for a malformed part.
        std::vector<std::string> open;
        Problem problem;
        try {
            parseWorkbookPart(
                input,
                [&](std::string_view localName, const XMLElement&) {
                    open.emplace_back(localName);
                },
                [&](std::string_view localName, std::string_view text) {
                    const std::string kept(text);
                    if (open.empty() || open.back() != localName) {
                        if (!problem)
                            problem = "an end call without its start call";
                        return;
                    }
                    open.pop_back();
                });
        } catch (const ReadError& e) {
            if (!e.message().startsWith(QStringLiteral("Part of the workbook couldn’t be read (")))
                return "a workbook part refused with another sentence: " + utf8(e.message());
            if (Problem p = badSentence(e.message()))
                return p;
        }
        if (problem)
            return problem;

        // The adapter gives the same calls and the same sentence whether the
        // part is held whole or streamed, as worksheets are.
        if (input.size() <= kSplitCheckBytes) {
            const std::string whole = adapterEvents(input, 0);
            for (const qsizetype piece : {1, 7})
                if (adapterEvents(input, piece) != whole)
                    return "adapter calls that change with pieces of " + std::to_string(piece) +
                           " bytes";
        }
    } catch (const std::exception& e) {
        return unexpected(e);
    }
    return std::nullopt;
}

Problem xmlScanner(QByteArrayView input) {
    try {
        // libxml2's events, and whether it refused the part.
        const std::string reference = recordInPieces(input, 0);
        const bool refused = reference.ends_with(" refused");
        for (const qsizetype piece :
             {qsizetype(0), qsizetype(1), qsizetype(7), input.size() / 2 + 1}) {
            if (piece == 1 && input.size() > kSplitCheckBytes)
                continue;
            const auto [events, taken] = scannedInPieces(input, piece);
            if (!taken)
                continue;
            if (refused)
                return "the scanner took a part libxml2 refuses, in pieces of " +
                       std::to_string(piece);
            if (events != reference)
                return "scanner events that are not libxml2's, in pieces of " +
                       std::to_string(piece);
        }
        // Read as the large parts are, the events and the sentence are
        // libxml2's, whether the scanner took the part or gave up on it.
        if (largePartEvents(input, true) != largePartEvents(input, false))
            return "a large part read otherwise than libxml2 reads it";
    } catch (const std::exception& e) {
        return unexpected(e);
    }
    return std::nullopt;
}

Problem docxReader(QByteArrayView input) {
    try {
        const ExtractedDocument doc = DocxReader::read(input, documentName());
        if (Problem p = badDocument(doc, SourceFormat::docx))
            return p;
        for (const Block& b : doc.blocks)
            if (text::trimmedWhitespaceAndNewlines(b.text).size() != b.text.size())
                return "block " + std::to_string(b.id) + " is not trimmed";
    } catch (const ReadError& e) {
        return unnamed(e);
    } catch (const std::exception& e) {
        return unexpected(e);
    }
    return std::nullopt;
}

Problem pdfReader(QByteArrayView input) {
    try {
        const ExtractedDocument doc = PDFReader::read(
            input, documentName(), false, &OCRKit::OCRReader::plainPerform, kPdfThreads);
        if (Problem p = badDocument(doc, SourceFormat::pdf))
            return p;
        // Without recognition a read notes at most that the file is damaged
        // and that its pages need recognition.
        if (doc.pageCountIsEstimate || doc.notes.size() > 2)
            return "a PDF with an estimated page count or more than two notes";
        // Body paragraphs, headers and footers are numbered through the
        // document, each kind on its own.
        int bodies = 0, headers = 0, footers = 0;
        for (const Block& b : doc.blocks) {
            const std::string where = "block " + std::to_string(b.id) + ": ";
            int expected = 0;
            switch (b.kind.kind) {
            case BlockKind::Case::paragraph:
                expected = ++bodies;
                break;
            case BlockKind::Case::header:
                expected = ++headers;
                break;
            case BlockKind::Case::footer:
                expected = ++footers;
                break;
            default:
                return where + "a kind no PDF yields";
            }
            if (b.paragraph != expected)
                return where + "numbered out of turn";
            if (text::trimmedSpacesAndTabs(b.text).size() != b.text.size())
                return where + "not trimmed";
        }
    } catch (const ReadError& e) {
        return unnamed(e);
    } catch (const std::exception& e) {
        return unexpected(e);
    }
    return std::nullopt;
}

Problem plainText(QByteArrayView input) {
    try {
        const ExtractedDocument doc = DocumentReader::readPlainText(input, documentName());
        if (Problem p = badDocument(doc, SourceFormat::text))
            return p;
        if (doc.pageCountIsEstimate || !doc.notes.isEmpty())
            return "plain text with an estimate or notes";
        const QString decoded = text::decodeText(input);
        if (doc.pageCount != 1 + decoded.count(u'\f'))
            return "a page count that is not 1 + the form feeds";
        int page = 1;
        for (const Block& b : doc.blocks) {
            if (b.paragraph != b.id + 1 || b.kind != BlockKind::paragraph())
                return "block " + std::to_string(b.id) + " is no numbered paragraph";
            if (b.page < page)
                return "block " + std::to_string(b.id) + " goes back a page";
            page = b.page;
            if (text::trimmedSpacesAndTabs(b.text).size() != b.text.size())
                return "block " + std::to_string(b.id) + " is not trimmed";
            for (const QChar c : b.text)
                if (text::isLineBreak(c.unicode()))
                    return "block " + std::to_string(b.id) + " holds a line break";
        }
    } catch (const std::exception& e) {
        return unexpected(e);
    }
    return std::nullopt;
}

Problem utf8String(QByteArrayView input) {
    try {
        const QString lenient = text::utf8String(input);
        const QString expected = referenceUTF8(input);
        if (lenient != expected)
            return "lenient UTF-8 differs from the reference (" + std::to_string(lenient.size()) +
                   " against " + std::to_string(expected.size()) + " code units)";
        // Bytes are well-formed exactly when their decoding encodes back to them.
        const bool wellFormed = expected.toUtf8() == input;
        const std::optional<QString> strict = text::strictUTF8String(input);
        if (strict.has_value() != wellFormed)
            return wellFormed ? "strict UTF-8 refused well-formed bytes"
                              : "strict UTF-8 accepted ill-formed bytes";
        if (strict && *strict != lenient)
            return "strict and lenient UTF-8 differ on well-formed bytes";
    } catch (const std::exception& e) {
        return unexpected(e);
    }
    return std::nullopt;
}

Problem formulaText(QByteArrayView input) {
    using FormulaText::Position;
    using FormulaText::Reference;
    const QString formula = text::utf8String(input);
    if (FormulaText::normalized(formula) != FormulaText::byClusters::normalized(formula))
        return "the two readings normalise differently";
    // Every reference within the limits, seen alike by both readings; a
    // mapping that declines them all leaves the text as it was.
    QList<Reference> seen[2];
    const auto recordInto = [](QList<Reference>& list) {
        return [&list](const Reference& r) -> std::optional<Position> {
            list.append(r);
            return std::nullopt;
        };
    };
    if (FormulaText::mapReferences(formula, recordInto(seen[0])) != formula ||
        FormulaText::byClusters::mapReferences(formula, recordInto(seen[1])) != formula)
        return "a declined reference changed the text";
    if (seen[0] != seen[1])
        return "the two readings find different references";
    for (const Reference& r : seen[0])
        if (r.row < 0 || r.row >= FormulaText::kMaxRowValue || r.column < 0 ||
            r.column >= FormulaText::kMaxColumnValue)
            return "a reference outside the limits";
    const FormulaText::Mapping moved = [](const Reference& r) -> std::optional<Position> {
        return Position{.row = r.row + 3, .column = r.otherSheet ? r.column : r.column + 30};
    };
    if (FormulaText::mapReferences(formula, moved) !=
        FormulaText::byClusters::mapReferences(formula, moved))
        return "the two readings rewrite differently";
    if (FormulaText::shift(formula, 0, 0) != formula)
        return "a shift by nothing changed the text";
    return std::nullopt;
}

Problem xlsxReader(QByteArrayView input) {
    try {
        const Workbook w = XLSXReader::readWorkbook(input, documentName());
        if (w.name != documentName() || w.format != SheetFormat::xlsx)
            return "the workbook lost its name or format";
        if (w.sheets.isEmpty())
            return "a workbook read without a sheet";
        qint64 positions = 0;
        for (const SheetGrid& grid : w.sheets) {
            if (Problem p = badGrid(grid, XLSXLimits::maxSheetRows, XLSXLimits::maxSheetColumns))
                return p;
            positions += grid.rowCount();
            for (qsizetype row = 0; row < grid.rowCount(); ++row)
                positions += grid.rowLength(row);
        }
        if (Problem p = badNotes(w.notes))
            return p;
        // Formulas, styles and numbers the delimited reader never makes meet
        // the comparer too, on workbooks small enough to compare quickly.
        if (positions <= kComparedPositions)
            return badComparison(w, w, true);
        return std::nullopt;
    } catch (const ZipReader::Failure& f) {
        return badSentence(f.message());
    } catch (const ReadError& e) {
        return badWorkbookRefusal(e.message());
    } catch (const std::exception& e) {
        return unexpected(e);
    }
}

Problem csvReader(QByteArrayView input) {
    try {
        for (const bool tabs : {false, true})
            if (Problem p = badDelimited(input, tabs))
                return p;
    } catch (const std::exception& e) {
        return unexpected(e);
    }
    return std::nullopt;
}

} // namespace vellumet::Fuzz
