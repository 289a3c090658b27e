#pragma once

// The options that steer a spreadsheet comparison, and their coded form.

#include <QJsonValue>
#include <QMap>
#include <QString>

namespace vellumet {

struct SheetCompareOptions {
    double tolerance = 0;                // absolute tolerance for numeric cells; <= 0 means none
    bool compareFormulas = true;         // formulas take part
    bool compareFormats = false;         // styles take part, cells empty on both sides included
    bool ignoreCase = false;             // values compared ignoring letter case
    bool ignoreSpacing = true;           // values compared with white-space runs collapsed
    bool detectMoves = true;             // moved rows are looked for
    QMap<QString, QString> keyColumns{}; // sheet name -> display name of its key column

    // The tolerance compares as a double, so a NaN tolerance is never equal.
    friend bool operator==(const SheetCompareOptions&, const SheetCompareOptions&) = default;
};

size_t qHash(const SheetCompareOptions& o, size_t seed = 0);

// The coded form: one JSON object with exactly the seven keys.
QJsonValue encode(const SheetCompareOptions& o);
// Requires all seven keys with values of their types ("keyColumns" an object
// of strings); keys it does not know are ignored. Throws DecodingError.
SheetCompareOptions decodeSheetCompareOptions(const QJsonValue& v);

} // namespace vellumet
