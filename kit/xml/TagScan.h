#pragma once

// Counts the attributes of every start tag in a part's bytes before the XML
// parser sees them, cut wherever the pieces are, so that a tag of a million
// attributes is refused before the parser compares each new attribute with
// every earlier one. In a part the parser accepts, an attribute's "=" stands
// only in start tags, outside quotes, and comments, CDATA and instructions
// end only at their own terminators, so the count never falls short of the
// parser's. Malformed markup is only passed on: the parser refuses it.
//
// Every byte of every part goes through here, so the scan is one table
// look-up per byte of markup; runs of text are skipped to the next "<".

#include "xml/XMLLimits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vellumet {

class TagScan {
public:
    explicit TagScan(int maxAttributes = XMLLimits::maxAttributesPerTag)
        : maxAttributes_(maxAttributes) {}

    // False when a start tag has more than the most attributes allowed;
    // the scan is over then, and `refusedAt` (when given) receives where in
    // the piece the byte that went past the most stands.
    bool scan(std::string_view piece, std::size_t* refusedAt = nullptr);

    // Where the scan stands between pieces (see State).
    enum State : std::uint8_t {
        text,
        markup,      // after "<"
        declaration, // after "<!"
        startTag,
        quoted,       // in a start tag, inside "…"
        singleQuoted, // inside '…'
        endTag,       // an end tag or a declaration: up to ">"
        comment,      // after "<!-", then after one "-" and after two or more
        comment1,
        comment2,
        cdata, // after "<![", then after one "]" and after two or more
        cdata1,
        cdata2,
        instruction, // after "<?", then after a "?"
        instruction1,
        stateCount,
    };
    State state() const { return state_; }

private:
    State state_ = text;
    int attributes_ = 0;
    int maxAttributes_;
};

} // namespace vellumet
