#pragma once

// The on-device model of this platform: an OpenAI-compatible chat server
// (llama.cpp's llama-server, Ollama) that the user runs on this machine and
// names in the Settings window (stored under the settings key "ModelServer")
// or in VELLUMET_MODEL_SERVER, which wins, for example http://127.0.0.1:8080.
// Only loopback addresses are used, with no proxy and no redirects, so
// document text never leaves the machine; an address that is refused counts
// as none named, and check() says why it is refused.
//
// Availability probes the server's model list with a short time-out: none
// named, turned off (the user can name one); named but not answering, not
// ready; answering, available. A request asks the chat endpoint with the
// request's schema as a JSON-schema response format and maps HTTP and
// transport failures onto AIFailure kinds. Replies are read up to a size
// cap. The network calls block their thread in a local event loop, so they
// belong on a worker, never on the user-interface thread; nothing is kept
// between calls.

#include "on-device-model/ai/AIModel.h"

#include <QJsonObject>
#include <QUrl>
#include <chrono>
#include <optional>

namespace vellumet::ModelServer {

namespace limits {
// A server on this machine lists its models in milliseconds; one that has
// said nothing for this long is reported as not answering, so the summary
// strip says so soon after the user asks.
inline constexpr std::chrono::milliseconds probeTimeout{1500};
// Replies beyond this are refused: a model list of a few hundred models or
// an answer of a few thousand tokens stays far below it.
inline constexpr qint64 maxReplyBytes = 4 * 1024 * 1024;
// Context size assumed for a server that does not report one: the smallest
// common default of the servers above.
inline constexpr int defaultContextSize = 4096;
} // namespace limits

inline constexpr char environmentVariable[] = "VELLUMET_MODEL_SERVER";
inline constexpr char settingsKey[] = "ModelServer";

// An address as the user typed it: the server to use, or the sentence that
// says why it cannot be used. An empty text (white space only) names none
// and is not refused.
struct Checked {
    std::optional<QUrl> address{};
    std::optional<QString> refusal{};
};
Checked check(const QString& text);

// The text of VELLUMET_MODEL_SERVER when it is set and not empty: it then
// names the server, whatever the settings say.
std::optional<QString> environmentText();
// The server address the user named: the environment first, then the
// settings file at `settingsPath` (the user's own when empty); none when
// neither names one or the address named is refused.
std::optional<QUrl> named(const QString& settingsPath = {});
// http or https on 127.0.0.0/8, ::1 or localhost.
bool isLoopback(const QUrl& address);
// The address as a sentence names it: host, port and path, without the
// scheme ("127.0.0.1:8080").
QString shownAddress(const QUrl& address);

// The request's schema as a JSON schema whose top level is named "Answer":
// objects and choices carry titles that grow along the path (Answer_names,
// AnswerItem, AnswerChoice); optional object fields are left out of
// "required".
QJsonObject jsonSchema(const AISchema& schema, const QString& name = QStringLiteral("Answer"));

// A model served at `address` (which the caller has checked with isLoopback).
class ServerModel final : public AIModel {
public:
    explicit ServerModel(QUrl address) : address_(std::move(address)) {}

    AIAvailability availability() const override;
    int contextSize() const override { return limits::defaultContextSize; }
    QString respond(const AIRequest& request, std::stop_token stop) const override;

private:
    QUrl address_;
};

} // namespace vellumet::ModelServer
