/*
 * Checks the HTTP side of the on-device AI by running the real client against a small local server
 * scripted by each test. A script maps a request path to a reply, or to nothing for a server that
 * stays silent. A chat takes two steps, first the model list for the model's id and then the
 * completion request, so most scripts answer the list and vary the chat. The server's address can
 * come from a process-wide environment variable, so tests that set it must clear it before they
 * end. Other tests cover address checks, the JSON schema sent along and how HTTP failures become
 * AIFailure kinds.
 */
#include "FakeModelServer.h"
#include "on-device-model/ai/AISession.h"
#include "on-device-model/ai/ModelServer.h"
#include "on-device-model/ai/OnDeviceAI.h"
#include "on-device-model/fakes/FakeModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using namespace vellumet;
using namespace std::chrono_literals;
using vellumet::testing::FakeModelServer;

namespace {

// The id listed here is what the client must send back as "model" in a chat request.
const QByteArray modelList = R"({"object":"list","data":[{"id":"tiny-model","object":"model"}]})";

// Builds the smallest reply the tests need, with the answer text at choices[0].message.content.
QByteArray chatReply(const QString& content) {
    return QJsonDocument(
               QJsonObject{{"choices", QJsonArray{QJsonObject{
                                           {"message", QJsonObject{{"role", "assistant"},
                                                                   {"content", content}}}}}}})
        .toJson(QJsonDocument::Compact);
}

// A server listing one model and answering chats with `status` and `body`.
FakeModelServer::Script chatting(int status, QByteArray body) {
    // Captures by value because the server calls this script long after `chatting` has returned
    // and its parameters are gone.
    return [=](const QByteArray& path) -> std::optional<QByteArray> {
        // The list succeeds whatever `status` is, so a failure seen by a test comes from the chat
        // request and not from the step before it.
        if (path == "/v1/models")
            return FakeModelServer::reply(200, modelList);
        return FakeModelServer::reply(status, body);
    };
}

// Folds a value and an AIFailure into one string, so that rows for success and failure share a
// comparison; other exceptions pass through and fail the test.
template <class F> std::string outcome(F&& call) {
    try {
        return call().toStdString();
    } catch (const AIFailure& f) {
        return (rawValue(f.kind) + ": " + f.message).toStdString();
    }
}

// Mixes a described list, an optional choice and a ranged integer, so that one schema reaches each
// of those branches of the translation to JSON Schema.
const AISchema namesSchema{AISchema::Object{
    {{.name = "names",
      .schema = AISchema{AISchema::Array{AISchema{AISchema::String{}}, 3}},
      .description = "value names"},
     {.name = "tone",
      .schema = AISchema{AISchema::Optional{AISchema{AISchema::Choice{{"calm", "urgent"}}}}}},
     {.name = "count", .schema = AISchema{AISchema::Integer{AISchema::Range{1, 5}}}}}}};

// An optional member differs from the others by its absence from "required": `tone` keeps its
// plain enum type there. Its title is put together from the outer title and the key, "Answer" and
// "tone" giving "Answer_toneChoice". Keys come out in alphabetical order because QJsonObject keeps
// them sorted, not in the order of the schema.
TEST(ModelServer, AnswerSchemaAsJSONSchema) {
    EXPECT_EQ(QJsonDocument(ModelServer::jsonSchema(namesSchema)).toJson(QJsonDocument::Compact),
              R"({"additionalProperties":false,"properties":{)"
              R"("count":{"maximum":5,"minimum":1,"type":"integer"},)"
              R"("names":{"description":"value names","items":{"type":"string"},"maxItems":3,)"
              R"("type":"array"},)"
              R"("tone":{"enum":["calm","urgent"],"title":"Answer_toneChoice","type":"string"}},)"
              R"("required":["names","count"],"title":"Answer","type":"object"})");
}

TEST(ModelServer, OnlyLoopbackAddressesAreUsed) {
    QTemporaryDir dir;
    const QString settings = dir.filePath("Vellumet.ini");
    // Cleared first because a variable already set where the tests run would win over the settings
    // file and spoil the first checks.
    qunsetenv(ModelServer::environmentVariable);
    EXPECT_EQ(ModelServer::named(settings), std::nullopt);
    EXPECT_EQ(ModelServer::environmentText(), std::nullopt);
    // The temporary QSettings writes its file when it is destroyed at the end of this statement,
    // so the next line already reads the new value.
    QSettings(settings, QSettings::IniFormat).setValue("ModelServer", "http://localhost:11434");
    EXPECT_EQ(ModelServer::named(settings), QUrl("http://localhost:11434"));
    qputenv(ModelServer::environmentVariable, "http://[::1]:8080");
    EXPECT_EQ(ModelServer::named(settings), QUrl("http://[::1]:8080"));
    // The environment wins even when it names an address that is refused.
    qputenv(ModelServer::environmentVariable, "http://10.0.0.2:8080");
    // The raw text stays readable even when the address is refused, while `named` gives nothing
    // and does not fall back to the localhost address still in the settings file.
    EXPECT_EQ(ModelServer::environmentText(), "http://10.0.0.2:8080");
    EXPECT_EQ(ModelServer::named(settings), std::nullopt);
    qunsetenv(ModelServer::environmentVariable);

    QStringList used;
    for (const char* address :
         {"http://127.0.0.1:8080", "https://127.3.4.5/", "http://LOCALHOST", "http://[::1]:1",
          "http://192.168.1.2:8080", "http://example.com", "file:///tmp/model", "ftp://127.0.0.1",
          "http://127.0.0.1.nip.io", "http://[::ffff:10.0.0.1]/"})
        if (ModelServer::isLoopback(QUrl(address)))
            used << address;
    EXPECT_EQ(used.join(" ").toStdString(),
              "http://127.0.0.1:8080 https://127.3.4.5/ http://LOCALHOST http://[::1]:1");
}

// What the settings field tells as the user types, and how a sentence
// names the server.
TEST(ModelServer, TypedAddressesAreCheckedWithASentence) {
    const QString noScheme =
        "Start the address with http:// or https://, as in http://127.0.0.1:8080.";
    const QString notLocal = "Only a server on this computer can be used (127.0.0.1, ::1 or "
                             "localhost), so nothing leaves it.";
    const QString notAnAddress =
        "This isn’t a server address. Type one such as http://127.0.0.1:8080.";
    const struct {
        const char* typed;
        QString outcome; // the address shown, or the refusal
    } rows[] = {
        {"", "none"},
        {"  ", "none"},
        {"http://127.0.0.1:8080", "127.0.0.1:8080"},
        {" http://localhost:11434/ ", "localhost:11434"},
        {"https://[::1]:8443/llama/", "[::1]:8443/llama"},
        {"http://127.0.0.1", "127.0.0.1"},
        {"127.0.0.1:8080", noScheme},
        {"localhost:8080", noScheme},
        {"ftp://127.0.0.1", noScheme},
        {"http://", notAnAddress},
        {"http://127.0.0.1:80 80", notAnAddress},
        {"http://192.168.1.2:8080", notLocal},
        {"https://example.com", notLocal},
    };
    for (const auto& r : rows) {
        const ModelServer::Checked checked = ModelServer::check(r.typed);
        // The refusal is looked at first, then the address; "none" stands for a result with
        // neither.
        const QString outcome = checked.refusal   ? *checked.refusal
                                : checked.address ? ModelServer::shownAddress(*checked.address)
                                                  : "none";
        EXPECT_EQ(outcome, r.outcome) << r.typed;
        // Guards the rule that a result holds an address or a refusal, not both, which the
        // expression above would hide by preferring the refusal.
        EXPECT_FALSE(checked.address && checked.refusal) << r.typed;
    }
}

TEST(ModelServer, AvailabilityFromTheModelList) {
    // Availability needs nothing but the model list, so the chat body can stay empty.
    FakeModelServer ready(chatting(200, {}));
    EXPECT_EQ(ModelServer::ServerModel(ready.url()).availability(), AIAvailability::available());
    // Answers 503 on every path, as a server does while its model loads; that must count as not
    // ready and not as an error.
    FakeModelServer loading([](const QByteArray&) {
        return FakeModelServer::reply(503, R"({"error":{"message":"Loading model"}})");
    });
    EXPECT_EQ(ModelServer::ServerModel(loading.url()).availability(),
              AIAvailability::unavailable(AIUnavailableReason::modelNotReady));

    // Listening lets the system pick a free port, and closing again leaves a port where a
    // connection should be refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl nobody(QString("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    const ModelServer::ServerModel absent(nobody);
    // A server that can't be reached gives the same reason as one that is still loading, and
    // `respond` then fails with the matching "unavailable" sentence.
    EXPECT_EQ(absent.availability(),
              AIAvailability::unavailable(AIUnavailableReason::modelNotReady));
    EXPECT_EQ(outcome([&] { return absent.respond({}, {}); }),
              "unavailable: The on-device model is still getting ready (its model is "
              "downloading).");
}

TEST(ModelServer, ARequestCarriesTheSchemaAndReturnsTheContent) {
    FakeModelServer server(chatting(200, chatReply(R"({"names":["the fee"],"count":2})")));
    const ModelServer::ServerModel model(server.url());
    EXPECT_EQ(outcome([&] {
                  return model.respond({.instructions = "Be brief.",
                                        .prompt = "Name it.",
                                        .schema = namesSchema,
                                        .maxTokens = 60,
                                        .greedy = true},
                                       {});
              }),
              R"({"names":["the fee"],"count":2})");
    const auto requests = server.requests();
    // One request for the list and one for the chat. The test stops here on another count, because
    // both are indexed below.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].trimmed(), "GET /v1/models");
    ASSERT_TRUE(requests[1].startsWith("POST /v1/chat/completions "));
    // The recorded request is a single block of bytes with the headers in front, so the JSON body
    // is taken from the first brace on.
    const QJsonObject sent =
        QJsonDocument::fromJson(requests[1].mid(requests[1].indexOf('{'))).object();
    EXPECT_EQ(sent["model"].toString(), "tiny-model");
    EXPECT_EQ(sent["max_tokens"].toInt(), 60);
    // The default of -1 keeps a missing temperature from passing as 0, which is the value that the
    // greedy flag must send.
    EXPECT_EQ(sent["temperature"].toInt(-1), 0);
    EXPECT_EQ(sent["messages"][0]["content"].toString(), "Be brief.");
    EXPECT_EQ(sent["messages"][1]["content"].toString(), "Name it.");
    EXPECT_EQ(sent["response_format"]["json_schema"]["name"].toString(), "Answer");
    EXPECT_EQ(sent["response_format"]["json_schema"]["schema"].toObject(),
              ModelServer::jsonSchema(namesSchema));

    // Without the greedy flag and the schema, the server's own sampling and
    // free text.
    model.respond({.prompt = "Chat."}, {});
    // Takes the last request, which is the chat whether or not the model list was fetched again
    // before it.
    const QByteArray free = server.requests().last();
    const QJsonObject plain = QJsonDocument::fromJson(free.mid(free.indexOf('{'))).object();
    EXPECT_FALSE(plain.contains("temperature"));
    EXPECT_FALSE(plain.contains("response_format"));
}

TEST(ModelServer, FailuresMapOntoKinds) {
    // The message is found in an error object, in a plain error string or in a body that isn't
    // JSON. Status 429 becomes rateLimited, 503 unavailable and 500 a general error. The 400 row
    // becomes "context" for a message about the context size, and a 200 without answer text is a
    // decoding failure that quotes the body.
    const struct {
        const char* name;
        int status;
        QByteArray body;
        const char* expected;
    } cases[] = {
        {"busy", 429, R"({"error":{"message":"slow down"}})", "rateLimited: HTTP 429: slow down"},
        {"loading", 503, R"({"error":"Loading model"})", "unavailable: HTTP 503: Loading model"},
        {"tooLong", 400,
         R"({"error":{"message":"the request exceeds the available context size"}})",
         "context: HTTP 400: the request exceeds the available context size"},
        {"broken", 500, "boom", "error: HTTP 500: boom"},
        {"noContent", 200, R"({"choices":[]})",
         "decoding: no answer text in the reply: {\"choices\":[]}"},
    };
    for (const auto& c : cases) {
        // A new server for each row keeps one script's replies from reaching another row.
        FakeModelServer server(chatting(c.status, c.body));
        const ModelServer::ServerModel model(server.url());
        EXPECT_EQ(outcome([&] { return model.respond({.prompt = "p"}, {}); }), c.expected)
            << c.name;
    }
}

TEST(ModelServer, ASilentServerLosesTheRaceAndIsLeft) {
    FakeModelServer silent([](const QByteArray& path) -> std::optional<QByteArray> {
        if (path == "/v1/models")
            return FakeModelServer::reply(200, modelList);
        // The list is still answered, so the client gets as far as the chat request and waits
        // there.
        return std::nullopt;
    });
    // Here the session's own limit ends the wait: 300 ms is reported as "0.3 seconds".
    const AISession session{.model = std::make_shared<ModelServer::ServerModel>(silent.url()),
                            .timeout = 300ms};
    EXPECT_EQ(outcome([&] { return session.run({.prompt = "p"}, {}); }),
              "timeout: no answer in 0.3 seconds");

    // Calls the model without a session, so no timer can help: the client itself must notice the
    // stop while its request is unanswered.
    const ModelServer::ServerModel model(silent.url());
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    EXPECT_EQ(outcome([&] { return model.respond({.prompt = "p"}, stop.get_token()); }),
              "cancelled: ");
}

TEST(OnDeviceAI, TheNamedServerEndToEnd) {
    FakeModelServer server(chatting(200, chatReply(R"({"names":["the date"],"count":1})")));
    // OnDeviceAI takes no address as an argument, so the variable is how it learns of this server.
    qputenv(ModelServer::environmentVariable, server.url().toString().toUtf8());
    EXPECT_EQ(OnDeviceAI::availability(), AIAvailability::available());
    const auto model = OnDeviceAI::model();
    ASSERT_NE(model, nullptr);
    const AISession session{.model = model, .instructions = "Name values.", .timeout = 500ms};
    // Runs the whole chain: the reply text comes through the session, is parsed and is checked
    // against the schema. The missing `tone` passes because it is optional.
    const QJsonValue names =
        AIAnswer::checked(session.run({.prompt = "p", .schema = namesSchema}, {}), namesSchema);
    EXPECT_EQ(FakeModel::json(names), R"({"count":1,"names":["the date"]})");
    // The variable belongs to the whole process and would otherwise point later tests at a server
    // that is gone.
    qunsetenv(ModelServer::environmentVariable);
}

} // namespace
