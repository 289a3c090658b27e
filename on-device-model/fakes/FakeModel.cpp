/*
 * Plays a scripted model: respond() logs the request, refuses it when the script says unavailable,
 * waits out any delay, and only then asks the script's reply for a text to return or a failure to
 * throw. The log is the only state of the model that changes, and the mutex guards it alone. The
 * request gate is separate and takes no lock.
 */
#include "on-device-model/fakes/FakeModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <condition_variable>
#include <thread>

namespace vellumet {

FakeModel::Reply FakeModel::answer(QString text) {
    return [text = std::move(text)](const AIRequest&) { return Outcome(text); };
}

FakeModel::Reply FakeModel::failure(AIFailure failure) {
    return [failure = std::move(failure)](const AIRequest&) { return Outcome(failure); };
}

QString FakeModel::json(const QJsonValue& value) {
    if (value.isUndefined())
        return QStringLiteral("null");
    // QJsonObject keeps its keys sorted; the list lets a scalar through.
    const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(list.mid(1, list.size() - 2));
}

QList<AIRequest> FakeModel::requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

QString FakeModel::respond(const AIRequest& request, std::stop_token stop) const {
    {
        std::lock_guard lock(mutex_);
        log_.append(request);
    }
    // Comes after the logging, so refused requests are in the log too.
    if (const auto reason = script_.availability.reason())
        throw AIFailure(AIFailure::Kind::unavailable, english(*reason));
    // Ignoring a stop needs a delay as well; without one the stop is still checked below.
    if (script_.delay && script_.ignoresCancellation) {
        std::this_thread::sleep_for(*script_.delay);
    } else {
        if (script_.delay) {
            std::mutex m;
            std::unique_lock lock(m);
            // The predicate is always false, so just a stop request or the time running out ends
            // the wait.
            std::condition_variable_any().wait_for(lock, stop, *script_.delay,
                                                   [] { return false; });
        }
        if (stop.stop_requested())
            throw AIFailure(AIFailure::Kind::cancelled, QString());
    }
    const Outcome outcome = script_.reply(request);
    if (const auto* failure = std::get_if<AIFailure>(&outcome))
        throw *failure;
    return std::get<QString>(outcome);
}

QUuid AIRequestGate::begin() {
    current = QUuid::createUuid();
    return *current;
}

bool AIRequestGate::end(const QUuid& ticket) {
    // A ticket that has been replaced must not clear the one that replaced it.
    if (current != ticket)
        return false;
    current.reset();
    return true;
}

} // namespace vellumet
