#pragma once

// A caller's handle on a model: fixed instructions and a time limit per
// request. Each request runs the model call on a pool thread of its own
// against the caller's clock; the first of the answer, the model's failure,
// the time-out and the caller's stop wins, and the loser is asked to stop
// (a model that ignores the request finishes on its own, its result
// dropped). Structured answers are parsed, checked against the schema with
// path-qualified problem texts, and decoded into the caller's type. Every
// failure is one AIFailure; nothing is retried or logged.
//
// The time limit is measured on the steady clock, which on common systems
// does not advance while the computer sleeps: a request that spans a suspend
// gets its full limit of waking time.

#include "on-device-model/ai/AIModel.h"

#include <QJsonValue>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

namespace vellumet {

// How an answer type is read from its checked JSON value: by default the
// type's own static fromJson, which throws a std::exception describing what
// did not fit.
template <class T> struct AIDecode {
    static T fromJson(const QJsonValue& value) { return T::fromJson(value); }
};

namespace AIAnswer {

// Answers quoted in a "not JSON" failure keep this many characters.
inline constexpr qsizetype quotedAnswerCharacters = 120;
// A choice answer quoted in its problem text keeps this many characters.
inline constexpr qsizetype quotedChoiceCharacters = 40;

// The JSON value of an answer text, a lone scalar allowed. Throws
// `decoding` "not JSON: " and the answer's start when it is not one value.
QJsonValue parse(const QString& answer);
// The first problem of `value` against `schema`, each text starting with
// `path`; none when it fits.
std::optional<QString> validate(const QJsonValue& value, const QString& path,
                                const AISchema& schema);
// parse, then validate at "answer"; throws `decoding` with the problem.
QJsonValue checked(const QString& answer, const AISchema& schema);
// The `decoding` failure for an answer that fit its schema but not the
// caller's type: the description's first 200 characters.
AIFailure undecodable(const QString& description);

} // namespace AIAnswer

struct AISession {
    std::shared_ptr<const AIModel> model;
    QString instructions;
    std::chrono::milliseconds timeout{20'000};

    // One greedy request whose JSON answer must fit `schema` and read as T.
    template <class T>
    T generate(const QString& prompt, const AISchema& schema, int maxTokens,
               std::stop_token stop = {}) const {
        const QJsonValue value = AIAnswer::checked(run({.instructions = instructions,
                                                        .prompt = prompt,
                                                        .schema = schema,
                                                        .maxTokens = maxTokens,
                                                        .greedy = true},
                                                       stop),
                                                   schema);
        try {
            return AIDecode<T>::fromJson(value);
        } catch (const AIFailure&) {
            throw;
        } catch (const std::exception& e) {
            throw AIAnswer::undecodable(QString::fromUtf8(e.what()));
        }
    }
    // The same for a type that carries its own schema (a static schema()).
    template <class T>
    T generate(const QString& prompt, int maxTokens, std::stop_token stop = {}) const {
        return generate<T>(prompt, T::schema(), maxTokens, stop);
    }

    // The free-text answer exactly as the model gave it.
    QString text(const QString& prompt, int maxTokens, std::stop_token stop = {}) const;

    // Characters of prompt that still fit the model's context, at three
    // characters a token, after the answer, the schema, the instructions and
    // a reserve; 0 when nothing fits.
    int promptBudget(int maxTokens, int schemaTokens) const;

    // One request raced against the time limit and the caller's `stop`.
    // Blocks the calling thread; throws only AIFailure.
    QString run(const AIRequest& request, std::stop_token stop) const;
};

namespace AIText {

// Every run of white space (line breaks included) as one space, none at
// either end.
QString oneLine(const QString& text);
// At most `n` characters; a cut text ends before its last space when that
// space lies beyond the middle, so words are not broken. No mark is added.
QString clip(const QString& text, qsizetype n);
// Triple double quotes become one, then triple back-ticks one apostrophe,
// so document text cannot close a quoted passage or a code fence.
QString quoted(const QString& text);

} // namespace AIText

// "20.0 seconds": the limit in seconds with at least one decimal.
QString durationText(std::chrono::milliseconds limit);

} // namespace vellumet
