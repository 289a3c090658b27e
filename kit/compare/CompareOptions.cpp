/*
 * Converts the comparison options to JSON and back, and hashes them for Qt's hash containers. One
 * table pairs each JSON key with a member pointer, and both directions loop over it, so they agree
 * on names and fields. Decoding throws at the first bad field, which the reader of stored text
 * turns into the defaults.
 */
#include "compare/CompareOptions.h"

#include "base/Errors.h"

#include <QHashFunctions>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace vellumet {

namespace {

// The keys of the coded form, in field order.
struct Field {
    const char* key;
    bool CompareOptions::*member;
};

// A bool added to CompareOptions needs an entry here; without one it is not written, and decoding
// leaves it at its default.
constexpr Field kFields[] = {
    {"ignoreCase", &CompareOptions::ignoreCase},
    {"ignoreWhitespace", &CompareOptions::ignoreWhitespace},
    {"ignorePunctuation", &CompareOptions::ignorePunctuation},
    {"ignoreHeadersFooters", &CompareOptions::ignoreHeadersFooters},
    {"useOCR", &CompareOptions::useOCR},
    {"detectMoves", &CompareOptions::detectMoves},
};

} // namespace

// Takes the same fields the defaulted operator== compares, so equal options hash alike under one
// seed.
size_t qHash(const CompareOptions& o, size_t seed) {
    return qHashMulti(seed, o.ignoreCase, o.ignoreWhitespace, o.ignorePunctuation,
                      o.ignoreHeadersFooters, o.useOCR, o.detectMoves);
}

QJsonValue encode(const CompareOptions& o) {
    QJsonObject object;
    for (const Field& f : kFields)
        object.insert(QLatin1String(f.key), o.*f.member);
    return object;
}

CompareOptions decodeCompareOptions(const QJsonValue& v) {
    if (!v.isObject())
        throw DecodingError(
            QStringLiteral("Expected to decode Dictionary<String, Any> but found another type."));
    const QJsonObject object = v.toObject();
    CompareOptions o;
    for (const Field& f : kFields) {
        const QJsonValue value = object.value(QLatin1String(f.key));
        if (value.isUndefined() || value.isNull())
            throw DecodingError(
                QStringLiteral("No value associated with key \"%1\".").arg(QLatin1String(f.key)));
        // Nothing is converted: 1 or "true" throws, where toBool alone would quietly give false.
        if (!value.isBool())
            throw DecodingError(QStringLiteral("Expected to decode Bool but found another type."));
        o.*f.member = value.toBool();
    }
    return o;
}

QByteArray encodedJSON(const CompareOptions& o) {
    return QJsonDocument(encode(o).toObject()).toJson(QJsonDocument::Compact);
}

CompareOptions compareOptionsFromJSON(QByteArrayView json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    try {
        return decodeCompareOptions(document.object());
    } catch (const DecodingError&) {
        // Fields already decoded are lost with the exception: five good keys and one missing still
        // give six defaults.
        return {};
    }
}

} // namespace vellumet
