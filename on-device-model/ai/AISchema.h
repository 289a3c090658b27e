#pragma once

// What a caller asks the model: one request with its instructions, prompt,
// answer budget and, for a structured answer, the schema the JSON answer
// must follow. Plain values; a schema's children are shared, immutable and
// live as long as any schema that holds them.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>

namespace vellumet {

struct AISchema;

// A child schema, held by value semantics: copies share one immutable
// schema, equality compares the schemas themselves.
class AISchemaRef {
public:
    AISchemaRef(AISchema schema); // implicit, so makers nest as values
    const AISchema& operator*() const { return *held_; }
    const AISchema* operator->() const { return held_.get(); }
    friend bool operator==(const AISchemaRef& a, const AISchemaRef& b);

private:
    std::shared_ptr<const AISchema> held_;
};

// One key of an object answer; an `optional` schema lets the key be missing.
struct AIField {
    QString name;
    AISchemaRef schema;
    std::optional<QString> description{};

    friend bool operator==(const AIField&, const AIField&) = default;
};

struct AISchema {
    struct Range {
        qint64 lower = 0;
        qint64 upper = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };
    // A whole number, within the closed range when one is given.
    struct Integer {
        std::optional<Range> range{};
        friend bool operator==(const Integer&, const Integer&) = default;
    };
    // A string equal to one of the options.
    struct Choice {
        QStringList options;
        friend bool operator==(const Choice&, const Choice&) = default;
    };
    // A list of elements, at most `max` of them when given.
    struct Array {
        AISchemaRef element;
        std::optional<qint64> max{};
        friend bool operator==(const Array&, const Array&) = default;
    };
    struct Object {
        QList<AIField> fields;
        friend bool operator==(const Object&, const Object&) = default;
    };
    // Null or the wrapped schema; as an object's field, also missing.
    struct Optional {
        AISchemaRef wrapped;
        friend bool operator==(const Optional&, const Optional&) = default;
    };
    struct String {
        friend bool operator==(const String&, const String&) = default;
    };
    struct Number {
        friend bool operator==(const Number&, const Number&) = default;
    };
    struct Bool {
        friend bool operator==(const Bool&, const Bool&) = default;
    };

    std::variant<Integer, Choice, Array, Object, Optional, String, Number, Bool> value;

    friend bool operator==(const AISchema&, const AISchema&) = default;
};

inline AISchemaRef::AISchemaRef(AISchema schema)
    : held_(std::make_shared<const AISchema>(std::move(schema))) {}

inline bool operator==(const AISchemaRef& a, const AISchemaRef& b) {
    return a.held_ == b.held_ || *a.held_ == *b.held_;
}

struct AIRequest {
    QString instructions;
    QString prompt;
    std::optional<AISchema> schema{}; // none: a free-text answer
    int maxTokens = 0;
    bool greedy = false; // always the likeliest next token

    friend bool operator==(const AIRequest&, const AIRequest&) = default;
};

} // namespace vellumet
