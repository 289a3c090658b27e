#pragma once

// The numbers a cell stands for: the recognition of numbers in cell texts
// and the number text a plain numeric cell shows.
//
// Both are pure functions, independent of the process locale ("." is always
// the decimal point), safe on any thread, and never read more of a text than
// the longest number they accept.

#include <QString>
#include <QStringView>
#include <optional>

namespace vellumet {

// The longest text, after trimming, that can still be a number; longer texts
// are refused before any parsing (a 40-digit run is no number).
inline constexpr qsizetype kMaxNumberTextLength = 39;

// The number a cell text stands for: "1,234.50" gives 1234.5, "($1,234)"
// gives -1234, "-12%" gives -0.12; none for "12,34", "12 %", "TRUE" and "".
// Only finite numbers are recognised.
std::optional<double> parseNumber(QStringView text);
// The general recogniser parseNumber falls back to for any text its
// shortcuts do not settle; it gives parseNumber's answer for every text.
std::optional<double> parseNumberByStrtod(QStringView text);

// parseNumber(text), and whether the text is exactly numberText of that
// number, as a grid stores a cell; plain decimals are settled without
// strtod or printing the number.
struct RecognisedNumber {
    std::optional<double> number;
    bool isNumberText = false;
};
RecognisedNumber recogniseNumber(QStringView text);
// Whether the text has the shape every number text has (an optional minus,
// digits with an optional point, an optional exponent). A text without it
// is never numberText of any number, so a reader may look it up among the
// texts it holds before recognising its number.
bool hasNumberTextShape(QStringView text);

// The number text of a cell: a whole value below 10^15 in magnitude as an
// integer (so -0 gives "0"), any other value as the C format "%.15g".
QString numberText(double x);
// Whether a text is exactly numberText(x), without making that text.
bool isNumberText(QStringView text, double x);

} // namespace vellumet
