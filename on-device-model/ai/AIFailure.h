#pragma once

// The one failure the model layer throws: what went wrong, in the layer's
// own terms, and a short diagnostic message that is never shown to the user.
// Every other error a model or the model server raises is folded into it by
// failureFrom; nothing here retries or logs.

#include <QString>
#include <exception>
#include <optional>
#include <string>

namespace vellumet {

class AIFailure : public std::exception {
public:
    enum class Kind {
        refusal,     // the model declined to answer
        guardrail,   // safety rules stopped the request or the answer
        context,     // the request does not fit the model's context
        rateLimited, // too many requests, or another one still running
        unavailable, // the model cannot be used
        language,    // the request's language is not supported
        decoding,    // the answer does not read as the requested structure
        timeout,     // no answer within the caller's time limit
        cancelled,   // the caller stopped waiting
        error,       // anything else
    };

    AIFailure(Kind kind, QString message)
        : kind(kind), message(std::move(message)), utf8_(this->message.toStdString()) {}

    // Worth trying again later: the model was busy, slow or not there.
    bool retryable() const {
        return kind == Kind::rateLimited || kind == Kind::timeout || kind == Kind::unavailable;
    }
    const char* what() const noexcept override { return utf8_.c_str(); }

    friend bool operator==(const AIFailure& a, const AIFailure& b) {
        return a.kind == b.kind && a.message == b.message;
    }

    Kind kind;
    QString message;

private:
    std::string utf8_;
};

// The case name.
QString rawValue(AIFailure::Kind k);
// Exactly one of the ten case names; none otherwise.
std::optional<AIFailure::Kind> parseAIFailureKind(const QString& raw);

// What a model's work throws when it was asked to stop before it finished.
struct CancellationError : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

// Diagnostic messages keep this many characters: enough to recognise the
// error, short enough to log or compare.
inline constexpr qsizetype maxFailureMessageCharacters = 200;

// Folds any thrown value into an AIFailure: an AIFailure unchanged; a
// cancellation as `cancelled` with no message; otherwise the description cut
// to 200 characters, read for the "assetsUnavailable" and
// "concurrentRequests" prefixes, then for a type name containing
// "ParsingError" (`decoding`); anything else is `error` with "Type: message".
AIFailure failureFrom(std::exception_ptr error);

} // namespace vellumet
