#pragma once

// The swap of both window models: the two sides exchange what they hold and
// their files in one write, then the pair is compared again. The model
// notes that its sides were exchanged, so the comparison it stores next
// looks for the selected change as seen from the other side. Nothing while
// the model cannot swap (its canSwap).

#include "models/Modes.h"
#include "models/Notifications.h"

#include <QUrl>
#include <optional>

namespace vellumet::models {

// Swaps `model`'s sides. `notifications` and `sidesExchanged` are the
// model's own; `exchangeMore` exchanges, within the same write, what else
// the model keeps by side.
template <class Model, class ExchangeMore = decltype([] {})>
void swapSides(Model& model, Notifications<Model>& notifications, bool& sidesExchanged,
               ExchangeMore exchangeMore = {}) {
    if (!model.canSwap())
        return;
    const auto urlOf = [&](Side side) {
        return model.urls().contains(side) ? std::optional(model.urls().value(side)) : std::nullopt;
    };
    const auto formerOriginal = model.original();
    const std::optional<QUrl> originalURL = urlOf(Side::original);
    const std::optional<QUrl> revisedURL = urlOf(Side::revised);
    {
        const auto hold = notifications.hold();
        model.setOriginal(model.revised());
        model.setRevised(formerOriginal);
        exchangeMore();
        model.setURL(Side::original, revisedURL);
        model.setURL(Side::revised, originalURL);
        sidesExchanged = !sidesExchanged;
    }
    model.compare();
}

} // namespace vellumet::models
