#pragma once

// The styled and the spoken text of word-level differences, as the
// comparison views draw and announce them.
//
// Pure functions of their arguments: they keep nothing, cannot fail and
// return values that refer to no input.

#include "compare/Comparison.h"
#include "views/common/StyledRuns.h"

#include <QStringView>
#include <initializer_list>

namespace vellumet::views {

// A set of segment operations: the ones a text shows.
class OpSet {
public:
    constexpr OpSet(std::initializer_list<Segment::Op> ops) {
        for (Segment::Op op : ops)
            bits_ |= bit(op);
    }
    constexpr bool contains(Segment::Op op) const { return bits_ & bit(op); }

private:
    static constexpr unsigned bit(Segment::Op op) { return 1u << unsigned(op); }
    unsigned bits_ = 0;
};

inline constexpr OpSet kAllOps{Segment::Op::equal, Segment::Op::inserted, Segment::Op::deleted};

// The opacity of the tint behind inserted and deleted words.
inline constexpr double kChangeTintOpacity = 0.1;
// The opacity of the accent behind a search match.
inline constexpr double kMatchOpacity = 0.35;

// The styled text of one paragraph: the segments whose op is in `ops`, in
// order (the others leave no text), inserted words blue and underlined on a
// faint blue, deleted words red (green in a moved-from row) and struck
// through on a faint red, equal words green in a moved-to row and plain
// otherwise; numeric segments bold on the amber number background. Then the
// matches of `search` are highlighted.
StyledRuns redlineText(const QList<Segment>& segments, Row::Role role, OpSet ops,
                       QStringView search);

// Marks every match of `search` (trimmed of spaces and tabs; line breaks
// stay) with the accent at kMatchOpacity, replacing any background and
// keeping colours and lines. Matches are case- and diacritic-insensitive,
// found left to right over the whole text (across runs), never overlapping.
// A search of only spaces and tabs changes nothing.
void highlightMatches(StyledRuns& styled, QStringView search);

// The text assistive technology reads for the segments: equal text as it
// is, " inserted: " or " deleted: " then the trimmed words and "; " for the
// others.
QString spokenSegments(const QList<Segment>& segments);

} // namespace vellumet::views
