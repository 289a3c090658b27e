/*
 * Converts comparison options to and from a JSON object, and hashes them. Both directions walk one
 * table for the boolean options, so encoder and decoder cannot drift apart on those keys; the
 * tolerance, the key columns and the hash name their members by hand. Decoding stops at the first
 * missing or mistyped key by throwing, so a caller gets a complete set of options or none.
 */
#include "sheet/SheetCompareOptions.h"

#include "base/Errors.h"

#include <QHashFunctions>
#include <QJsonObject>

namespace vellumet {

namespace {

struct Flag {
    const char* key;
    bool SheetCompareOptions::*member;
};

// A new boolean option needs a row here to be encoded and decoded, and a separate argument in
// qHash.
constexpr Flag kFlags[] = {
    {"compareFormulas", &SheetCompareOptions::compareFormulas},
    {"compareFormats", &SheetCompareOptions::compareFormats},
    {"ignoreCase", &SheetCompareOptions::ignoreCase},
    {"ignoreSpacing", &SheetCompareOptions::ignoreSpacing},
    {"detectMoves", &SheetCompareOptions::detectMoves},
};

DecodingError missingKey(const char* key) {
    return DecodingError(
        QStringLiteral("No value associated with key \"%1\".").arg(QLatin1String(key)));
}

DecodingError wrongType(const char* type) {
    return DecodingError(
        QStringLiteral("Expected to decode %1 but found another type.").arg(QLatin1String(type)));
}

// An explicit JSON null counts as missing, so the error names the key instead of a type.
QJsonValue required(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        throw missingKey(key);
    return value;
}

} // namespace

size_t qHash(const SheetCompareOptions& o, size_t seed) {
    size_t h = qHashMulti(seed, o.tolerance, o.compareFormulas, o.compareFormats, o.ignoreCase,
                          o.ignoreSpacing, o.detectMoves);
    // QMap iterates in key order, so equal maps feed the hash the same sequence however they were
    // filled.
    for (auto it = o.keyColumns.cbegin(); it != o.keyColumns.cend(); ++it)
        h = qHashMulti(h, it.key(), it.value());
    return h;
}

QJsonValue encode(const SheetCompareOptions& o) {
    QJsonObject object;
    object.insert(QStringLiteral("tolerance"), o.tolerance);
    for (const Flag& f : kFlags)
        object.insert(QLatin1String(f.key), o.*f.member);
    QJsonObject keys;
    for (auto it = o.keyColumns.cbegin(); it != o.keyColumns.cend(); ++it)
        keys.insert(it.key(), it.value());
    object.insert(QStringLiteral("keyColumns"), keys);
    return object;
}

SheetCompareOptions decodeSheetCompareOptions(const QJsonValue& v) {
    if (!v.isObject())
        throw wrongType("Dictionary<String, Any>");
    const QJsonObject object = v.toObject();
    SheetCompareOptions o;
    const QJsonValue tolerance = required(object, "tolerance");
    // JSON has a single number type, so a whole number such as 0 passes too.
    if (!tolerance.isDouble())
        throw wrongType("Double");
    o.tolerance = tolerance.toDouble();
    for (const Flag& f : kFlags) {
        const QJsonValue value = required(object, f.key);
        if (!value.isBool())
            throw wrongType("Bool");
        o.*f.member = value.toBool();
    }
    const QJsonValue keys = required(object, "keyColumns");
    if (!keys.isObject())
        throw wrongType("Dictionary<String, String>");
    const QJsonObject keyObject = keys.toObject();
    for (auto it = keyObject.constBegin(); it != keyObject.constEnd(); ++it) {
        if (!it.value().isString())
            throw wrongType("String");
        o.keyColumns.insert(it.key(), it.value().toString());
    }
    return o;
}

} // namespace vellumet
