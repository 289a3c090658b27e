/*
 * Turns a summary point's style into its raw text and back, and hashes a point over the same three
 * fields that its equality compares.
 */
#include "on-device-model/ai/SummaryPoint.h"

#include <QHash>

namespace vellumet {

QString rawValue(SummaryPoint::Style s) {
    return s == SummaryPoint::Style::values ? QStringLiteral("values") : QStringLiteral("plain");
}

std::optional<SummaryPoint::Style> parseSummaryPointStyle(const QString& raw) {
    // A style left out of this list would not be parsed.
    for (SummaryPoint::Style s : {SummaryPoint::Style::values, SummaryPoint::Style::plain})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

size_t qHash(const SummaryPoint& p, size_t seed) {
    return qHashMulti(seed, p.text, p.changes, rawValue(p.style));
}

} // namespace vellumet
