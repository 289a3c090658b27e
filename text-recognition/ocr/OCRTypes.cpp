/*
 * Turns recognition settings into recognizer requests, finds where parts of a recognized line lie,
 * and hashes the recognition types. Requests take over only the options that are set. Box lookup
 * goes from UTF-16 positions to character counts to word boxes. The hashes thread one seed through
 * field after field, so they must stay in step with each type's equality.
 */
#include "text-recognition/ocr/OCRTypes.h"

#include "text-recognition/ocr/Recognizer.h"
#include "text/Text.h"

#include <QHashFunctions>
#include <algorithm>

namespace vellumet::OCRKit {

namespace {

// Presence is hashed too: an option set to false feeds in true and false, an absent one only
// false.
template <typename T> size_t hashOptional(const std::optional<T>& v, size_t seed) {
    return v ? qHashMulti(seed, true, *v) : ::qHash(false, seed);
}

} // namespace

int OCRSettings::candidateCount() const {
    return std::max(candidates, 1);
}

// Unset options and an empty word list leave the request's own defaults alone. The candidate count
// is not passed on here.
RecognizeTextRequest OCRSettings::request(std::optional<Rect> region) const {
    RecognizeTextRequest r;
    if (revision)
        r.revision = revision;
    r.recognitionLevel = level;
    if (languages)
        r.recognitionLanguages = languages;
    if (automaticallyDetectsLanguage)
        r.automaticallyDetectsLanguage = automaticallyDetectsLanguage;
    r.usesLanguageCorrection = languageCorrection;
    if (minimumTextHeight)
        r.minimumTextHeight = minimumTextHeight;
    if (!customWords.isEmpty())
        r.customWords = customWords;
    if (region)
        r.regionOfInterest = *region;
    return r;
}

size_t qHash(OCRSettings::Level level, size_t seed) {
    return ::qHash(int(level), seed);
}

size_t qHash(const OCRSettings& s, size_t seed) {
    seed = qHashMulti(seed, s.level);
    seed = hashOptional(s.languages, seed);
    seed = hashOptional(s.automaticallyDetectsLanguage, seed);
    seed = ::qHash(s.languageCorrection, seed);
    seed = hashOptional(s.minimumTextHeight, seed);
    seed = hashOptional(s.revision, seed);
    // The raw candidate count is hashed because equality compares it raw, though 0 and 1 both keep
    // one reading.
    return qHashMulti(seed, s.customWords, s.candidates);
}

size_t qHash(const OCRWord& w, size_t seed) {
    return qHashMulti(seed, w.text, w.offsets.lowerBound, w.offsets.upperBound, w.box);
}

Rect OCRLine::topLeftBox() const {
    const Rect r = box.standardized();
    // A box from y 0.7 to 0.8 gets its top at 1 - 0.8 = 0.2.
    return {r.minX(), 1 - r.maxY(), r.width, r.height};
}

Rect OCRLine::boxFor(qsizetype begin, qsizetype end) const {
    begin = std::clamp<qsizetype>(begin, 0, text.size());
    // Clamping from begin turns a reversed range into an empty one.
    end = std::clamp<qsizetype>(end, begin, text.size());
    // Word offsets count from the start of the best reading as recognized,
    // before trimming, so positions in `text` are moved past what the trim
    // took off the front before they are counted.
    QStringView reading = text;
    qsizetype lead = 0;
    if (!candidates.isEmpty()) {
        const QStringView best = candidates.first();
        const QStringView trimmed = text::trimmedWhitespaceAndNewlines(best);
        if (trimmed == text) {
            reading = best;
            // The trimmed view points into the same buffer, so two leading spaces give a lead of
            // 2.
            lead = trimmed.data() - best.data();
        }
    }
    const qsizetype lo = text::characterCount(reading.first(lead + begin));
    const qsizetype hi = text::characterCount(reading.first(lead + end));

    std::optional<Rect> found;
    for (const OCRWord& w : words) {
        // Words that merely end at lo or start at hi are left out, but an empty range inside a
        // word still finds it: for offsets 0 to 5 and lo = hi = 3, both tests hold.
        if (w.offsets.lowerBound < hi && lo < w.offsets.upperBound)
            found = found ? found->united(w.box) : w.box;
    }
    return found.value_or(box);
}

size_t qHash(const OCRLine& l, size_t seed) {
    seed = qHashMulti(seed, l.text, l.candidates, l.confidence, l.box);
    // Words are folded in by position, so their order affects the hash as it does equality.
    for (const OCRWord& w : l.words)
        seed = qHash(w, seed);
    return qHashMulti(seed, l.recovered, l.block);
}

qsizetype OCRResult::recoveredCount() const {
    return std::count_if(lines.begin(), lines.end(), [](const OCRLine& l) { return l.recovered; });
}

const char* OCRError::what() const noexcept {
    return "Text recognition was stopped.";
}

size_t qHash(const OCRError& e, size_t seed) {
    return ::qHash(int(e.value), seed);
}

} // namespace vellumet::OCRKit
