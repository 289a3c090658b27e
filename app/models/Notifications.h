#pragma once

// The signals of a model, held back while one operation writes several
// fields, so that no listener ever reads a state half made: a new
// comparison beside the list, redline or selection of the old one.
//
// A setter finishes its own state, derived caches included, then raises
// its signals here. Outside a hold they are emitted at once; inside one
// they wait until the outermost hold ends and are then emitted once each,
// in the order first raised. A listener that writes the model while they
// go out is not held: what it raises is emitted at once. Main thread only,
// like the models; a hold lives inside one call of the model.
//
// A model that another one owns and writes within its operations (the
// summary, reset with each new comparison) shares its owner's holds: a hold
// of either then holds the signals of both, in one order.

#include <QObject>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace vellumet::models {

// A setter's store: `value` goes into `field` when it differs; says whether
// it did, so the setter raises its signal only then.
template <class T, class U> bool assignIfDifferent(T& field, U&& value) {
    if (field == value)
        return false;
    field = std::forward<U>(value);
    return true;
}

// The holds and the waiting signals of one model, or of models sharing them.
class SignalHolds {
public:
    using Signal = void (QObject::*)();

    void raise(QObject* sender, Signal signal) {
        if (depth_ == 0) {
            emit(sender->*signal)();
            return;
        }
        const std::pair raised(sender, signal);
        if (std::find(pending_.begin(), pending_.end(), raised) == pending_.end())
            pending_.push_back(raised);
    }

    class [[nodiscard]] Hold {
    public:
        explicit Hold(SignalHolds& owner) : owner_(owner) { ++owner_.depth_; }
        ~Hold() {
            if (--owner_.depth_ == 0)
                owner_.flush();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        SignalHolds& owner_;
    };

private:
    void flush() {
        const auto raised = std::exchange(pending_, {});
        for (const auto& [sender, signal] : raised)
            emit(sender->*signal)();
    }

    int depth_ = 0;
    std::vector<std::pair<QObject*, Signal>> pending_;
};

template <class Model> class Notifications {
public:
    using Signal = void (Model::*)();

    explicit Notifications(Model* model) : model_(model), holds_(std::make_shared<SignalHolds>()) {}
    // Shares the holds of `owner`'s notifications.
    template <class Owner>
    Notifications(Model* model, const Notifications<Owner>& owner)
        : model_(model), holds_(owner.holds_) {}
    Notifications(const Notifications&) = delete;
    Notifications& operator=(const Notifications&) = delete;

    // Every signal is the model's own, so it may be called on the model
    // through QObject.
    void raise(Signal signal) { holds_->raise(model_, static_cast<SignalHolds::Signal>(signal)); }

    // Signals raised until the returned hold ends wait for its end.
    SignalHolds::Hold hold() { return SignalHolds::Hold(*holds_); }

private:
    template <class Other> friend class Notifications;

    Model* model_;
    std::shared_ptr<SignalHolds> holds_;
};

} // namespace vellumet::models
