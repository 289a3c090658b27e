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

#include <algorithm>
#include <utility>
#include <vector>

namespace vellumet::models {

template <class Model> class Notifications {
public:
    using Signal = void (Model::*)();

    explicit Notifications(Model* model) : model_(model) {}
    Notifications(const Notifications&) = delete;
    Notifications& operator=(const Notifications&) = delete;

    void raise(Signal signal) {
        if (depth_ == 0) {
            emit(model_->*signal)();
            return;
        }
        if (std::find(pending_.begin(), pending_.end(), signal) == pending_.end())
            pending_.push_back(signal);
    }

    class [[nodiscard]] Hold {
    public:
        explicit Hold(Notifications& owner) : owner_(owner) { ++owner_.depth_; }
        ~Hold() {
            if (--owner_.depth_ == 0)
                owner_.flush();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        Notifications& owner_;
    };

    // Signals raised until the returned hold ends wait for its end.
    Hold hold() { return Hold(*this); }

private:
    void flush() {
        const std::vector<Signal> raised = std::exchange(pending_, {});
        for (Signal signal : raised)
            emit(model_->*signal)();
    }

    Model* model_;
    int depth_ = 0;
    std::vector<Signal> pending_;
};

} // namespace vellumet::models
