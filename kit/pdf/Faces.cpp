#include "pdf/Faces.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace vellumet::PDFReader {

namespace {

// Widths are counted in steps of this many type heights: fine enough that
// a face's letters keep apart from a bolder face's, coarse enough that one
// letter's rounding stays in one step.
constexpr double widthStep = 0.005;

// Letters below this code point (Latin, Greek, Cyrillic, Hebrew, Arabic)
// keep their widths in a table indexed by the letter; the rest in a hash.
constexpr char16_t denseLetters = 0x800;

// The width most of the document's occurrences of each letter have, for the
// letters that occur often enough to tell.
class TextFace {
public:
    explicit TextFace(const QList<QList<Line>*>& pages) : dense_(denseLetters, 0) {
        // One count per letter and width step, the letter in the upper half.
        QHash<quint32, int> counts;
        for (const QList<Line>* lines : pages)
            for (const Line& line : *lines)
                for (const LetterWidth& l : line.letters)
                    ++counts[quint32(l.letter) << 16 |
                             quint16(
                                 std::clamp<long>(std::lround(l.width / widthStep), 0, 0xFFFF))];
        struct Best {
            int total = 0, count = 0;
            quint16 step = 0;
        };
        QHash<char16_t, Best> best;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            Best& b = best[char16_t(it.key() >> 16)];
            const quint16 step = quint16(it.key());
            b.total += it.value();
            if (it.value() > b.count || (it.value() == b.count && step < b.step))
                b.count = it.value(), b.step = step;
        }
        for (auto it = best.cbegin(); it != best.cend(); ++it) {
            if (it->total < limits::faceLetterOccurrences)
                continue;
            const float width = float(it->step * widthStep);
            if (it.key() < denseLetters)
                dense_[it.key()] = width;
            else
                sparse_.insert(it.key(), width);
        }
    }

    // The face of a run of letters: the text's when few of them differ from
    // the text's widths, another when many do.
    Face of(std::span<const LetterWidth> letters) const {
        int measured = 0, differing = 0, wider = 0;
        // The spread of the letters' widths, in this run and in the text.
        float least = INFINITY, most = 0, textLeast = INFINITY, textMost = 0;
        for (const LetterWidth& l : letters) {
            const float width = widthOf(l.letter);
            if (!(width > 0))
                continue;
            ++measured;
            const bool differs = std::abs(l.width / width - 1) > limits::faceWidthTolerance;
            differing += differs;
            wider += differs && l.width > width;
            least = std::min(least, l.width), most = std::max(most, l.width);
            textLeast = std::min(textLeast, width), textMost = std::max(textMost, width);
        }
        if (measured < limits::faceMinLetters)
            return Face::unknown;
        const double share = double(differing) / measured;
        if (share >= limits::faceOtherShare) {
            // A fixed pitch sets letters of the text's different widths alike.
            const bool fixedPitch = most <= least * (1 + 2 * limits::faceWidthTolerance) &&
                                    textMost > textLeast * (1 + limits::fixedPitchSpread);
            if (fixedPitch)
                return Face::fixed;
            return wider >= limits::boldWiderShare * differing ? Face::bold : Face::other;
        }
        if (share <= limits::faceBodyShare)
            return Face::body;
        return Face::unknown;
    }

private:
    // The text's width of `letter`; 0 when it is not known.
    float widthOf(char16_t letter) const {
        return letter < denseLetters ? dense_[letter] : sparse_.value(letter, 0);
    }

    std::vector<float> dense_;
    QHash<char16_t, float> sparse_;
};

} // namespace

void assignFaces(const QList<QList<Line>*>& pages) {
    const TextFace text(pages);
    for (QList<Line>* lines : pages)
        for (Line& line : *lines) {
            const std::span<const LetterWidth> letters(line.letters);
            line.face = text.of(letters);
            line.lead =
                text.of(letters.first(std::min(letters.size(), size_t(limits::faceLeadLetters))));
            line.letters = {};
        }
}

} // namespace vellumet::PDFReader
