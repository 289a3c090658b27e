#include "on-device-model/ai/OnDeviceAI.h"

#include "on-device-model/ai/ModelServer.h"

namespace vellumet::OnDeviceAI {

std::shared_ptr<const AIModel> anyModel(const std::optional<QUrl>& server) {
    return server ? std::make_shared<ModelServer::ServerModel>(*server) : nullptr;
}

AIAvailability availability(const std::optional<QUrl>& server) {
    const auto model = anyModel(server);
    // Naming a server is the user's own setting on this platform, as turning
    // the model service on is elsewhere.
    return model ? model->availability()
                 : AIAvailability::unavailable(AIUnavailableReason::appleIntelligenceOff);
}

std::shared_ptr<const AIModel> model(const std::optional<QUrl>& server) {
    auto model = anyModel(server);
    return model && model->availability().isAvailable() ? model : nullptr;
}

AIAvailability availability() {
    return availability(ModelServer::named());
}

std::shared_ptr<const AIModel> model() {
    return model(ModelServer::named());
}

std::shared_ptr<const AIModel> anyModel() {
    return anyModel(ModelServer::named());
}

} // namespace vellumet::OnDeviceAI
