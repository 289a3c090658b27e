#include "shell/AppDelegate.h"

#include "shell/Arguments.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QFileOpenEvent>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace vellumet::shell {

namespace {

models::AppModel* sharedModel = nullptr;

} // namespace

models::AppModel* sharedAppModel() {
    return sharedModel;
}

void setSharedAppModel(models::AppModel* model) {
    sharedModel = model;
}

AppDelegate::AppDelegate(MainWindow* window, QObject* parent) : QObject(parent), window_(window) {
    QApplication::setQuitOnLastWindowClosed(true);
    if (qApp)
        qApp->installEventFilter(this);
}

void AppDelegate::applicationDidFinishLaunching(const QList<QUrl>& files) {
    // The software updater is all that starts at launch.
    if (startUpdater_)
        startUpdater_();
    if (!files.isEmpty())
        open(files);
}

void AppDelegate::open(const QList<QUrl>& urls) {
    if (!sharedAppModel() || urls.isEmpty())
        return;
    // Files opened together arrive one event each on some desktops; those of
    // one turn of the loop go to the model as one drop, so two of them are
    // compared with each other.
    const bool scheduled = !pending_.isEmpty();
    pending_ << urls;
    if (scheduled)
        return;
    QTimer::singleShot(0, this, [this] {
        const QList<QUrl> urls = std::exchange(pending_, {});
        auto* model = sharedAppModel();
        if (!model)
            return;
        model->handleDrop(urls.first(std::min(urls.size(), kFilesCompared)));
        // Said beside whatever the two files brought up.
        if (const std::optional<QString> notOpened = filesNotOpenedMessage(urls)) {
            const std::optional<QString> shown = model->error();
            model->setError(shown ? *shown + QLatin1Char('\n') + *notOpened : *notOpened);
        }
    });
}

void AppDelegate::openForwarded(const QList<QUrl>& urls) {
    if (window_) {
        if (window_->isMinimized())
            window_->showNormal();
        else
            window_->show();
        window_->raise();
        window_->activateWindow();
    }
    open(urls);
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::FileOpen) {
        const QUrl url = static_cast<QFileOpenEvent*>(event)->url();
        if (url.isLocalFile())
            open({url});
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vellumet::shell
