#pragma once

// The entry points shared by the libFuzzer targets and the corpus replay
// test: each runs one input through a reader and checks what came back. A
// reader may refuse an input, but only with its own error type and a
// sentence; a result must keep the promises of its type. Crashes, leaks and
// undefined behaviour are the sanitizers' to catch.

#include <QByteArrayView>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vellumet::Fuzz {

// What an entry found wrong with one input; none when the reader behaved.
using Problem = std::optional<std::string>;

struct Target {
    const char* name; // the folder of its inputs: fuzz/corpus/<name>, fuzz/regressions/<name>
    Problem (*run)(QByteArrayView input);
};

// Every target, in a fixed order.
std::span<const Target> targets();
// The target called `name`, or null.
const Target* target(std::string_view name);

// Lists the archive's directory, extracts and streams every entry and looks
// up a part by its path.
Problem zipReader(QByteArrayView input);
// Runs the input as one XML part through the event reader, whole and in
// pieces, and through the workbook readers' events.
Problem xmlEvents(QByteArrayView input);
// Runs the input as one large workbook part through the workbook's own
// scanner, whole and in pieces, against libxml2: where the scanner takes a
// part, its events are libxml2's; read as the large parts are, scanner first,
// the events and the sentence are libxml2's alone.
Problem xmlScanner(QByteArrayView input);
// Reads the input as a Word package.
Problem docxReader(QByteArrayView input);
// Reads the input as a PDF's text layer, without recognition.
Problem pdfReader(QByteArrayView input);
// Reads the input as the bytes of a plain-text file.
Problem plainText(QByteArrayView input);
// Decodes the input as lenient and as strict UTF-8, against a plain
// reference decoder.
Problem utf8String(QByteArrayView input);
// Runs the input, decoded as lenient UTF-8, as a cell formula through the
// formula text operations, holding the ASCII and the cluster readings equal.
Problem formulaText(QByteArrayView input);
// Reads the input as an Excel workbook.
Problem xlsxReader(QByteArrayView input);
// Reads the input as delimited text, comma-detected and tab-separated,
// against the plain split of its text, and compares each workbook with
// itself and with a small fixed one.
Problem csvReader(QByteArrayView input);

} // namespace vellumet::Fuzz
