#pragma once

// One line of a change summary: its text, the ids of the changes it speaks
// of (the lead change first) and how it was made. A plain value.

#include <QList>
#include <QString>
#include <optional>

namespace vellumet {

struct SummaryPoint {
    enum class Style { values, plain };

    QString text{};
    QList<int> changes{};
    Style style = Style::plain;

    friend bool operator==(const SummaryPoint&, const SummaryPoint&) = default;
};

// "values", "plain".
QString rawValue(SummaryPoint::Style s);
// Exactly one of the two raw values; none otherwise.
std::optional<SummaryPoint::Style> parseSummaryPointStyle(const QString& raw);
size_t qHash(const SummaryPoint& p, size_t seed = 0);

} // namespace vellumet
