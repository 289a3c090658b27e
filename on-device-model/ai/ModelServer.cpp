/*
 * Turns an address the user typed into a checked loopback URL and talks to the chat server behind
 * it. An address text passes through check, which yields either a URL or a refusal sentence, and
 * ServerModel then holds that URL. A request makes two blocking exchanges: a short probe of the
 * model list, which also supplies the model name, then the chat call that carries the prompt and
 * the translated schema. Results come back as an Exchange, whose flags must be read before its
 * status, and failures become AIFailure values. No state outlives a call, so the probe is repeated
 * for every request.
 */
#include "on-device-model/ai/ModelServer.h"

#include "base/Brand.h"
#include "text/Text.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

namespace vellumet::ModelServer {

namespace {

// The outcome of one request. The flags matter more than the status: a reply aborted for its size
// or by a stop can still carry the status 200 from its headers, with the body left empty here.
struct Exchange {
    int status = 0; // 0: no HTTP answer
    QByteArray body;
    QString transportError; // empty when the server answered
    bool stopped = false;
    bool tooLarge = false;
};

// The configuration folder is shared between applications, so the file name itself carries the
// brand. named() falls back to this path when its caller gives none.
QString userSettingsPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(Brand::name + QStringLiteral(".ini"));
}

QUrl endpoint(const QUrl& address, const QString& path) {
    QUrl url = address;
    QString base = address.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    return url;
}

// One request on a manager of its own, without proxy, cache, cookies or
// redirects; blocks until the answer, the time-out, the size cap or a stop.
Exchange exchange(const QUrl& url, const std::optional<QByteArray>& body,
                  std::optional<std::chrono::milliseconds> timeout, std::stop_token stop) {
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A redirect could point to another machine. Left unfollowed, it comes back as a 3xx status,
    // which both probe and respond treat as a failure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // The transfer time-out counts time without any bytes moving, not the length of the whole
    // exchange. Without a limit, as in the chat call, a slow answer is ended only through the stop
    // token.
    if (timeout)
        request.setTransferTimeout(int(timeout->count()));
    request.setRawHeader("Accept", "application/json");
    if (body)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));

    // The manager is the reply's parent, so the reply must be declared after it: it is then
    // destroyed first, and the manager does not delete it a second time.
    std::unique_ptr<QNetworkReply> reply(body ? manager.post(request, *body)
                                              : manager.get(request));
    Exchange result;
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [&](qint64 received, qint64) {
                         // The cap is checked while data arrives, so an endless reply is cut off
                         // early. A reply of exactly 4,194,304 bytes still passes. The flag is set
                         // before abort() because abort() emits finished, which ends the loop.
                         if (received > limits::maxReplyBytes) {
                             result.tooLarge = true;
                             reply->abort();
                         }
                     });
    // The callback runs on whichever thread requests the stop, but the reply may be touched only
    // on its own thread, so the abort is queued there; `result` is thus written by one thread and
    // needs no lock. If the stop was requested earlier, the callback runs right here and the abort
    // waits for the loop to start. Being declared last, it is unregistered before the objects it
    // refers to are destroyed.
    std::stop_callback onStop(stop, [&] {
        QMetaObject::invokeMethod(
            reply.get(),
            [&] {
                result.stopped = true;
                reply->abort();
            },
            Qt::QueuedConnection);
    });
    // A quit() that comes before exec() has no effect, so entering the loop for a reply that has
    // already finished would block forever.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.status = status.isValid() ? status.toInt() : 0;
    // An aborted or timed-out reply is closed and has nothing to read.
    if (!result.tooLarge && !result.stopped && reply->isOpen())
        result.body = reply->readAll();
    if (result.status == 0)
        result.transportError = reply->errorString();
    return result;
}

struct Probe {
    AIAvailability availability;
    QString modelName; // the first model the server lists
};

// Any status but 200 counts as not ready. A 200 whose body lists no models, or is not the expected
// JSON, still counts as available with an empty name, and chatBody then leaves the model out.
Probe probe(const QUrl& address) {
    const Exchange answer = exchange(endpoint(address, QStringLiteral("/v1/models")), std::nullopt,
                                     limits::probeTimeout, {});
    if (answer.status != 200 || answer.tooLarge)
        return {.availability = AIAvailability::unavailable(AIUnavailableReason::modelNotReady)};
    const QJsonArray models =
        QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("data")).toArray();
    return {.availability = AIAvailability::available(),
            .modelName = models.isEmpty()
                             ? QString()
                             : models.first().toObject().value(QStringLiteral("id")).toString()};
}

QString cut(const QString& message) {
    return text::characterPrefix(message, maxFailureMessageCharacters);
}

// The server's own error text: OpenAI-style {"error": {"message": ...}} or
// {"error": "..."}, else the body itself.
QString serverMessage(const QByteArray& body) {
    // Text that is not a JSON object yields an undefined value here, so it falls through to the
    // raw body. An error object without a message gives an empty string.
    const QJsonValue error = QJsonDocument::fromJson(body).object().value(QStringLiteral("error"));
    if (error.isString())
        return error.toString();
    if (error.isObject())
        return error.toObject().value(QStringLiteral("message")).toString();
    return text::utf8String(body);
}

// Sorts an HTTP error by status. A 400 is a context failure only when the message mentions
// "context" in any letter case; another 400 is a plain error.
AIFailure httpFailure(const Exchange& answer) {
    const QString message = serverMessage(answer.body);
    // The message is filled in last, so a "%1" inside the server's text is not taken for a
    // placeholder. Cutting comes after the status is added, which keeps the status at the front.
    const QString text = cut(QStringLiteral("HTTP %1: %2").arg(answer.status).arg(message));
    if (answer.status == 429)
        return {AIFailure::Kind::rateLimited, text};
    if (answer.status == 503)
        return {AIFailure::Kind::unavailable, text};
    if (answer.status == 400 && message.contains(QLatin1String("context"), Qt::CaseInsensitive))
        return {AIFailure::Kind::context, text};
    return {AIFailure::Kind::error, text};
}

// Streaming is turned off because answerText expects the whole answer in one JSON body.
QByteArray chatBody(const AIRequest& request, const QString& modelName) {
    QJsonObject body{
        {QStringLiteral("messages"),
         QJsonArray{
             QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                         {QStringLiteral("content"), request.instructions}},
             QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                         {QStringLiteral("content"), request.prompt}},
         }},
        {QStringLiteral("max_tokens"), request.maxTokens},
        {QStringLiteral("stream"), false},
    };
    if (!modelName.isEmpty())
        body.insert(QStringLiteral("model"), modelName);
    // Without the greedy flag the server's own sampling stays untouched.
    if (request.greedy)
        body.insert(QStringLiteral("temperature"), 0);
    if (request.schema)
        body.insert(
            QStringLiteral("response_format"),
            QJsonObject{{QStringLiteral("type"), QStringLiteral("json_schema")},
                        {QStringLiteral("json_schema"),
                         QJsonObject{{QStringLiteral("name"), QStringLiteral("Answer")},
                                     {QStringLiteral("strict"), true},
                                     {QStringLiteral("schema"), jsonSchema(*request.schema)}}}});
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// A missing step anywhere along choices[0].message.content gives an undefined value rather than an
// error, so the one check at the end covers them all. A null content fails it too, while an empty
// string is a valid answer.
QString answerText(const QByteArray& body) {
    const QJsonValue content = QJsonDocument::fromJson(body)
                                   .object()
                                   .value(QStringLiteral("choices"))
                                   .toArray()
                                   .first()
                                   .toObject()
                                   .value(QStringLiteral("message"))
                                   .toObject()
                                   .value(QStringLiteral("content"));
    if (!content.isString())
        throw AIFailure(
            AIFailure::Kind::decoding,
            cut(QStringLiteral("no answer text in the reply: ") + text::utf8String(body)));
    return content.toString();
}

} // namespace

bool isLoopback(const QUrl& address) {
    if (!address.isValid() ||
        (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")))
        return false;
    const QString host = address.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Only literal IP addresses parse here. Another host name gives a null address and is refused
    // without a name lookup.
    const QHostAddress ip(host);
    return !ip.isNull() && ip.isLoopback();
}

Checked check(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QUrl address(trimmed, QUrl::StrictMode);
    if (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))
        return {.refusal = QStringLiteral(
                    "Start the address with http:// or https://, as in http://127.0.0.1:8080.")};
    if (!address.isValid() || address.host().isEmpty())
        return {.refusal = QStringLiteral(
                    "This isn’t a server address. Type one such as http://127.0.0.1:8080.")};
    if (!isLoopback(address))
        return {.refusal = QStringLiteral("Only a server on this computer can be used "
                                          "(127.0.0.1, ::1 or localhost), so nothing leaves it.")};
    return {.address = address};
}

std::optional<QString> environmentText() {
    const QString text = qEnvironmentVariable(environmentVariable);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// A non-empty environment text settles the matter: if it is refused or only white space, the
// result is none and the settings file is not read. A missing settings key reads as an empty text,
// which names no server.
std::optional<QUrl> named(const QString& settingsPath) {
    if (const std::optional<QString> text = environmentText())
        return check(*text).address;
    const QString path = settingsPath.isEmpty() ? userSettingsPath() : settingsPath;
    if (!QFile::exists(path))
        return std::nullopt;
    return check(QSettings(path, QSettings::IniFormat).value(settingsKey).toString()).address;
}

QString shownAddress(const QUrl& address) {
    QString path = address.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // User information is removed so that a name or password typed into the address is not
    // displayed.
    return address.adjusted(QUrl::RemoveUserInfo).authority() + path;
}

// Walks the schema recursively, extending `name` at each level. An object field "names" holding an
// array of choices passes on "Answer_names", its element gets "Answer_namesItem", and the choice
// is titled "Answer_namesItemChoice".
QJsonObject jsonSchema(const AISchema& schema, const QString& name) {
    return std::visit(
        [&](const auto& s) -> QJsonObject {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, AISchema::Integer>) {
                QJsonObject out{{QStringLiteral("type"), QStringLiteral("integer")}};
                if (s.range) {
                    out.insert(QStringLiteral("minimum"), double(s.range->lower));
                    out.insert(QStringLiteral("maximum"), double(s.range->upper));
                }
                return out;
            } else if constexpr (std::is_same_v<S, AISchema::Number>) {
                return {{QStringLiteral("type"), QStringLiteral("number")}};
            } else if constexpr (std::is_same_v<S, AISchema::String>) {
                return {{QStringLiteral("type"), QStringLiteral("string")}};
            } else if constexpr (std::is_same_v<S, AISchema::Bool>) {
                return {{QStringLiteral("type"), QStringLiteral("boolean")}};
            } else if constexpr (std::is_same_v<S, AISchema::Choice>) {
                return {{QStringLiteral("title"), name + QStringLiteral("Choice")},
                        {QStringLiteral("type"), QStringLiteral("string")},
                        {QStringLiteral("enum"), QJsonArray::fromStringList(s.options)}};
            } else if constexpr (std::is_same_v<S, AISchema::Array>) {
                QJsonObject out{{QStringLiteral("type"), QStringLiteral("array")},
                                {QStringLiteral("items"),
                                 jsonSchema(*s.element, name + QStringLiteral("Item"))}};
                if (s.max)
                    out.insert(QStringLiteral("maxItems"), double(*s.max));
                return out;
            } else if constexpr (std::is_same_v<S, AISchema::Object>) {
                QJsonObject properties;
                QJsonArray required;
                for (const AIField& field : s.fields) {
                    // JSON Schema expresses an optional field by its absence from "required", so
                    // the wrapper is removed here and remembered only for that list.
                    const auto* optional = std::get_if<AISchema::Optional>(&field.schema->value);
                    QJsonObject property = jsonSchema(optional ? *optional->wrapped : *field.schema,
                                                      name + QLatin1Char('_') + field.name);
                    if (field.description)
                        property.insert(QStringLiteral("description"), *field.description);
                    properties.insert(field.name, property);
                    if (!optional)
                        required.append(field.name);
                }
                return {{QStringLiteral("title"), name},
                        {QStringLiteral("type"), QStringLiteral("object")},
                        {QStringLiteral("properties"), properties},
                        {QStringLiteral("required"), required},
                        {QStringLiteral("additionalProperties"), false}};
            } else {
                // An optional outside an object field, such as an array element, has no "required"
                // list to be left out of, so it is described as its wrapped type.
                return jsonSchema(*s.wrapped, name);
            }
        },
        schema.value);
}

AIAvailability ServerModel::availability() const {
    return probe(address_).availability;
}

// Blocks until the server answers or `stop` is requested; no time limit is set here for the chat
// call.
QString ServerModel::respond(const AIRequest& request, std::stop_token stop) const {
    const Probe server = probe(address_);
    if (const auto reason = server.availability.reason())
        throw AIFailure(AIFailure::Kind::unavailable, english(*reason));
    const Exchange answer = exchange(endpoint(address_, QStringLiteral("/v1/chat/completions")),
                                     chatBody(request, server.modelName), std::nullopt, stop);
    // These tests depend on their order. An aborted exchange may have status 0 or 200, so a stop
    // and an oversized reply must be recognised first, or they would be reported as a connection
    // failure or as a reply without answer text.
    if (answer.stopped || stop.stop_requested())
        throw AIFailure(AIFailure::Kind::cancelled, QString());
    if (answer.tooLarge)
        throw AIFailure(AIFailure::Kind::error, QStringLiteral("the reply is too large"));
    if (answer.status == 0)
        throw AIFailure(AIFailure::Kind::unavailable, cut(answer.transportError));
    if (answer.status < 200 || answer.status > 299)
        throw httpFailure(answer);
    return answerText(answer.body);
}

} // namespace vellumet::ModelServer
