/*
 * Runs blocking model calls under a time limit and a caller's stop, checks JSON answers against a
 * schema, and tidies or shortens text. run starts the call on a separate pool and waits on a
 * shared Race, where the model's answer, the caller's stop or the deadline settles the outcome
 * once. For structured answers, checked parses the text and then validate walks value and schema
 * together, returning the first mismatch with its path. Failures leave as AIFailure.
 */
#include "on-device-model/ai/AISession.h"

#include "text/Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <variant>

namespace vellumet {

namespace limits {
// Model calls run on a pool of their own so a model that ignores a stop
// cannot hold the application's shared pool; requests beyond this wait
// their turn inside their own time limit.
inline constexpr int modelCallThreads = 4;
// Tokens kept free beyond the counted parts of a request, for the chat
// framing a model adds around them.
inline constexpr int reservedTokens = 50;
// A token is taken to hold three characters of English or Spanish text.
inline constexpr int charactersPerToken = 3;
} // namespace limits

namespace {

using Outcome = std::variant<QString, AIFailure>;

// One request's race between the model call, the caller's clock and the
// caller's stop. The first outcome stays; every later one is dropped.
struct Race {
    // Guards `outcome`; `modelStop` is thread-safe by itself and is used without it.
    std::mutex mutex;
    std::condition_variable decided;
    std::optional<Outcome> outcome;
    std::stop_source modelStop; // asks the model call to give up once it lost

    // May be called from the model's thread and from the thread that requests the stop, in either
    // order. The lock makes the test and the store one step, so a late answer can't replace a
    // cancellation.
    void finish(Outcome o) {
        {
            std::lock_guard lock(mutex);
            if (outcome)
                return;
            outcome = std::move(o);
        }
        // Notified after the lock is released, so the woken waiter doesn't block on it at once.
        decided.notify_all();
    }
    bool isDecided() {
        std::lock_guard lock(mutex);
        return outcome.has_value();
    }
};

QThreadPool& modelCallPool() {
    // Never deleted: QThreadPool's destructor waits for its running tasks, so destroying it at
    // exit could hang on a model that ignores its stop.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(limits::modelCallThreads);
        return p;
    }();
    return *pool;
}

AIFailure cancelledFailure() {
    return {AIFailure::Kind::cancelled, QString()};
}

AIFailure timeoutFailure(std::chrono::milliseconds limit) {
    return {AIFailure::Kind::timeout, QStringLiteral("no answer in ") + durationText(limit)};
}

AIFailure notJSON(const QString& answer) {
    return {AIFailure::Kind::decoding,
            QStringLiteral("not JSON: ") +
                text::characterPrefix(answer, AIAnswer::quotedAnswerCharacters)};
}

// A number as JSON writes it ("1e+300").
QString jsonNumberText(double d) {
    // QJsonDocument writes only a list or an object, so the number goes into a one-element list
    // and the two brackets are cut off again.
    QByteArray json = QJsonDocument(QJsonArray{d}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// Doubles from -2^63 up to (not including) 2^63 convert to 64-bit integers.
constexpr double int64Bound = 9223372036854775808.0;

std::optional<QString> integerProblem(const QJsonValue& value, const QString& path,
                                      const AISchema::Integer& schema) {
    // Booleans are let through as numbers, here and for Number schemas, but a Bool schema takes no
    // numbers.
    if (!value.isDouble() && !value.isBool())
        return path + QStringLiteral(": not a whole number");
    const double d = value.toDouble(value.toBool() ? 1 : 0);
    // JSON doesn't tell 3 from 3.0, so both pass, while 3.5 is refused.
    if (!std::isfinite(d) || std::round(d) != d)
        return path + QStringLiteral(": not a whole number");
    if (!schema.range)
        return std::nullopt;
    const auto [lower, upper] = *schema.range;
    // Converting a double outside the 64-bit range is undefined behaviour, so the cast waits for
    // this test. Such a value fails any range and is quoted as JSON writes it.
    const bool representable = d >= -int64Bound && d < int64Bound;
    if (representable) {
        const auto n = static_cast<qint64>(d);
        if (n >= lower && n <= upper)
            return std::nullopt;
    }
    const QString n = representable ? QString::number(static_cast<qint64>(d)) : jsonNumberText(d);
    // For 12 against 1 to 10 at answer.count this reads "answer.count: 12 is outside 1...10".
    return QStringLiteral("%1: %2 is outside %3...%4").arg(path, n).arg(lower).arg(upper);
}

std::optional<QString> choiceProblem(const QJsonValue& value, const QString& path,
                                     const AISchema::Choice& schema) {
    if (!value.isString())
        return path + QStringLiteral(": not text");
    const QString s = value.toString();
    // The match is exact, letter case and spaces included.
    if (schema.options.contains(s))
        return std::nullopt;
    return path + QStringLiteral(": \u201c") +
           text::characterPrefix(s, AIAnswer::quotedChoiceCharacters) +
           QStringLiteral("\u201d isn't one of the choices");
}

std::optional<QString> arrayProblem(const QJsonValue& value, const QString& path,
                                    const AISchema::Array& schema) {
    if (!value.isArray())
        return path + QStringLiteral(": not a list");
    const QJsonArray items = value.toArray();
    // The length is tested first, so an overlong list is refused without looking at its elements.
    if (schema.max && items.size() > *schema.max)
        return QStringLiteral("%1: %2 items, at most %3")
            .arg(path)
            .arg(items.size())
            .arg(*schema.max);
    // The index joins the path, so a bad third element of the answer is reported at "answer[2]".
    for (qsizetype i = 0; i < items.size(); ++i)
        if (auto problem = AIAnswer::validate(items[i], QStringLiteral("%1[%2]").arg(path).arg(i),
                                              *schema.element))
            return problem;
    return std::nullopt;
}

std::optional<QString> objectProblem(const QJsonValue& value, const QString& path,
                                     const AISchema::Object& schema) {
    if (!value.isObject())
        return path + QStringLiteral(": not an object");
    const QJsonObject object = value.toObject();
    // Walks the schema's fields, not the object's keys: keys the schema doesn't name are ignored,
    // and the first problem in field order is returned.
    for (const AIField& field : schema.fields) {
        const QString fieldPath = path + QLatin1Char('.') + field.name;
        if (!object.contains(field.name)) {
            // Only a missing key is skipped here. A key that is present with null goes on to
            // validate, which accepts null for an Optional.
            if (std::holds_alternative<AISchema::Optional>(field.schema->value))
                continue;
            return fieldPath + QStringLiteral(": missing");
        }
        if (auto problem = AIAnswer::validate(object.value(field.name), fieldPath, *field.schema))
            return problem;
    }
    return std::nullopt;
}

} // namespace

// Pads the milliseconds to three digits, then drops trailing zeros but keeps one digit: 1500 gives
// "1.5 seconds", 2000 "2.0 seconds" and 50 "0.05 seconds". A negative limit counts as zero.
QString durationText(std::chrono::milliseconds limit) {
    const qint64 ms = std::max<qint64>(limit.count(), 0);
    QString fraction = QString::number(ms % 1000).rightJustified(3, QLatin1Char('0'));
    while (fraction.size() > 1 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return QStringLiteral("%1.%2 seconds").arg(ms / 1000).arg(fraction);
}

QJsonValue AIAnswer::parse(const QString& answer) {
    // QJsonDocument takes only an object or a list at the top level; the
    // brackets let a lone scalar through, and exactly one element must come
    // back so "1, 2" is not an answer.
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray("[") + answer.toUtf8() + QByteArray("]"), &error);
    // An empty answer parses as an empty list and is refused by the size test.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        throw notJSON(answer);
    return doc.array().first();
}

std::optional<QString> AIAnswer::validate(const QJsonValue& value, const QString& path,
                                          const AISchema& schema) {
    // Picks the check by the schema's type; lists, objects and optionals call back into validate
    // for their children. The last branch is for Optional, so a new schema type needs a branch of
    // its own before it.
    return std::visit(
        [&](const auto& s) -> std::optional<QString> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, AISchema::Integer>)
                return integerProblem(value, path, s);
            else if constexpr (std::is_same_v<S, AISchema::Number>)
                return value.isDouble() || value.isBool()
                           ? std::nullopt
                           : std::optional(path + QStringLiteral(": not a number"));
            else if constexpr (std::is_same_v<S, AISchema::Bool>)
                return value.isBool() ? std::nullopt
                                      : std::optional(path + QStringLiteral(": not true/false"));
            else if constexpr (std::is_same_v<S, AISchema::String>)
                return value.isString() ? std::nullopt
                                        : std::optional(path + QStringLiteral(": not text"));
            else if constexpr (std::is_same_v<S, AISchema::Choice>)
                return choiceProblem(value, path, s);
            else if constexpr (std::is_same_v<S, AISchema::Array>)
                return arrayProblem(value, path, s);
            else if constexpr (std::is_same_v<S, AISchema::Object>)
                return objectProblem(value, path, s);
            else
                return value.isNull() ? std::nullopt : validate(value, path, *s.wrapped);
        },
        schema.value);
}

// Bad JSON and a schema mismatch both throw `decoding`, so callers handle a single kind. Paths in
// the message start at "answer".
QJsonValue AIAnswer::checked(const QString& answer, const AISchema& schema) {
    QJsonValue value = parse(answer);
    if (auto problem = validate(value, QStringLiteral("answer"), schema))
        throw AIFailure(AIFailure::Kind::decoding, *problem);
    return value;
}

AIFailure AIAnswer::undecodable(const QString& description) {
    return {AIFailure::Kind::decoding,
            text::characterPrefix(description, maxFailureMessageCharacters)};
}

QString AISession::text(const QString& prompt, int maxTokens, std::stop_token stop) const {
    return run(
        {.instructions = instructions, .prompt = prompt, .maxTokens = maxTokens, .greedy = true},
        stop);
}

// Returns how many prompt characters fit after the answer, schema, instructions and reserve are
// taken off. With a context of 4096, 500 answer tokens, no schema and 300 characters of
// instructions, 4096 - 500 - 0 - 100 - 50 leaves 3446 tokens, or 10338 characters. When nothing is
// left the result is 0.
int AISession::promptBudget(int maxTokens, int schemaTokens) const {
    const qint64 instructionTokens =
        text::characterCount(instructions) / limits::charactersPerToken;
    const qint64 tokens = qint64(model->contextSize()) - maxTokens - schemaTokens -
                          instructionTokens - limits::reservedTokens;
    const qint64 characters = tokens * limits::charactersPerToken;
    return characters < 1 ? 0 : int(std::min<qint64>(characters, INT_MAX));
}

QString AISession::run(const AIRequest& request, std::stop_token stop) const {
    if (stop.stop_requested())
        throw cancelledFailure();
    // Shared because the pool task can outlive this call: after a timeout or a stop, run returns
    // while the model may still be working.
    auto race = std::make_shared<Race>();
    // Fires at once when the caller stopped since the test above, before
    // the model call exists; the call is then never started.
    std::stop_callback onStop(stop, [race] { race->finish(cancelledFailure()); });
    if (!race->isDecided()) {
        // Captures copies, not references, since `request` and this session may be gone before the
        // task ends.
        modelCallPool().start([race, model = model, request] {
            const std::stop_token modelStop = race->modelStop.get_token();
            if (modelStop.stop_requested()) // lost while queued for a thread
                return;
            try {
                race->finish(model->respond(request, modelStop));
            } catch (...) {
                // An exception must not leave a pool thread, which would end the program, so it is
                // stored as the outcome and thrown again on the caller's thread.
                race->finish(failureFrom(std::current_exception()));
            }
        });
    }
    // Set after queueing, so time spent waiting for a free pool thread counts against the limit.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Outcome outcome = QString();
    {
        std::unique_lock lock(race->mutex);
        // The lock is held again when the wait gives up, so the timeout is stored before any late
        // finish can get in.
        if (!race->decided.wait_until(lock, deadline, [&] { return race->outcome.has_value(); }))
            race->outcome = timeoutFailure(timeout);
        outcome = *race->outcome;
    }
    // Needed after a timeout or a cancellation: a queued call then returns before reaching the
    // model, and a running one is asked to give up. After a normal answer it has nothing left to
    // stop.
    race->modelStop.request_stop();
    if (const auto* failure = std::get_if<AIFailure>(&outcome))
        throw *failure;
    return std::get<QString>(outcome);
}

// Turns each run of white space, line breaks included, into one space and drops it at both ends: "
// a \n b " gives "a b".
QString AIText::oneLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype start = i;
        const char32_t c = text::nextScalar(text, i);
        if (text::isWhiteSpace(c)) {
            // The space is only remembered here and written before the next visible character, so
            // trailing white space never reaches the output.
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace)
            out += QLatin1Char(' ');
        pendingSpace = false;
        // Copies the original units from `start` to `i`, which nextScalar has moved on, so a
        // surrogate pair stays whole.
        out += QStringView(text).mid(start, i - start);
    }
    return out;
}

QString AIText::clip(const QString& text, qsizetype n) {
    const QList<qsizetype> bounds = text::characterBoundaries(text);
    // The boundaries include the end of the text, one more than there are characters.
    const qsizetype count = bounds.size() - 1;
    if (n < 0 || count <= n)
        return n < 0 ? QString() : text;
    // Looks back for a space, but only in the second half, so at least about half of `n` is kept.
    // "hello world foo" clipped to 13 ends before the space at 11, giving "hello world"; clipped
    // to 10 it finds none and gives "hello worl".
    for (qsizetype k = n - 1; k > n / 2; --k)
        if (QStringView(text).mid(bounds[k], bounds[k + 1] - bounds[k]) == u" ")
            return text.left(bounds[k]);
    return text.left(bounds[n]);
}

// Shortens triple quotes and triple backticks, which commonly fence off blocks of text, to a
// single mark; single and double runs stay as they are.
QString AIText::quoted(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\"\"\""), QStringLiteral("\""));
    out.replace(QStringLiteral("```"), QStringLiteral("'"));
    return out;
}

} // namespace vellumet
