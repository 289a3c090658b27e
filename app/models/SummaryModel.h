#pragma once

// The model of the document window's change summary: the switch that
// offers it, the on-device model's availability and the server it is asked
// at, the summary of the comparison held with its progress and its problem
// sentence, and the operations that start, finish and reset it. The
// AppModel owns it, tells it each comparison stored (a new one resets the
// summary) and shares its notification holds with it, so that a summary
// reset within one of its operations is told with the rest of that
// operation, never before. Its NOTIFY rules are the AppModel's.
//
// Main thread only; the summary itself and each availability read run on
// workers and only their answers come back here.

#include "compare/Comparison.h"
#include "models/AvailabilityProbe.h"
#include "models/Notifications.h"
#include "models/Seams.h"
#include "models/WorkTracking.h"
#include "on-device-model/ai/AIAvailability.h"
#include "on-device-model/ai/AIFailure.h"
#include "on-device-model/ai/ModelServer.h"
#include "on-device-model/ai/SummaryPoint.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <variant>

namespace vellumet::models {

using SummaryPoints = std::optional<QList<SummaryPoint>>;
// A summary made, with the availability read after it when a naming
// request failed (a server that stopped answering), else `available`.
struct SummaryMade {
    Summary summary;
    AIAvailability availability;
};
// What a summary task ends with: its summary, the kind of its failure, or
// the availability it read at its start when that gave it no model.
using SummaryResult = std::variant<SummaryMade, AIFailure::Kind, AIAvailability>;

// A running summary, kept so that it can be cancelled.
class SummaryTask {
public:
    virtual ~SummaryTask() = default;
    virtual void cancel() = 0;
};

// The keys of the user defaults.
inline const QString kSummaryAIKey = QStringLiteral("summaryAI");
inline const QString kModelServerKey = QString::fromLatin1(ModelServer::settingsKey);

class SummaryModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool summaryAI READ summaryAI WRITE setSummaryAI NOTIFY summaryAIChanged)
    Q_PROPERTY(
        vellumet::AIAvailability aiStatus READ aiStatus WRITE setAIStatus NOTIFY aiStatusChanged)
    Q_PROPERTY(
        vellumet::models::SummaryPoints summary READ summary WRITE setSummary NOTIFY summaryChanged)
    Q_PROPERTY(bool summarizing READ summarizing WRITE setSummarizing NOTIFY summarizingChanged)
    Q_PROPERTY(std::optional<QString> summaryProblem READ summaryProblem WRITE setSummaryProblem
                   NOTIFY summaryProblemChanged)
    Q_PROPERTY(QString modelServer READ modelServer WRITE setModelServer NOTIFY modelServerChanged)

public:
    // With `persist`, "summaryAI" and "ModelServer" are read here and
    // written on change; without, the user defaults are never opened. The
    // availability's first read starts here. `holds` are the owner's.
    template <class Owner>
    SummaryModel(bool persist, Seams seams, const Notifications<Owner>& holds, QObject* parent)
        : QObject(parent), seams_(std::move(seams)), persist_(persist),
          notifications_(this, holds) {
        start();
    }
    ~SummaryModel() override;

    // The comparison the summary is of, and its number (see
    // AppModel::comparisonSerial); a new number resets the summary.
    void setComparison(std::shared_ptr<const Comparison> comparison, quint64 serial);

    bool summaryAI() const { return summaryAI_; }
    // Also stored when unchanged.
    void setSummaryAI(bool on);
    // The last availability read; until the first read answers, what can be
    // told without asking a server: none named, or one named and not known
    // to answer yet.
    const AIAvailability& aiStatus() const { return aiStatus_; }
    void setAIStatus(const AIAvailability& status);
    // Asks for the availability again on a worker; the answer goes to
    // aiStatus when it comes (see AvailabilityProbe: one read at a time, an
    // answer standing for a moment). A sentence that a start of the summary
    // was refused for follows each answer: it goes once the model is
    // available, and names the new reason otherwise. Nothing here waits.
    void readAIStatus();
    // Why the model is not available, as the strip and the settings say it
    // (summaryReason with the server named); none while it is.
    std::optional<QString> aiReason() const;
    const SummaryPoints& summary() const { return summary_; }
    void setSummary(SummaryPoints summary);
    bool summarizing() const { return summarizing_; }
    void setSummarizing(bool summarizing);
    const std::optional<QString>& summaryProblem() const { return summaryProblem_; }
    void setSummaryProblem(std::optional<QString> problem);
    // Whether the summary strip shows for a comparison of `changes` changes:
    // the switch on, at least two changes, and the model available, a server
    // named that is not answering (the strip then says so), or a sentence
    // to show. The window and the strip both ask here.
    bool offersSummaryStrip(qsizetype changes) const;
    // The sentence the strip shows: summaryProblem, or else aiReason();
    // none while a summary runs.
    std::optional<QString> summaryNotice() const;
    // Whether the strip offers to start a summary: not while one runs or
    // is shown, nor while the model is known not to be there (pressing it
    // would only say so again).
    bool offersSummaryStart() const;
    void setSummaryTask(std::shared_ptr<SummaryTask> task) { summaryTask_ = std::move(task); }
    // Availability asked again, the running summary cancelled, the summary
    // state cleared.
    void resetSummary();
    // With the switch on, a comparison and no summary running, starts one
    // on a worker, which first reads the availability afresh: a model that
    // is not available there ends the task with its reason sentence in
    // summaryProblem (and the availability in aiStatus). With the switch
    // off, the reason sentence goes to summaryProblem at once. Only the
    // newest task writes the summary state: a reset or a newer start
    // silences every earlier one, and a result made for another comparison
    // is dropped.
    void summarize();

    // The model server's address as the user typed it in the settings
    // (stored under "ModelServer"); empty names none. A text that
    // ModelServer::check refuses is not taken. A new address asks for the
    // availability anew.
    const QString& modelServer() const { return modelServer_; }
    void setModelServer(const QString& text);
    // The address VELLUMET_MODEL_SERVER gives, which wins over modelServer.
    static std::optional<QString> modelServerFromEnvironment();
    // The server the model is asked at: the environment's address when it
    // is set, else modelServer's; none when that names none or is refused.
    std::optional<QUrl> modelServerAddress() const;

signals:
    void summaryAIChanged();
    void aiStatusChanged();
    void summaryChanged();
    void summarizingChanged();
    void summaryProblemChanged();
    void modelServerChanged();

private:
    // Reads the stored settings and asks for the availability.
    void start();
    void finishSummary(quint64 ticket, quint64 serial, std::stop_token stop,
                       const SummaryResult& result);
    void availabilityRead(const AIAvailability& status);
    void refuseSummary(const AIAvailability& status);

    Seams seams_;
    bool persist_;
    Notifications<SummaryModel> notifications_;

    std::shared_ptr<const Comparison> comparison_;
    quint64 comparisonSerial_ = 0;
    bool summaryAI_ = true;
    AIAvailability aiStatus_;
    SummaryPoints summary_;
    bool summarizing_ = false;
    std::optional<QString> summaryProblem_;
    // summaryProblem_ is the reason a start was refused for, kept in step
    // with each availability read.
    bool problemIsAvailability_ = false;
    std::shared_ptr<SummaryTask> summaryTask_;
    QString modelServer_;
    RequestCounter summaries_;
    std::unique_ptr<AvailabilityProbe> probe_;
};

} // namespace vellumet::models
