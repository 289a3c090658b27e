#pragma once

// The application's one main window: object name "main", titled with the
// product name (or the comparison the content shows), 1240 × 800 at first,
// its content never smaller than 960 × 620. It holds the main window
// content (both comparison windows under their toolbar, which it takes into
// its own toolbar area) and, above that content, a slot where a bar can be
// placed (the update bar). The menu bar is filled from outside
// (Menus.h).
//
// Main thread only. The window does not own the model. Its geometry and the
// widths of both windows' sidebars are saved into and restored from a
// QSettings store by the functions below; the application saves them when
// the window closes.

#include "models/AppModel.h"
#include "views/common/MotionPreference.h"

#include <QMainWindow>
#include <QSize>
#include <memory>

class QSettings;
class QVBoxLayout;

namespace vellumet::views {
class MainWindowContent;
}

namespace vellumet::shell {

// The window's size at first launch.
inline constexpr QSize kDefaultWindowSize{1240, 800};
// The content below the toolbar: smaller, the comparison windows' sidebar
// and both documents side by side no longer fit.
inline constexpr QSize kMinimumContentSize{960, 620};

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // `motion`: none reads the desktop's setting.
    explicit MainWindow(models::AppModel* model, QWidget* parent = nullptr,
                        std::shared_ptr<const views::MotionPreference> motion = nullptr);

    models::AppModel* model() const { return model_; }
    views::MainWindowContent* content() const { return content_; }
    // Bars placed here stand above the content, below the toolbar, full
    // width, in the order added.
    QVBoxLayout* topBarSlot() const { return topBars_; }

signals:
    // The window accepted a close and is about to hide.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    models::AppModel* model_;
    views::MainWindowContent* content_;
    QVBoxLayout* topBars_;
};

// Writes the window's geometry and both sidebars' splitter states.
void saveWindowState(const MainWindow& window, QSettings& settings);
// Puts back what saveWindowState() wrote; what is missing or unreadable
// keeps the window as it is. The window never ends up below its minimum.
void restoreWindowState(MainWindow& window, QSettings& settings);

} // namespace vellumet::shell
