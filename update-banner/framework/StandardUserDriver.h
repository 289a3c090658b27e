#pragma once

// The update framework's own windows: one small dialog at a time for the
// offer (Skip This Version, Remind Me Later, Install Update), the check in
// progress, "up to date", errors, the download and its check, and the last
// question before the installer opens. Every one carries the dynamic
// property updateFrameworkWindow (true), by which the update bar recognises
// and never chooses them. Closing a window answers what it asked as
// dismissing it would; a window replaced or dismissed by the framework
// answers nothing. Main thread only.

#include "update-banner/framework/UserDriver.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QString>
class QPushButton;

namespace vellumet::upd {

// The property the framework's windows carry.
inline constexpr const char* updateFrameworkWindowProperty = "updateFrameworkWindow";

class StandardUserDriver final : public UserDriver {
public:
    struct Options {
        QString appName;
        QString runningVersion;
        // Release notes as plain text; empty: tags dropped by Qt's reader.
        std::function<QString(const std::optional<QString>& description,
                              const std::optional<QString>& format)>
            notesText{};
    };
    explicit StandardUserDriver(Options options);
    ~StandardUserDriver() override;

    void showUpdateFound(const UpdateItem& item, const UpdateState& state, Reply reply) override;
    void showUpdateInFocus() override;
    void dismissUpdateInstallation() override;
    void showUserInitiatedUpdateCheck(Cancellation cancel) override;
    void showUpdateNotFound(const UpdateError& error, Acknowledgement acknowledge) override;
    void showUpdaterError(const UpdateError& error, Acknowledgement acknowledge) override;
    void showDownloadInitiated(Cancellation cancel) override;
    void showDownloadDidReceiveExpectedContentLength(quint64 length) override;
    void showDownloadDidReceiveData(quint64 length) override;
    void showDownloadDidStartExtractingUpdate() override;
    void showExtractionReceivedProgress(double progress) override;
    void showReadyToInstallAndRelaunch(Reply reply) override;

    // The window now shown, or null.
    QDialog* window() const { return window_; }
    // Its button with `text`, or null.
    QPushButton* button(const QString& text) const;

private:
    struct Button {
        QString text;
        std::function<void()> press;
        bool isDefault = false;
    };
    struct Window {
        QString title;
        QString headline;
        QString message;
        std::optional<QString> notes{};
        bool progress = false;
        QList<Button> buttons;
        std::function<void()> onClose{}; // the user closed it
    };
    void show(Window window);
    void closeWindow();
    void updateProgress();

    Options options_;
    QPointer<QDialog> window_;
    QPointer<QLabel> progressLabel_;
    QPointer<QProgressBar> progressBar_;
    quint64 expected_ = 0;
    quint64 received_ = 0;
};

} // namespace vellumet::upd
