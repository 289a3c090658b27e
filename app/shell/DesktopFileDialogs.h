#pragma once

// The file panels of the desktop: a QFileDialog, so the desktop's native
// panel opens where a platform theme offers one (GTK or the portal) and Qt's
// own elsewhere. The default button carries the request's accept label
// ("Choose Original"); Qt's own panel shows the request's message above its
// folders and takes the label as its title, while a native panel, which has
// no room of its own for a sentence, gets the message as its title. Modal;
// answers none when cancelled.

#include "models/FileDialogs.h"

#include <QPointer>
#include <QWidget>

namespace vellumet::shell {

class DesktopFileDialogs final : public models::FileDialogs {
public:
    // `parent`: the window the panels belong to; none for a free panel.
    explicit DesktopFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}

    std::optional<QUrl> openFile(const models::FileRequest& request) override;
    std::optional<QUrl> saveFile(const models::FileRequest& request) override;

private:
    QPointer<QWidget> parent_;
};

} // namespace vellumet::shell
