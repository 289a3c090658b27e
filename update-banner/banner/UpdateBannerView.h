#pragma once

// The update bar: a slim strip across the top of a window with the download
// symbol, a title that shortens itself to the width it gets, one button per
// action of the banner's offer, and the "What's New" popover with the notes.
// Without an offer it is hidden and takes no space. Its buttons report the
// user's decision to the banner. Each button has a Ctrl+Alt+Shift shortcut
// (the desktop keeps the Super key and Ctrl+Alt+L), shown as its tooltip.

#include "update-banner/banner/UpdateBanner.h"

#include <QFrame>
#include <QList>
#include <QPointer>

class QLabel;
class QPushButton;
class QShortcut;

namespace vellumet::UpdateBannerKit {

// The first form whose width fits `available`; the last when none does.
int pickTitleForm(int available, const QList<int>& widths);

// The shortcut of a button of the bar.
QKeySequence shortcutFor(UpdateBannerAction action);

class NotesPopover;

class UpdateBannerView : public QFrame {
    Q_OBJECT

public:
    // The bar's measures, in points: its least height, its margins and the
    // spaces between its parts, the notes popover's width, margin and
    // notes height.
    static constexpr int minHeight = 30;
    static constexpr int verticalMargin = 5;
    static constexpr int horizontalMargin = 12;
    static constexpr int itemSpacing = 8;
    static constexpr int titleSpacing = 4;
    static constexpr int minFlexibleSpace = 6;
    static constexpr int popoverWidth = 380;
    static constexpr int popoverMargin = 14;
    static constexpr int popoverSpacing = 10;
    static constexpr int maxNotesHeight = 320;

    explicit UpdateBannerView(UpdateBanner& banner, URLOpener openURL = desktopURLOpener(),
                              QWidget* parent = nullptr);
    ~UpdateBannerView() override;

    // The open notes popover, or null.
    NotesPopover* popover() const { return popover_; }
    // The button of `action` while the offer shows it, or null.
    QPushButton* button(UpdateBannerAction action) const;
    // Which title form shows: 0 headline and running version, 1 headline,
    // 2 the version alone.
    int titleForm() const { return titleForm_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void fitTitle();
    void pressWhatsNew();
    QPushButton* makeButton(UpdateBannerAction action, const UpdateBanner::Offer& offer);

    UpdateBanner& banner_;
    URLOpener openURL_;
    QWidget* content_ = nullptr;
    QLabel* headline_ = nullptr;
    QLabel* secondary_ = nullptr;
    QList<std::pair<UpdateBannerAction, QPushButton*>> buttons_;
    QList<QShortcut*> shortcuts_;
    QPointer<NotesPopover> popover_;
    int titleForm_ = 0;
};

// The release notes under the "What's New" button: a popup with the title,
// the notes in a scroll area (selectable), "Open Release Notes" when the
// offer has an address, Close (Escape) and Install (Return).
class NotesPopover : public QFrame {
    Q_OBJECT

public:
    NotesPopover(UpdateBanner& banner, const UpdateBanner::Offer& offer, URLOpener openURL,
                 QWidget* parent);

    QPushButton* closeButton() const { return close_; }
    QPushButton* openButton() const { return open_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void install();

    UpdateBanner& banner_;
    QPushButton* close_ = nullptr;
    QPushButton* install_ = nullptr;
    QPushButton* open_ = nullptr;
};

} // namespace vellumet::UpdateBannerKit
