/*
 * Runs UpdateBanner against a fake badge, window host and announcer, and reads back what each was
 * left with or told. An offer starts with present() or showcase() and ends with choose() or
 * withdraw(). The tests follow the badge, the host calls, the callback and the offerChanged signal
 * along that path, including the order in which they happen.
 */
#include "BannerFakes.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vellumet::UpdateBannerKit;
using namespace vellumet::UpdateBannerKit::testing;

namespace {

QString choiceName(UpdateBannerChoice c) {
    // There is no default case, so a compiler can warn when a choice is added without a name here.
    switch (c) {
    case UpdateBannerChoice::install:
        return "install";
    case UpdateBannerChoice::later:
        return "later";
    case UpdateBannerChoice::skip:
        return "skip";
    case UpdateBannerChoice::showFullWindow:
        return "showFullWindow";
    }
    return {};
}

TEST(UpdateBanner, ABadgeSomeoneElseSetIsNeverTouched) {
    FakeBanner f;
    f.badge->shown = "3";
    f.banner.present(offer(), {});
    EXPECT_EQ(f.badge->shown, "3");
    EXPECT_FALSE(f.banner.badgeIsOurs());
    // Ending the offer is the second chance to go wrong: the "3" must not be cleared along with
    // the bar.
    f.banner.choose(UpdateBannerChoice::later);
    EXPECT_EQ(f.badge->shown, "3");
}

TEST(UpdateBanner, OurBadgeComesAndGoes) {
    // A badge that already reads "1" is taken over as ours, so it is cleared at the end and not
    // put back.
    for (const std::optional<QString>& before :
         {std::optional<QString>(), std::optional<QString>("1")}) {
        FakeBanner f;
        f.badge->shown = before;
        // The badge is settled before the bar hears of the offer.
        QStringList heard;
        // Both values are read while the signal is being sent. A badge set or cleared only
        // afterwards would be logged as "offer, not ours" or "none, ours".
        QObject::connect(&f.banner, &UpdateBanner::offerChanged, [&] {
            heard << QStringLiteral("%1, %2").arg(f.banner.offer() ? "offer" : "none",
                                                  f.banner.badgeIsOurs() ? "ours" : "not ours");
        });
        f.banner.present(offer(), {});
        EXPECT_EQ(f.badge->shown, "1");
        EXPECT_TRUE(f.banner.badgeIsOurs());
        f.banner.choose(UpdateBannerChoice::later);
        EXPECT_EQ(f.badge->shown, std::nullopt);
        EXPECT_FALSE(f.banner.badgeIsOurs());
        EXPECT_EQ(heard, (QStringList{"offer, ours", "none, not ours"}));
    }
}

TEST(UpdateBanner, PresentAttachesAnnouncesAndChooseEndsIt) {
    FakeBanner f;
    f.host->best = QRect(100, 50, 800, 600);
    QStringList chosen;
    f.banner.present(offer("2.0"),
                     [&](UpdateBannerChoice c) { chosen << "first " + choiceName(c); });
    // A second offer replaces the first without answering it, so the first callback stays silent
    // and "second install" is the only entry.
    f.banner.present(offer("2.1"),
                     [&](UpdateBannerChoice c) { chosen << "second " + choiceName(c); });
    // Each present() detaches before it attaches, even the first, when nothing is attached yet.
    EXPECT_EQ(f.host->calls.join(" "), "detach observe attach detach observe attach");
    EXPECT_EQ(f.announcer->spoken.last(),
              "Vellumet 2.1 is available. The update bar is at the top of the window.");
    f.banner.choose(UpdateBannerChoice::install);
    EXPECT_EQ(chosen.join(","), "second install");
    EXPECT_EQ(f.banner.offer(), std::nullopt);
    // The frame outlives the offer, so it can still be read after the choice.
    EXPECT_EQ(f.banner.lastFrame(), QRect(100, 50, 800, 600));
    EXPECT_EQ(f.host->calls.last(), "stop");

    // Without a window the earlier frame must be forgotten, not reported again. The empty callback
    // also has to be tolerated when a choice is made.
    f.host->best.reset();
    f.banner.present(offer(), {});
    f.banner.choose(UpdateBannerChoice::later);
    EXPECT_EQ(f.banner.lastFrame(), std::nullopt) << "no window anywhere";
    f.banner.choose(UpdateBannerChoice::skip); // nothing shown: nothing to call
}

TEST(UpdateBanner, OffersNotifyOnlyWhenTheyChange) {
    FakeBanner f;
    QSignalSpy changed(&f.banner, &UpdateBanner::offerChanged);
    f.banner.present(offer(), {});
    // An equal offer sends no signal, yet it is attached and announced afresh.
    f.banner.present(offer(), {});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.announcer->spoken.size(), 2) << "announced again all the same";
    // Counts whole entries, so "detach" does not add to the number.
    EXPECT_EQ(f.host->calls.count("attach"), 2);
    f.banner.withdraw();
    EXPECT_EQ(changed.count(), 2);
}

TEST(UpdateBanner, NotesAndTheirAddress) {
    // An address counts as notes only with http or https. hasNotes() and the whatsNew action must
    // agree in every row, or the button would appear with nothing to show.
    const struct {
        const char* name;
        QString notes;
        std::optional<QUrl> url;
        bool hasNotes;
    } rows[] = {
        {"notes", "Faster.", std::nullopt, true},
        {"addressOnly", "", QUrl("https://example.org/notes"), true},
        {"httpAddress", "", QUrl("http://example.org/notes"), true},
        {"nothing", "", std::nullopt, false},
        {"fileAddress", "", QUrl("file:///etc/passwd"), false},
        {"customScheme", "", QUrl("vellumet-helper://run"), false},
    };
    for (const auto& r : rows) {
        const UpdateBanner::Offer o{.notes = r.notes, .notesURL = r.url};
        EXPECT_EQ(o.hasNotes(), r.hasNotes) << r.name;
        EXPECT_EQ(o.actions().contains(UpdateBannerAction::whatsNew), r.hasNotes) << r.name;
    }
}

TEST(UpdateBanner, ShowcaseAndTheApplicationsName) {
    FakeBanner withoutVersion(AppInfo{.name = QString("Vellumet"), .processName = "vellumet"});
    withoutVersion.banner.showcase("9.9", "Notes");
    ASSERT_TRUE(withoutVersion.banner.offer());
    // With no version in AppInfo, the showcase falls back to "1.0".
    EXPECT_EQ(withoutVersion.banner.offer()->currentVersion, "1.0");
    EXPECT_EQ(withoutVersion.banner.offer()->appName, "Vellumet");
    EXPECT_EQ(FakeBanner(AppInfo{.processName = "vellumet-bin"}).banner.appDisplayName(),
              "vellumet-bin");
    // The display name wins because it is present, even though it is empty. Only absent names fall
    // through, as far as the process name in the case above.
    EXPECT_EQ(FakeBanner(AppInfo{.displayName = QString(""), .name = QString("N")})
                  .banner.appDisplayName(),
              "");
}

} // namespace
