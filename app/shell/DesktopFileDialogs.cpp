#include "shell/DesktopFileDialogs.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace vellumet::shell {

namespace {

// The object name of the message inside Qt's own panel.
const QString kMessageName = QStringLiteral("panelMessage");

// The message as the first row of Qt's own panel, over its whole width; the
// panel's rows move down by one.
void putMessageOnTop(QGridLayout* grid, const QString& message, QWidget* panel) {
    struct Placed {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Placed> placed;
    int columns = 1;
    while (grid->count() > 0) {
        Placed p{};
        grid->getItemPosition(0, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        p.item = grid->takeAt(0);
        columns = std::max(columns, p.column + p.columnSpan);
        placed << p;
    }
    auto* label = new QLabel(message, panel);
    label->setObjectName(kMessageName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    grid->addWidget(label, 0, 0, 1, columns);
    for (const Placed& p : placed)
        grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
    // The panel is being shown already: a new child shows only when told.
    label->show();
}

// Qt's own panel makes its widgets only when it is shown, and a native one
// never: the message goes inside once they exist.
class MessageInside final : public QObject {
public:
    MessageInside(QFileDialog* panel, QString message, QString title)
        : QObject(panel), panel_(panel), message_(std::move(message)), title_(std::move(title)) {
        panel->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != panel_ || event->type() != QEvent::Show)
            return false;
        auto* grid = qobject_cast<QGridLayout*>(panel_->layout());
        if (grid && !panel_->findChild<QLabel*>(kMessageName)) {
            putMessageOnTop(grid, message_, panel_);
            panel_->setWindowTitle(title_);
        }
        return false;
    }

private:
    QFileDialog* panel_;
    QString message_;
    QString title_;
};

// The request's folder while it is there (a folder moved or deleted since
// its file was read is not); else the home folder.
QDir startFolder(const models::FileRequest& request) {
    const QString folder = request.folder.toLocalFile();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? QDir(folder) : QDir::home();
}

std::optional<QUrl> run(QWidget* parent, const models::FileRequest& request,
                        QFileDialog::AcceptMode mode) {
    QFileDialog panel(parent);
    panel.setAcceptMode(mode);
    panel.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                      : QFileDialog::AnyFile);
    panel.setNameFilters(request.nameFilters);
    const QDir folder = startFolder(request);
    panel.setDirectoryUrl(QUrl::fromLocalFile(folder.absolutePath()));
    if (mode == QFileDialog::AcceptSave)
        panel.selectUrl(QUrl::fromLocalFile(folder.filePath(request.proposedName)));
    if (!request.acceptLabel.isEmpty())
        panel.setLabelText(QFileDialog::Accept, request.acceptLabel);
    // Qt's own title ("Open", "Save As") unless the request names the button.
    const QString title = request.acceptLabel.isEmpty() ? panel.windowTitle() : request.acceptLabel;
    if (!request.message.isEmpty()) {
        panel.setWindowTitle(request.message);
        new MessageInside(&panel, request.message, title);
    }
    if (panel.exec() != QDialog::Accepted || panel.selectedUrls().isEmpty())
        return std::nullopt;
    const QUrl url = panel.selectedUrls().constFirst();
    if (url.isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

std::optional<QUrl> DesktopFileDialogs::openFile(const models::FileRequest& request) {
    return run(parent_, request, QFileDialog::AcceptOpen);
}

std::optional<QUrl> DesktopFileDialogs::saveFile(const models::FileRequest& request) {
    return run(parent_, request, QFileDialog::AcceptSave);
}

} // namespace vellumet::shell
