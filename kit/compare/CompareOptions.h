#pragma once

// The six user options that steer a document comparison.

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>

namespace vellumet {

struct CompareOptions {
    bool ignoreCase = false;           // keys are lower-cased
    bool ignoreWhitespace = true;      // the white space before a token stays out of its key
    bool ignorePunctuation = false;    // punctuation tokens get the empty key
    bool ignoreHeadersFooters = false; // header and footer blocks are dropped before comparing
    bool useOCR = true;                // pages without a text layer are read by text recognition
    bool detectMoves = true;           // moved paragraphs are looked for

    friend bool operator==(const CompareOptions&, const CompareOptions&) = default;
};

size_t qHash(const CompareOptions& o, size_t seed = 0);

// The coded form: one JSON object with the six keys, each a boolean.
QJsonValue encode(const CompareOptions& o);
// Requires all six keys with booleans; keys it does not know are ignored.
// Throws DecodingError.
CompareOptions decodeCompareOptions(const QJsonValue& v);

// The coded form as compact JSON text, as stored in the settings.
QByteArray encodedJSON(const CompareOptions& o);
// The options stored as JSON text, or the defaults when the text is not a
// complete coded form (unreadable JSON, a key missing, a value not a boolean).
CompareOptions compareOptionsFromJSON(QByteArrayView json);

} // namespace vellumet
