#pragma once

// The content of the other-apps window: one clickable row per listed
// application (its tinted tile, name and one-line detail in the module
// language), the see-all row for a direct build, and a footer that says where
// the links lead. A click hands the row's link to the opener (the system's
// browser unless a test gives its own). Each row is one accessible element:
// its label says where it opens, its description is the detail.
//
// Main thread only. The view owns the list it creates; a list given to it
// must outlive it. Showing the view asks the list for a refresh.

#include "other-apps/moreapps/MoreAppsList.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace vellumet::MoreAppsKit {

using Opener = std::function<void(const QUrl&)>;

// One row: a tile, a title, an optional detail line and the outward arrow.
class MoreAppsRow : public QAbstractButton {
    Q_OBJECT

public:
    struct Content {
        QString symbol; // one of our symbols
        QColor tile;
        QString title;
        QString detail; // empty for a single-line row
        QUrl link;
    };
    explicit MoreAppsRow(Content content, QWidget* parent = nullptr);

    const Content& content() const { return content_; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRect(int width) const;
    Content content_;
};

class MoreAppsListView : public QWidget {
    Q_OBJECT

public:
    struct Options {
        // "en" or "es"; the module language unless a test chooses.
        QString language = {};
        Opener opener = {};
    };

    // The list from the standard loader, remembered between windows.
    explicit MoreAppsListView(const MoreAppsConfig& config, QWidget* parent = nullptr);
    MoreAppsListView(MoreAppsList* list, Options options, QWidget* parent = nullptr);

    MoreAppsList* list() const { return list_; }
    const QString& language() const { return language_; }

    // "More Linux Apps", "More Linux Apps…" and the maker sentence, in the module
    // language.
    static QString title();
    static QString menuTitle();
    static QString madeBy(const QString& appName);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void open(const QUrl& url) const;

    MoreAppsList* list_;
    QString language_;
    Opener opener_;
    QWidget* group_;
    QVBoxLayout* rows_;
    QLabel* footer_;
};

} // namespace vellumet::MoreAppsKit
