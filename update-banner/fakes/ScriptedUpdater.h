#pragma once

// Test doubles of the update framework. ScriptedUpdater stands in for the
// updater: it records start and check calls, fires any callback at a driver,
// and captures the replies it is given, one per offer. RecordingUserDriver
// stands in for a driver: it records every callback as a line of text and
// keeps the last reply, acknowledgement and cancellation it was handed.
// Neither touches the network or a window.

#include "update-banner/framework/UserDriver.h"

#include <QList>
#include <QStringList>

namespace vellumet::upd {

class ScriptedUpdater final : public SoftwareUpdater {
public:
    std::optional<QUrl> feed{};
    std::optional<UpdateError> startError{};
    QStringList calls;
    // One entry per offer fired, in order; set when its reply comes.
    QList<std::optional<UpdateChoice>> replies;
    QList<std::optional<UpdateChoice>> readyReplies;
    UserDriver* driver = nullptr;

    std::optional<QUrl> feedURL() const override { return feed; }
    std::optional<UpdateError> start() override {
        calls << QStringLiteral("start");
        return startError;
    }
    void checkForUpdates() override { calls << QStringLiteral("check"); }

    // Fires an offer at the driver; returns its index in `replies`.
    qsizetype offer(const UpdateItem& item, const UpdateState& state) {
        const qsizetype index = replies.size();
        replies << std::nullopt;
        driver->showUpdateFound(item, state, [this, index](UpdateChoice c) {
            if (!replies[index])
                replies[index] = c;
        });
        return index;
    }
    qsizetype readyToInstall() {
        const qsizetype index = readyReplies.size();
        readyReplies << std::nullopt;
        driver->showReadyToInstallAndRelaunch([this, index](UpdateChoice c) {
            if (!readyReplies[index])
                readyReplies[index] = c;
        });
        return index;
    }
};

class RecordingUserDriver final : public UserDriver {
public:
    QStringList calls;
    Reply reply;
    Acknowledgement acknowledge;
    Cancellation cancel;
    bool focusImplemented = true;

    void showUpdateFound(const UpdateItem& item, const UpdateState& state, Reply r) override {
        calls << QStringLiteral("found %1%2")
                     .arg(item.displayVersion,
                          state.userInitiated ? QStringLiteral(" userInitiated") : QString());
        reply = std::move(r);
    }
    bool implementsShowUpdateInFocus() const override { return focusImplemented; }
    void showUpdateInFocus() override { calls << QStringLiteral("focus"); }
    void dismissUpdateInstallation() override { calls << QStringLiteral("dismiss"); }
    void showUserInitiatedUpdateCheck(Cancellation c) override {
        calls << QStringLiteral("checking");
        cancel = std::move(c);
    }
    void showUpdateNotFound(const UpdateError& e, Acknowledgement a) override {
        calls << QStringLiteral("notFound ") + e.message;
        acknowledge = std::move(a);
    }
    void showUpdaterError(const UpdateError& e, Acknowledgement a) override {
        calls << (e.informationHeading ? QStringLiteral("information ") + *e.informationHeading +
                                             QStringLiteral(": ")
                                       : QStringLiteral("error ")) +
                     e.message;
        acknowledge = std::move(a);
    }
    void showDownloadInitiated(Cancellation c) override {
        calls << QStringLiteral("downloadStarted");
        cancel = std::move(c);
    }
    void showDownloadDidReceiveExpectedContentLength(quint64 n) override {
        calls << QStringLiteral("length %1").arg(n);
    }
    void showDownloadDidReceiveData(quint64) override {
        // Chunk sizes depend on the transport: one line for any number.
        if (calls.isEmpty() || calls.last() != QLatin1String("data"))
            calls << QStringLiteral("data");
    }
    void showDownloadDidStartExtractingUpdate() override { calls << QStringLiteral("verifying"); }
    void showExtractionReceivedProgress(double p) override {
        calls << QStringLiteral("progress %1").arg(p);
    }
    void showReadyToInstallAndRelaunch(Reply r) override {
        calls << QStringLiteral("ready");
        reply = std::move(r);
    }
};

} // namespace vellumet::upd
