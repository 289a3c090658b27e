// The summary of the document comparison: starting it on a worker, which
// first asks whether the model can be had, and taking its result back only
// while it is still the one wanted; the switch, the availability and the
// server it is asked at.

#include "models/SummaryModel.h"

#include "models/SummaryReason.h"

#include <QPointer>

namespace vellumet::models {

namespace {

const QString kNoSummary =
    QStringLiteral("The on-device model couldn’t sum these changes up. The list has every change.");
const QString kTookTooLong = QStringLiteral(
    "The on-device model took too long. Try again, or read the list: it has every change.");

// Lines made without the model's names: said so, and why when it is known.
QString namesMissing(const AIAvailability& after) {
    if (after.reason() == AIUnavailableReason::modelNotReady)
        return QStringLiteral("The on-device model server stopped answering, so some lines were "
                              "made without it and name no values. The list has every change.");
    return QStringLiteral("The on-device model couldn’t name every value, so some lines name "
                          "none. The list has every change.");
}

// A summary on a worker, stopped through its stop source: the naming
// request in flight then ends as `cancelled`.
class StoppableSummary final : public SummaryTask {
public:
    void cancel() override { stop_.request_stop(); }
    std::stop_token token() const { return stop_.get_token(); }

private:
    std::stop_source stop_;
};

} // namespace

void SummaryModel::start() {
    if (persist_) {
        summaryAI_ = seams_.defaults->boolValue(kSummaryAIKey).value_or(true);
        modelServer_ = seams_.defaults->string(kModelServerKey).value_or(QString());
    }
    aiStatus_ = AIAvailability::unavailable(modelServerAddress()
                                                ? AIUnavailableReason::modelNotReady
                                                : AIUnavailableReason::appleIntelligenceOff);
    probe_ = std::make_unique<AvailabilityProbe>(
        seams_.probes, seams_.availabilityStands, seams_.services.availability,
        [this] { return modelServerAddress(); },
        [this](const AIAvailability& status) { availabilityRead(status); });
    probe_->request();
}

SummaryModel::~SummaryModel() = default;

void SummaryModel::setComparison(std::shared_ptr<const Comparison> comparison, quint64 serial) {
    comparison_ = std::move(comparison);
    if (std::exchange(comparisonSerial_, serial) != serial)
        resetSummary();
}

void SummaryModel::setSummaryAI(bool on) {
    const bool changed = assignIfDifferent(summaryAI_, on);
    if (persist_)
        seams_.defaults->setBool(kSummaryAIKey, on);
    if (changed)
        notifications_.raise(&SummaryModel::summaryAIChanged);
    // A refusal for the switch does not outlive the switch.
    if (problemIsAvailability_)
        availabilityRead(aiStatus_);
}

void SummaryModel::setAIStatus(const AIAvailability& status) {
    if (assignIfDifferent(aiStatus_, status))
        notifications_.raise(&SummaryModel::aiStatusChanged);
}

void SummaryModel::setSummary(SummaryPoints summary) {
    if (assignIfDifferent(summary_, std::move(summary)))
        notifications_.raise(&SummaryModel::summaryChanged);
}

void SummaryModel::setSummarizing(bool summarizing) {
    if (assignIfDifferent(summarizing_, summarizing))
        notifications_.raise(&SummaryModel::summarizingChanged);
}

void SummaryModel::setSummaryProblem(std::optional<QString> problem) {
    problemIsAvailability_ = false;
    if (assignIfDifferent(summaryProblem_, std::move(problem)))
        notifications_.raise(&SummaryModel::summaryProblemChanged);
}

void SummaryModel::readAIStatus() {
    probe_->request();
}

std::optional<QString> SummaryModel::aiReason() const {
    return summaryReason(aiStatus_, modelServerAddress());
}

bool SummaryModel::offersSummaryStrip(qsizetype changes) const {
    // A summary picks the main changes out of several; one change is its
    // own summary.
    constexpr qsizetype kMinimumChanges = 2;
    return summaryAI_ && changes >= kMinimumChanges &&
           (aiStatus_.isAvailable() || aiStatus_.reason() == AIUnavailableReason::modelNotReady ||
            summaryProblem_);
}

std::optional<QString> SummaryModel::summaryNotice() const {
    // A running summary has its own state; what the server does meanwhile
    // is told when it ends.
    if (summarizing_)
        return std::nullopt;
    return summaryProblem_ ? summaryProblem_ : aiReason();
}

bool SummaryModel::offersSummaryStart() const {
    return !summarizing_ && !summary_ && aiStatus_.isAvailable();
}

void SummaryModel::setModelServer(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed == modelServer_ || ModelServer::check(trimmed).refusal)
        return;
    modelServer_ = trimmed;
    notifications_.raise(&SummaryModel::modelServerChanged);
    if (persist_)
        seams_.defaults->setString(kModelServerKey, modelServer_);
    probe_->renew();
}

std::optional<QString> SummaryModel::modelServerFromEnvironment() {
    return ModelServer::environmentText();
}

std::optional<QUrl> SummaryModel::modelServerAddress() const {
    return ModelServer::check(modelServerFromEnvironment().value_or(modelServer_)).address;
}

void SummaryModel::resetSummary() {
    const auto hold = notifications_.hold();
    readAIStatus();
    summaries_.drop();
    if (auto task = std::exchange(summaryTask_, nullptr))
        task->cancel();
    setSummary(std::nullopt);
    setSummaryProblem(std::nullopt);
    setSummarizing(false);
}

void SummaryModel::summarize() {
    const auto hold = notifications_.hold();
    if (!summaryAI_) {
        refuseSummary(aiStatus_);
        return;
    }
    if (summarizing_ || !comparison_)
        return;

    const RequestCounter::Ticket ticket = summaries_.begin();
    const quint64 serial = comparisonSerial_;
    auto task = std::make_shared<StoppableSummary>();
    summaryTask_ = task;
    setSummarizing(true);
    setSummaryProblem(std::nullopt);
    const Services& services = seams_.services;
    seams_.runner->start([availability = services.availability,
                          onDeviceModel = services.onDeviceModel, summarize = services.summarize,
                          server = modelServerAddress(), comparison = comparison_,
                          stop = task->token(), guard = QPointer<SummaryModel>(this), ticket,
                          serial]() -> Runner::Finish {
        SummaryResult result;
        try {
            // Read here, on the worker: a server that does not answer costs
            // its time-out here, never on the window's thread.
            const AIAvailability status =
                availability ? availability(server)
                             : AIAvailability::unavailable(AIUnavailableReason::unknown);
            std::shared_ptr<const AIModel> model =
                status.isAvailable() && onDeviceModel ? onDeviceModel(server) : nullptr;
            if (model) {
                Summary summary = summarize(model, *comparison, stop);
                // A failed naming request may be a server that stopped:
                // asked again, so the user is told which.
                const AIAvailability after = summary.namingFailed && availability
                                                 ? availability(server)
                                                 : AIAvailability::available();
                result = SummaryMade{.summary = std::move(summary), .availability = after};
            } else
                result = status;
        } catch (const AIFailure& failure) {
            result = failure.kind;
        } catch (...) {
            result = AIFailure::Kind::error;
        }
        return [guard, ticket, serial, stop, result = std::move(result)] {
            if (guard)
                guard->finishSummary(ticket, serial, stop, result);
        };
    });
}

void SummaryModel::finishSummary(quint64 ticket, quint64 serial, std::stop_token stop,
                                 const SummaryResult& result) {
    // A reset or a newer start made this task's result unwanted; the newer
    // task owns the summary state, so this one writes nothing at all.
    if (!summaries_.isNewest(ticket))
        return;
    const auto hold = notifications_.hold();
    if (const auto* refused = std::get_if<AIAvailability>(&result)) {
        // Available but no model to be had says nothing; any other
        // availability says why.
        availabilityRead(*refused);
        refuseSummary(*refused);
    } else if (const auto* made = std::get_if<SummaryMade>(&result)) {
        availabilityRead(made->availability);
        // A summary without requests finishes even when stopped; and one
        // made for a comparison since replaced is not this comparison's.
        if (!stop.stop_requested() && comparison_ && comparisonSerial_ == serial) {
            const QList<SummaryPoint>& lines = made->summary.lines;
            setSummary(lines);
            if (lines.isEmpty())
                setSummaryProblem(kNoSummary);
            else if (made->summary.namingFailed)
                setSummaryProblem(namesMissing(made->availability));
        }
    } else {
        availabilityRead(AIAvailability::available());
        switch (std::get<AIFailure::Kind>(result)) {
        case AIFailure::Kind::cancelled:
            break;
        case AIFailure::Kind::timeout:
            setSummaryProblem(kTookTooLong);
            break;
        default:
            setSummaryProblem(kNoSummary);
            break;
        }
    }
    setSummarizing(false);
}

void SummaryModel::refuseSummary(const AIAvailability& status) {
    if (const auto reason = summaryReason(status.turnedOn(summaryAI_), modelServerAddress())) {
        setSummaryProblem(*reason);
        problemIsAvailability_ = true;
    }
}

void SummaryModel::availabilityRead(const AIAvailability& status) {
    setAIStatus(status);
    if (problemIsAvailability_) {
        if (summaryReason(status.turnedOn(summaryAI_)))
            refuseSummary(status);
        else
            setSummaryProblem(std::nullopt);
    }
}

} // namespace vellumet::models
