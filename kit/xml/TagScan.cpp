#include "xml/TagScan.h"

#include <cstring>

namespace vellumet {

namespace {

// A table entry: the next state, and what the byte does to the count.
constexpr std::uint8_t kStateMask = 0x1F;
constexpr std::uint8_t kStartsTag = 0x20;       // a start tag begins: count from zero
constexpr std::uint8_t kCountsAttribute = 0x40; // an "=" of the tag

using Table = std::array<std::array<std::uint8_t, 256>, TagScan::stateCount>;

constexpr Table makeTable() {
    Table t{};
    const auto all = [&](TagScan::State from, std::uint8_t to) {
        for (auto& entry : t[from])
            entry = to;
    };
    const auto on = [&](TagScan::State from, char c, std::uint8_t to) {
        t[from][static_cast<unsigned char>(c)] = to;
    };
    all(TagScan::text, TagScan::text);
    on(TagScan::text, '<', TagScan::markup);
    // The byte after "<" is taken whole: a start tag's first name byte is
    // never looked at.
    all(TagScan::markup, TagScan::startTag | kStartsTag);
    on(TagScan::markup, '/', TagScan::endTag);
    on(TagScan::markup, '?', TagScan::instruction);
    on(TagScan::markup, '!', TagScan::declaration);
    all(TagScan::declaration, TagScan::endTag);
    on(TagScan::declaration, '-', TagScan::comment);
    on(TagScan::declaration, '[', TagScan::cdata);
    all(TagScan::startTag, TagScan::startTag);
    on(TagScan::startTag, '"', TagScan::quoted);
    on(TagScan::startTag, '\'', TagScan::singleQuoted);
    on(TagScan::startTag, '=', TagScan::startTag | kCountsAttribute);
    on(TagScan::startTag, '>', TagScan::text);
    all(TagScan::quoted, TagScan::quoted);
    on(TagScan::quoted, '"', TagScan::startTag);
    all(TagScan::singleQuoted, TagScan::singleQuoted);
    on(TagScan::singleQuoted, '\'', TagScan::startTag);
    all(TagScan::endTag, TagScan::endTag);
    on(TagScan::endTag, '>', TagScan::text);
    // Terminators: "-->", "]]>" and "?>", the closer repeated any number of
    // times before the ">".
    const auto terminated = [&](TagScan::State first, TagScan::State second, TagScan::State third,
                                char closer) {
        for (TagScan::State s : {first, second, third}) {
            all(s, first);
            on(s, closer, s == first ? second : third);
        }
        on(third, '>', TagScan::text);
    };
    terminated(TagScan::comment, TagScan::comment1, TagScan::comment2, '-');
    terminated(TagScan::cdata, TagScan::cdata1, TagScan::cdata2, ']');
    for (TagScan::State s : {TagScan::instruction, TagScan::instruction1}) {
        all(s, TagScan::instruction);
        on(s, '?', TagScan::instruction1);
    }
    on(TagScan::instruction1, '>', TagScan::text);
    return t;
}

constexpr Table kTable = makeTable();

} // namespace

bool TagScan::scan(std::string_view piece, std::size_t* refusedAt) {
    const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
    const unsigned char* const end = p + piece.size();
    std::uint8_t state = state_;
    while (p < end) {
        if (state == text) {
            // Text is mostly short between tags: look at one byte before
            // searching.
            if (*p != '<') {
                const void* at = std::memchr(p, '<', size_t(end - p));
                if (!at)
                    break;
                p = static_cast<const unsigned char*>(at);
            }
            ++p;
            state = markup;
            continue;
        }
        // Bytes that leave the state as it is pass in a tight loop.
        const std::uint8_t* const row = kTable[state].data();
        std::uint8_t entry = row[*p];
        while (entry == state) {
            if (++p == end) {
                state_ = State(state);
                return true;
            }
            entry = row[*p];
        }
        ++p;
        state = entry & kStateMask;
        if (entry & kStartsTag) {
            attributes_ = 0;
        } else if ((entry & kCountsAttribute) && ++attributes_ > maxAttributes_) {
            state_ = State(state);
            if (refusedAt)
                *refusedAt =
                    std::size_t(p - 1 - reinterpret_cast<const unsigned char*>(piece.data()));
            return false;
        }
    }
    state_ = State(state);
    return true;
}

} // namespace vellumet
