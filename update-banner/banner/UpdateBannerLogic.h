#pragma once

// The update bar's decisions as pure functions of plain values: which
// buttons an offer shows, when the bar may set or clear the launcher badge,
// whether an offer goes to the bar or to the update framework's own window,
// which window carries the bar and how it sits there, and release notes as
// plain text. Nothing here touches a window, the launcher or the framework;
// everything is callable from any thread.

#include <QList>
#include <QString>
#include <optional>

namespace vellumet::UpdateBannerKit {

enum class UpdateBannerRoute { banner, standard };
enum class UpdateBannerStage { notDownloaded, downloaded, installing };
enum class UpdateBannerAction { whatsNew, skip, later, install };
enum class UpdateBannerChoice { install, later, skip, showFullWindow };
enum class UpdateBannerPlacement { titlebarAccessory, overlay };

// One application window as the window choice sees it.
struct UpdateWindowCandidate {
    qint64 id = 0; // unique among the application's windows
    bool isVisible = false;
    bool isMiniaturized = false;
    bool isKey = false;
    bool isMain = false;
    bool canBecomeMain = false;
    bool isNormalLevel = false;
    bool isSheet = false;
    bool isPanel = false;
    bool isUpdaterWindow = false; // one of the update framework's own windows
    bool hasTitleBar = false;
    double width = 0; // frame, in points
    double height = 0;

    friend bool operator==(const UpdateWindowCandidate&, const UpdateWindowCandidate&) = default;
};

namespace UpdateBannerLogic {

// The smallest window frame that may carry the bar, in points: below it the
// bar's title and four buttons crowd out the window's own content.
inline constexpr double minWindowWidth = 360.0;
inline constexpr double minWindowHeight = 160.0;
// The bar's own badge text.
inline const QString ourBadge = QStringLiteral("1");

// The bar's buttons in display order.
QList<UpdateBannerAction> actions(UpdateBannerStage stage, bool hasNotes);
// The badge to set, or none when someone else's badge is shown.
std::optional<QString> badgeToSet(const std::optional<QString>& current, const QString& ours);
// Only a badge the bar set, still showing its text, may be removed by it.
bool mayClearBadge(const std::optional<QString>& current, const QString& ours, bool weSetIt);

struct RouteFacts {
    bool userInitiated = false;
    bool critical = false;
    bool informationOnly = false;
    bool bannerEnabled = true;
    bool hasWindow = true;
};
// The bar only for ordinary scheduled offers with a window to show them in.
UpdateBannerRoute route(const RouteFacts& facts);

bool isEligible(const UpdateWindowCandidate& window);
// The window to carry the bar, from windows in front-to-back order: the
// first eligible key window, else main window, else eligible window.
std::optional<qint64> pickWindow(const QList<UpdateWindowCandidate>& windows);
UpdateBannerPlacement placement(bool hasTitleBar);

// Release notes as plain lines: HTML (an absent format, or "html" in any
// case) loses its scripts, styles and tags, keeps list items as "• " lines
// and decodes character references; any other format is only trimmed.
QString notesText(const std::optional<QString>& description, const std::optional<QString>& format);
// Named and numeric character references, "&amp;" last.
QString decodeEntities(const QString& text);
// Removes <script> and <style> elements with their content: for each opener
// the first matching closer after it, left to right without overlap, in
// linear time; an opener without closer stays.
QString removeScriptsAndStyles(const QString& html);

} // namespace UpdateBannerLogic

} // namespace vellumet::UpdateBannerKit
