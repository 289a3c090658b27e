/*
 * Drives the update bar in a real window over a fake banner and checks what a user would see and
 * press. A test presents an offer through the banner, then reads the outcome off the view:
 * visibility, button titles, sizes, title form. Input travels the other way: clicks and key
 * presses must come back through the choice handler given to present, or as an address in the
 * window's opened list. The choice of title form and the translation tables are checked without a
 * window.
 */
#include "BannerFakes.h"
#include "update-banner/banner/UpdateBannerTexts.h"
#include "update-banner/banner/UpdateBannerView.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace vellumet::UpdateBannerKit;
using namespace vellumet::UpdateBannerKit::testing;

namespace {

// A window with the bar on top, as the window attachment builds it.
struct BarWindow {
    // Declared first so that it is destroyed last: the view refers to this banner and dies with
    // the window, which goes before it. The opened list outlives the view for the same reason,
    // since the view's callback writes to it.
    FakeBanner f;
    QList<QUrl> opened;
    QWidget window;
    UpdateBannerView* view;

    BarWindow() {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        // Created without a parent; adding it to the window's layout makes the window its owner,
        // so nothing here deletes it.
        view = new UpdateBannerView(f.banner, [this](const QUrl& url) { opened << url; });
        column->addWidget(view);
        column->addStretch(1);
        window.resize(800, 300);
        window.show();
    }
    // Titles come in the order the buttons were created as children, which the expected strings
    // rely on. A hidden bar hides its buttons too, so the result is empty without an offer.
    QStringList buttonTitles() const {
        QStringList out;
        for (auto* b : view->findChildren<QPushButton*>())
            if (b->isVisibleTo(&window))
                out << b->text();
        return out;
    }
};

TEST(UpdateBannerView, NothingWithoutAnOffer) {
    BarWindow w;
    EXPECT_FALSE(w.view->isVisible());
    EXPECT_TRUE(w.buttonTitles().isEmpty());
    EXPECT_EQ(w.view->objectName(), "UpdateBanner");
    EXPECT_EQ(w.view->accessibleName(), "Update available");
}

TEST(UpdateBannerView, ButtonsPerStageAndNotes) {
    // Notes bring What’s New, and the installing stage drops Skip and renames Install. The last
    // row has neither notes nor an address, so What’s New goes.
    const struct {
        const char* name;
        UpdateBanner::Offer offer;
        const char* titles;
    } rows[] = {
        {"withNotes", offer(), "What’s New|Skip This Version|Later|Install"},
        {"installing",
         {.appName = "V", .version = "2", .notes = "n", .stage = UpdateBannerStage::installing},
         "What’s New|Later|Restart to Update"},
        {"noNotes", {.appName = "V", .version = "2"}, "Skip This Version|Later|Install"},
    };
    for (const auto& r : rows) {
        // A fresh window for each row, so no buttons are left over from the row before.
        BarWindow w;
        w.f.banner.present(r.offer, {});
        EXPECT_TRUE(w.view->isVisible()) << r.name;
        EXPECT_GE(w.view->height(), UpdateBannerView::minHeight) << r.name;
        EXPECT_EQ(w.buttonTitles().join("|").toStdString(), r.titles) << r.name;
    }
    BarWindow w;
    w.f.banner.present(offer("2.0"), {});
    auto* skip = w.view->button(UpdateBannerAction::skip);
    EXPECT_EQ(skip->toolTip(), "Ctrl+Alt+Shift+S");
    EXPECT_EQ(skip->accessibleDescription(),
              "Won’t offer version 2.0 again. Later versions still show here.");
    EXPECT_EQ(w.view->button(UpdateBannerAction::install)->accessibleDescription(),
              "Downloads the update, then hands it to the installer and quits Vellumet.");
}

// The widths run from the longest form to the shortest, and the first that fits wins: at 350, 400
// is too wide and 300 fits, giving index 1. At 50 nothing fits and the last form, index 2, is
// still used.
TEST(UpdateBannerView, TitleFallsBackWithTheWidth) {
    EXPECT_EQ(pickTitleForm(500, {400, 300, 100}), 0);
    EXPECT_EQ(pickTitleForm(350, {400, 300, 100}), 1);
    EXPECT_EQ(pickTitleForm(150, {400, 300, 100}), 2);
    EXPECT_EQ(pickTitleForm(50, {400, 300, 100}), 2);
}

// How the bar looks at one width, as one comparable line: the title form,
// then every button that is cut (narrower than its text, or past the bar's
// edge) and whether the title runs under the buttons.
QString fitAt(BarWindow& w, int width) {
    // Fixed, as the fixed-size windows are: the bar cannot widen them.
    w.window.setFixedSize(width, 300);
    // The layout must settle at the new width before anything is measured.
    QApplication::processEvents();
    QStringList faults;
    if (w.view->width() != width)
        faults << QString("bar %1 wide").arg(w.view->width());
    const QRect bar = w.view->rect();
    // Starts at the bar's right edge and moves left to the leftmost button, the limit the title
    // must keep to.
    int firstButtonLeft = bar.right();
    for (UpdateBannerAction action : w.f.banner.offer()->actions()) {
        QPushButton* b = w.view->button(action);
        // Button positions are relative to their own parent, so they are mapped into the bar
        // before being compared with its edges.
        const QRect r(b->mapTo(w.view, QPoint(0, 0)), b->size());
        firstButtonLeft = std::min(firstButtonLeft, r.left());
        // The 4 extra pixels ask for a little room around the text: a title 60 wide needs a button
        // of at least 64.
        if (b->width() < b->fontMetrics().horizontalAdvance(b->text()) + 4 || !bar.contains(r))
            faults << QString("cut %1").arg(b->text());
    }
    auto* title = w.view->findChild<QWidget*>("updateBannerTitle");
    // This point is one past the title's last pixel, so a title that ends exactly where the first
    // button starts passes.
    if (title->mapTo(w.view, QPoint(title->width(), 0)).x() > firstButtonLeft)
        faults << "title under the buttons";
    // Gives "form 1" when all is well and, for example, "form 1: cut Later" otherwise. The sweep
    // below reads the digit by position, so the prefix must keep its length and the form must stay
    // a single digit.
    return QString("form %1%2").arg(w.view->titleForm()).arg(faults.isEmpty() ? "" : ": ") +
           faults.join(", ");
}

// Windows from 360 wide may carry the bar: at every width the buttons show
// whole and the title takes its shorter forms, in order, as room runs out.
TEST(UpdateBannerView, WholeButtonsAtEveryWidthFrom360) {
    BarWindow w;
    auto o = offer("2.0.1");
    w.f.banner.present(o, {});
    QStringList faults;
    QList<int> formsSeen;
    for (int width = 1000; width >= 360; width -= 10) {
        const QString fit = fitAt(w, width);
        // Position 5 is the digit after "form ", and a line longer than 6 characters carries
        // faults.
        const int form = fit.mid(5, 1).toInt();
        if (fit.size() > 6)
            faults << QString("%1: %2").arg(width).arg(fit);
        if (!formsSeen.isEmpty() && form < formsSeen.last())
            faults << QString("%1: form %2 after %3").arg(width).arg(form).arg(formsSeen.last());
        // Records a form only when it changes, so {0, 1, 2} below means that each form had one
        // unbroken run of widths.
        if (formsSeen.isEmpty() || formsSeen.last() != form)
            formsSeen << form;
    }
    // Faults are gathered and compared as one text, so a failure lists each bad width at once
    // instead of stopping at the first.
    EXPECT_EQ(faults.join("\n").toStdString(), "");
    EXPECT_EQ(formsSeen, (QList<int>{0, 1, 2}));
    EXPECT_LT(w.view->font().pointSizeF(), QApplication::font().pointSizeF())
        << "the callout font, smaller than the body's";

    // Pictures for looking at, when asked for.
    const QString pictures = qEnvironmentVariable("VELLUMET_UPDATE_BAR_PICTURES");
    for (int width : {360, 440, 560}) {
        // Called for its resize and settling; the returned line is not needed here.
        fitAt(w, width);
        if (!pictures.isEmpty())
            w.window.grab(QRect(0, 0, width, w.view->height()))
                .save(QString("%1/bar-%2.png").arg(pictures).arg(width));
    }
}

TEST(UpdateBannerView, ButtonsChooseAndShortcutsPressThem) {
    const struct {
        UpdateBannerAction action;
        Qt::Key key;
        const char* chosen;
    } rows[] = {
        {UpdateBannerAction::skip, Qt::Key_S, "skip"},
        {UpdateBannerAction::later, Qt::Key_L, "later"},
        {UpdateBannerAction::install, Qt::Key_I, "install"},
    };
    for (const auto& r : rows) {
        BarWindow w;
        QString chosen;
        // The handler turns the choice into a word, so a failure prints a readable name.
        w.f.banner.present(offer(), [&](UpdateBannerChoice c) {
            chosen = c == UpdateBannerChoice::skip      ? "skip"
                     : c == UpdateBannerChoice::later   ? "later"
                     : c == UpdateBannerChoice::install ? "install"
                                                        : "other";
        });
        // Qt delivers shortcuts only to the active window, so the key must wait for activation.
        QApplication::setActiveWindow(&w.window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        QTest::keyClick(&w.window, r.key,
                        Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        EXPECT_EQ(chosen.toStdString(), r.chosen);
        EXPECT_FALSE(w.f.banner.offer());
        // Lets hiding that is left to the event loop happen before the check.
        QApplication::processEvents();
        EXPECT_FALSE(w.view->isVisible());
    }
}

// With an address and no notes, What’s New opens the address directly and makes no popover. With
// both, it shows the notes in a popover, whose own button opens the address.
TEST(UpdateBannerView, WhatsNewOpensTheNotesOrTheAddress) {
    BarWindow linkOnly;
    linkOnly.f.banner.present(
        {.appName = "V", .version = "2", .notesURL = QUrl("https://example.org/2")}, {});
    linkOnly.view->button(UpdateBannerAction::whatsNew)->click();
    EXPECT_EQ(linkOnly.opened, (QList<QUrl>{QUrl("https://example.org/2")}));
    EXPECT_EQ(linkOnly.view->popover(), nullptr);

    BarWindow w;
    auto o = offer();
    o.notesURL = QUrl("https://example.org/2");
    QString chosen;
    w.f.banner.present(o, [&](UpdateBannerChoice c) {
        chosen = c == UpdateBannerChoice::install ? "install" : "other";
    });
    QApplication::setActiveWindow(&w.window);
    QTest::keyClick(&w.window, Qt::Key_N,
                    Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    NotesPopover* popover = w.view->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->width(), UpdateBannerView::popoverWidth);
    ASSERT_NE(popover->openButton(), nullptr);
    popover->openButton()->click();
    EXPECT_EQ(w.opened.size(), 1);
    EXPECT_TRUE(popover->isVisible()) << "Open Release Notes leaves the popover open";

    QTest::keyClick(popover, Qt::Key_Escape);
    EXPECT_FALSE(popover->isVisible());
    EXPECT_TRUE(w.f.banner.offer()) << "Escape only closes";

    // Escape closed the popover but kept the offer, so What’s New can show it again. The pointer
    // is asked for afresh rather than reusing the earlier one. Return in the popover then counts
    // as Install and ends the offer.
    w.view->button(UpdateBannerAction::whatsNew)->click();
    ASSERT_NE(w.view->popover(), nullptr);
    QTest::keyClick(w.view->popover(), Qt::Key_Return);
    EXPECT_EQ(chosen, "install");
    EXPECT_FALSE(w.f.banner.offer());
}

TEST(UpdateBannerView, EveryTextInBothLanguages) {
    for (const char* language : {"en", "es"}) {
        QFile file(QString(":/updatebanner/%1.json").arg(language));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language;
        const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
        for (const char* key : UpdateBannerTexts::allKeys())
            EXPECT_TRUE(table.contains(QString::fromUtf8(key))) << language << ": " << key;
        // With the check above, equal sizes mean the table has no keys beyond the known ones, so a
        // text dropped from the code must leave both languages.
        EXPECT_EQ(table.size(), UpdateBannerTexts::allKeys().size()) << language;
    }
    EXPECT_EQ(UpdateBannerTexts::text("es", UpdateBannerTexts::headline,
                                      {.app = "Vellumet", .version = "2.0"}),
              "Vellumet 2.0 está disponible");
    EXPECT_EQ(UpdateBannerTexts::moduleLanguage(), "en");
}

} // namespace
