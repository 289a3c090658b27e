#pragma once

// The file panels of the desktop: QFileDialog's own statics, so the
// desktop's native panel opens where a platform theme offers one (GTK or
// the portal) and Qt's own elsewhere. Modal; answers none when cancelled.
// The statics take no accept label: the panel keeps its own button words.

#include "models/FileDialogs.h"

#include <QPointer>
#include <QWidget>

namespace vellumet::views {

class DesktopFileDialogs final : public models::FileDialogs {
public:
    // `parent`: the window the panels belong to; none for a free panel.
    explicit DesktopFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}

    std::optional<QUrl> openFile(const models::FileRequest& request) override;
    std::optional<QUrl> saveFile(const models::FileRequest& request) override;

private:
    QPointer<QWidget> parent_;
};

} // namespace vellumet::views
