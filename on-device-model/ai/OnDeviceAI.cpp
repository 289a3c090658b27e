#include "ai/OnDeviceAI.h"

#include "ai/ModelServer.h"

#include <mutex>

namespace vellumet::OnDeviceAI {

namespace {

std::mutex providerMutex;
Provider& installedProvider() {
    static Provider provider; // guarded by providerMutex
    return provider;
}

std::shared_ptr<const AIModel> serverModel() {
    if (auto address = ModelServer::named())
        return std::make_shared<ModelServer::ServerModel>(*address);
    return nullptr;
}

} // namespace

void setProvider(Provider provider) {
    std::lock_guard lock(providerMutex);
    installedProvider() = std::move(provider);
}

std::shared_ptr<const AIModel> anyModel() {
    Provider provider;
    {
        std::lock_guard lock(providerMutex);
        provider = installedProvider();
    }
    return provider ? provider() : serverModel();
}

AIAvailability availability() {
    const auto model = anyModel();
    return model ? model->availability()
                 : AIAvailability::unavailable(AIUnavailableReason::deviceNotEligible);
}

std::shared_ptr<const AIModel> model() {
    auto model = anyModel();
    return model && model->availability().isAvailable() ? model : nullptr;
}

} // namespace vellumet::OnDeviceAI
