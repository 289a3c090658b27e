#pragma once

// The open and save panels the models ask for a file. A request says what
// the panel shows; the answer is the chosen file, none when the user
// cancelled. The desktop's own panels live with the views; tests answer
// from a queue.

#include "models/Modes.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace vellumet::models {

struct FileRequest {
    QString message{};         // the sentence shown in the panel
    QString acceptLabel{};     // the default button's word
    QStringList nameFilters{}; // "Documents (*.docx *.pdf)", in offered order
    QString proposedName{};    // a save panel's file name
    // Where the panel starts (a save panel proposes its name there); empty
    // for the desktop's own choice.
    QUrl folder{};
};

// The folder of the file open on `side`, else of the other side's: the
// files compared are most often found, and their reports kept, beside each
// other. Empty while neither side has a file.
inline QUrl folderBeside(const QMap<Side, QUrl>& urls, Side side) {
    const Side other = side == Side::original ? Side::revised : Side::original;
    for (Side s : {side, other})
        if (const QUrl url = urls.value(s); url.isLocalFile())
            return url.adjusted(QUrl::RemoveFilename);
    return {};
}

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual std::optional<QUrl> openFile(const FileRequest& request) = 0;
    virtual std::optional<QUrl> saveFile(const FileRequest& request) = 0;
};

} // namespace vellumet::models
