#pragma once

// The on-device model of this platform: an OpenAI-compatible chat server
// (llama.cpp's llama-server, Ollama) that the user runs on this machine and
// names in the settings file (key "ModelServer") or in VELLUMET_MODEL_SERVER,
// for example http://127.0.0.1:8080. Only loopback addresses are used, with
// no proxy and no redirects, so document text never leaves the machine; any
// other address counts as none named.
//
// Availability probes the server's model list with a short time-out: none
// named, not eligible; named but not answering, not ready; answering,
// available. A request asks the chat endpoint with the request's schema as
// a JSON-schema response format and maps HTTP and transport failures onto
// AIFailure kinds. Replies are read up to a size cap. Blocking calls run a
// local event loop on the calling thread; nothing is kept between calls.

#include "ai/AIModel.h"

#include <QJsonObject>
#include <QUrl>
#include <chrono>
#include <optional>

namespace vellumet::ModelServer {

namespace limits {
// The model-list probe runs on the user-interface thread when a window asks
// for the availability: a server on this machine answers in milliseconds,
// and a hung one must not freeze the window for long.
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

// The server address the user named: the environment first, then the
// settings file at `settingsPath` (the user's own when empty); none when
// neither names one or the address is not a loopback http(s) address.
std::optional<QUrl> named(const QString& settingsPath = {});
// http or https on 127.0.0.0/8, ::1 or localhost.
bool isLoopback(const QUrl& address);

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
