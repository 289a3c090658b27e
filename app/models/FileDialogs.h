#pragma once

// The open and save panels the models ask for a file. A request says what
// the panel shows; the answer is the chosen file, none when the user
// cancelled. The desktop's own panels live with the views; tests answer
// from a queue.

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
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual std::optional<QUrl> openFile(const FileRequest& request) = 0;
    virtual std::optional<QUrl> saveFile(const FileRequest& request) = 0;
};

} // namespace vellumet::models
