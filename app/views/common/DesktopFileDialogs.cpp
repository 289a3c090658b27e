/*
 * Turns a file request into one of QFileDialog's static calls and the URL it returns into an
 * optional.
 */
#include "views/common/DesktopFileDialogs.h"

#include <QDir>
#include <QFileDialog>

namespace vellumet::views {

namespace {

// A cancelled panel gives back an empty URL.
std::optional<QUrl> answer(const QUrl& url) {
    if (url.isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

std::optional<QUrl> DesktopFileDialogs::openFile(const models::FileRequest& request) {
    // QFileDialog expects several filters in one string, separated by two semicolons.
    return answer(QFileDialog::getOpenFileUrl(parent_, request.message, QUrl(),
                                              request.nameFilters.join(QStringLiteral(";;"))));
}

std::optional<QUrl> DesktopFileDialogs::saveFile(const models::FileRequest& request) {
    // Opens in the home folder with the proposed name filled in; filePath() returns an absolute
    // name unchanged.
    const QUrl proposed = QUrl::fromLocalFile(QDir::home().filePath(request.proposedName));
    return answer(QFileDialog::getSaveFileUrl(parent_, request.message, proposed,
                                              request.nameFilters.join(QStringLiteral(";;"))));
}

} // namespace vellumet::views
