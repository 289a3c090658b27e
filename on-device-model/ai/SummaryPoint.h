#pragma once

// One line of a change summary: its text, the ids of the changes it speaks
// of (the lead change first) and how it was made; and a whole summary. Plain
// values.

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

// A summary's lines, and whether a naming request failed along the way:
// some lines were then made without the model and name no values, which the
// user is told, so the lines are not taken for the model's.
struct Summary {
    QList<SummaryPoint> lines{};
    bool namingFailed = false;

    friend bool operator==(const Summary&, const Summary&) = default;
};

// "values", "plain".
QString rawValue(SummaryPoint::Style s);
// Exactly one of the two raw values; none otherwise.
std::optional<SummaryPoint::Style> parseSummaryPointStyle(const QString& raw);
size_t qHash(const SummaryPoint& p, size_t seed = 0);

} // namespace vellumet
