/*
 * Compares a table-driven scan of XML markup with a plain one that keeps its position in a few
 * fields. The plain scan walks a piece of input, remembers where it stopped and can translate that
 * position into a state of the table. The test feeds both the same random pieces and checks
 * verdict and state after each one. Both scans must therefore keep their place when a tag, a
 * quoted value or a terminator is cut in two by the end of a piece.
 */
#include "xml/TagScan.h"

#include <QRandomGenerator>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace vellumet;

namespace {

// The scan as it was first written, a byte at a time with a count of
// closers: the oracle of the table-driven scan.
class OracleScan {
public:
    explicit OracleScan(int maxAttributes) : maxAttributes_(maxAttributes) {}

    // Continues from where the last piece ended. False means a start tag has more attributes than
    // allowed; the position is not kept up to date then, so scanning must not go on after it.
    bool scan(std::string_view piece) {
        const char* p = piece.data();
        const char* const end = p + piece.size();
        while (p < end) {
            switch (in_) {
            case In::text:
                // Nothing in text matters but the next "<". If there is none, p reaches the end
                // and the state stays as it is for the next piece; the other searches work the
                // same way.
                p = find(p, end, '<');
                if (p < end) {
                    ++p;
                    in_ = In::markup;
                }
                break;
            case In::markup:
                startMarkup(*p++);
                break;
            case In::declaration:
                // One byte after "<!" decides. The second dash of "<!--" is therefore read inside
                // the comment and counts as a closer, and "CDATA[" is read as content. Anything
                // else, such as a DOCTYPE, is skipped to the next ">" like an end tag.
                closers_ = 0;
                in_ = *p == '-' ? In::comment : *p == '[' ? In::cdata : In::endTag;
                ++p;
                break;
            case In::startTag:
                // The loop stops at a quote or at ">" because the state changes, and the outer
                // loop then takes up the new state at the next byte.
                for (; p < end && in_ == In::startTag; ++p) {
                    const char c = *p;
                    if (c == '"' || c == '\'') {
                        quote_ = c;
                        in_ = In::quoted;
                    } else if (c == '=' && ++attributes_ > maxAttributes_) {
                        // Attributes are counted by "=" outside quotes, so with a limit of 3 the
                        // fourth one in a tag ends the scan.
                        return false;
                    } else if (c == '>') {
                        in_ = In::text;
                    }
                }
                break;
            case In::quoted:
                // Looks for the same kind of quote that opened the value, so the other kind, ">"
                // and "=" inside it have no effect.
                p = find(p, end, quote_);
                if (p < end) {
                    ++p;
                    in_ = In::startTag;
                }
                break;
            case In::endTag:
                p = find(p, end, '>');
                if (p < end) {
                    ++p;
                    in_ = In::text;
                }
                break;
            case In::comment:
                // A comment needs two dashes before ">", as a CDATA section needs two brackets; an
                // instruction ends after a single "?".
                p = toTerminator(p, end, '-', 2);
                break;
            case In::cdata:
                p = toTerminator(p, end, ']', 2);
                break;
            case In::instruction:
                p = toTerminator(p, end, '?', 1);
                break;
            }
        }
        return true;
    }

    // The same position in the table's states.
    TagScan::State state() const {
        switch (in_) {
        case In::text:
            return TagScan::text;
        case In::markup:
            return TagScan::markup;
        case In::declaration:
            return TagScan::declaration;
        case In::startTag:
            return TagScan::startTag;
        case In::quoted:
            // The quote character is a separate field here, but the table needs a state for each
            // kind.
            return quote_ == '"' ? TagScan::quoted : TagScan::singleQuoted;
        case In::endTag:
            return TagScan::endTag;
        case In::comment:
            // The table tells apart none, one, and two or more closers. The count here may go
            // higher, as in "--->", without being a different position.
            return closers_ == 0   ? TagScan::comment
                   : closers_ == 1 ? TagScan::comment1
                                   : TagScan::comment2;
        case In::cdata:
            return closers_ == 0   ? TagScan::cdata
                   : closers_ == 1 ? TagScan::cdata1
                                   : TagScan::cdata2;
        case In::instruction:
            return closers_ == 0 ? TagScan::instruction : TagScan::instruction1;
        }
        // Not reached while the switch covers all of In. The value equals no position, so it would
        // show up as a mismatch.
        return TagScan::stateCount;
    }

private:
    enum class In {
        text,
        markup,
        declaration,
        startTag,
        quoted,
        endTag,
        comment,
        cdata,
        instruction
    };

    static const char* find(const char* p, const char* end, char c) {
        const void* at = std::memchr(p, c, size_t(end - p));
        return at ? static_cast<const char*>(at) : end;
    }

    // Takes the byte after "<". For a start tag the attribute count begins again at 0, which makes
    // the limit one per tag and not per document. That first byte is used up here and not examined
    // as part of the tag.
    void startMarkup(char c) {
        closers_ = 0;
        switch (c) {
        case '/':
            in_ = In::endTag;
            break;
        case '?':
            in_ = In::instruction;
            break;
        case '!':
            in_ = In::declaration;
            break;
        default:
            attributes_ = 0;
            in_ = In::startTag;
            break;
        }
    }

    // Counts closers in a row and starts again at any other byte. In "a->b-->" the first ">" comes
    // after one dash and resets the count, and the second comes after two and ends the comment.
    // The count is a member, so "--" at the end of one piece and ">" at the start of the next
    // still close it.
    const char* toTerminator(const char* p, const char* end, char closer, int count) {
        for (; p < end; ++p) {
            if (*p == closer) {
                ++closers_;
            } else if (*p == '>' && closers_ >= count) {
                in_ = In::text;
                return p + 1;
            } else {
                closers_ = 0;
            }
        }
        return p;
    }

    In in_ = In::text;
    char quote_ = 0;
    int attributes_ = 0;
    int closers_ = 0;
    int maxAttributes_;
};

} // namespace

// Random markup, cut at random places, through both scans: the same verdict
// for every piece and the same position after it.
TEST(TagScan, SameAsTheScanItReplaced) {
    // A fixed seed gives the same inputs on every run, so a failure can be repeated.
    QRandomGenerator random(20261216);
    // Every byte the scan tells apart, and bytes it passes over.
    const std::string alphabet = "<<<>>>/?!-[]==\"\"''ab \xC3\xA9";
    for (int round = 0; round < 20000; ++round) {
        // The upper bound is exclusive: inputs have 1 to 119 bytes and pieces 1 to 11, so
        // terminators and quoted values are often cut.
        std::string input(size_t(random.bounded(1, 120)), ' ');
        for (char& c : input)
            c = alphabet[size_t(random.bounded(int(alphabet.size())))];
        // Kept small so that short inputs go over the limit too and refusals are compared as well
        // as passes.
        constexpr int kMaxAttributes = 3;
        OracleScan oracle(kMaxAttributes);
        TagScan scan(kMaxAttributes);
        size_t at = 0;
        while (at < input.size()) {
            const size_t size = std::min(input.size() - at, size_t(random.bounded(1, 12)));
            const std::string_view piece(input.data() + at, size);
            const bool expected = oracle.scan(piece);
            ASSERT_EQ(scan.scan(piece), expected) << "input " << input << " piece at " << at;
            // After a refusal the two scans needn't agree on their position, so the round ends
            // before the states are compared.
            if (!expected)
                break;
            ASSERT_EQ(scan.state(), oracle.state()) << "input " << input << " piece at " << at;
            at += size;
        }
    }
}
