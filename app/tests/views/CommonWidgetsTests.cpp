/*
 * Exercises the small shared pieces of the windows: drawn symbols, filter chips, the segmented
 * switch, the placeholder for empty views, text styles and the reduced-motion setting. Widgets are
 * driven through their setters, simulated clicks and palette changes, then judged by their
 * properties, accessible texts, signals or rendered pixels. A repeated theme is the split between
 * state set by the program and actions by the user, which are reported through separate signals or
 * left for the owner to apply. The motion tests write real settings files into a temporary folder
 * and watch a scroll bar while the event loop runs.
 */
#include "TestPrinters.h"
#include "views/common/CountChip.h"
#include "views/common/EmptyStateView.h"
#include "views/common/MotionPreference.h"
#include "views/common/SegmentedControl.h"
#include "views/common/SymbolView.h"
#include "views/common/Symbols.h"
#include "views/common/TextStyles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vellumet::views;

namespace {

// Every symbol the windows name.
const QStringList kWindowSymbols = {"arrow.right",
                                    "arrow.left.arrow.right",
                                    "arrow.up.arrow.down",
                                    "arrow.up.arrow.down.circle.fill",
                                    "checkmark.seal",
                                    "chevron.up",
                                    "chevron.down",
                                    "doc.badge.ellipsis",
                                    "doc.badge.plus",
                                    "doc.on.doc",
                                    "doc.richtext",
                                    "doc.richtext.fill",
                                    "doc.text",
                                    "doc.text.fill",
                                    "function",
                                    "info.circle",
                                    "key.fill",
                                    "line.3.horizontal.decrease",
                                    "line.3.horizontal.decrease.circle",
                                    "list.bullet.rectangle",
                                    "lock",
                                    "magnifyingglass",
                                    "minus",
                                    "minus.circle.fill",
                                    "minus.square.fill",
                                    "paintbrush.fill",
                                    "pencil.circle.fill",
                                    "plus",
                                    "plus.circle.fill",
                                    "plus.square.fill",
                                    "rectangle.split.2x1",
                                    "rectangle.split.3x1",
                                    "rectangle.split.3x1.fill",
                                    "square.and.arrow.up",
                                    "tablecells",
                                    "tablecells.badge.ellipsis",
                                    "tablecells.fill",
                                    "text.alignleft",
                                    "text.viewfinder",
                                    "xmark.circle.fill",
                                    "sparkles"};

// Only the window background and its text are set; other roles keep the values of a default
// palette. These two are enough to make a colour derived from the palette come out differently
// than in the light one.
QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(30, 30, 30));
    p.setColor(QPalette::WindowText, QColor(235, 235, 235));
    return p;
}

} // namespace

// A size of 24 at a device pixel ratio of 2 must give an image of 48 by 48 real pixels. The tint
// has three unequal channels, so swapped channels would be noticed.
TEST(Symbols, EveryWindowSymbolDrawsInItsTint) {
    const QColor tint(200, 40, 30);
    for (const QString& name : kWindowSymbols) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(Symbols::exists(name));
        const QImage image = Symbols::pixmap(name, 24, tint, 2).toImage();
        ASSERT_EQ(image.size(), QSize(48, 48));
        // Some ink, all of it the tint (edges only thinner), never a full square.
        int inked = 0;
        // Only nearly opaque pixels are counted. The softened edges are skipped because rounding
        // at partial opacity can shift their colour slightly.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.alpha() > 250) {
                    ++inked;
                    // QColor::rgb() reports full opacity whatever the alpha is, so a pixel with
                    // alpha 252 still equals the tint.
                    ASSERT_EQ(c.rgb(), tint.rgb());
                }
        // The bounds catch a blank image and a filled box. The upper one is 48 * 48 * 9 / 10 =
        // 2073 of 2304 pixels.
        EXPECT_GT(inked, 30);
        EXPECT_LT(inked, 48 * 48 * 9 / 10);
    }
    // An unknown name gives a null pixmap rather than a placeholder, and the empty string counts
    // as unknown.
    EXPECT_FALSE(Symbols::exists("no.such.symbol"));
    EXPECT_TRUE(Symbols::pixmap("no.such.symbol", 24, tint).isNull());
    EXPECT_FALSE(Symbols::exists(""));
    EXPECT_TRUE(Symbols::names().contains("doc.badge.plus"));
    // Drawn once in the update bar's folder, named among the window's own.
    EXPECT_TRUE(Symbols::names().contains("arrow.down.circle"));
}

// The symbol's name stays readable as a property, which lets tests find out what is drawn, while
// the accessible name stays empty so that a screen reader has nothing to announce.
TEST(Symbols, ADecorativeSymbolKeepsItsNameAndNoAccessibleName) {
    SymbolView view("magnifyingglass", WindowColor::secondary, 16);
    EXPECT_EQ(view.property("symbolName").toString(), "magnifyingglass");
    EXPECT_TRUE(view.accessibleName().isEmpty());
    EXPECT_EQ(view.focusPolicy(), Qt::NoFocus);
    view.setSymbolName("xmark.circle.fill");
    EXPECT_EQ(view.symbolName(), "xmark.circle.fill");
}

// The steps run on one chip in order, so each also shows that the texts follow a change from the
// previous state. The accessible name joins count and title, and the description tells what the
// next click would do, which flips when the chip becomes active.
TEST(CountChip, SpeaksItsCountTitleAndWhatAClickDoes) {
    CountChip chip("Inserted", WindowColor::inserted);
    struct Step {
        const char* name;
        int count;
        bool active;
        QString accessibleName;
        QString hint;
    };
    const Step steps[] = {
        {"new", 0, false, "0 Inserted", "Shows only these"},
        {"counted", 3, false, "3 Inserted", "Shows only these"},
        {"chosen", 3, true, "3 Inserted", "Shows all changes"},
        {"back to all", 12, false, "12 Inserted", "Shows only these"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        chip.setCount(s.count);
        chip.setActive(s.active);
        // Read through the property system by name, so renaming a property breaks this test even
        // if the getters still work.
        EXPECT_EQ(chip.property("count").toInt(), s.count);
        EXPECT_EQ(chip.property("active").toBool(), s.active);
        EXPECT_EQ(chip.accessibleName(), s.accessibleName);
        EXPECT_EQ(chip.accessibleDescription(), s.hint);
    }
    EXPECT_EQ(chip.property("title").toString(), "Inserted");

    // A click only reports; the owner decides what the filter becomes.
    chip.resize(chip.sizeHint());
    QSignalSpy clicked(&chip, &QAbstractButton::clicked);
    QTest::mouseClick(&chip, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    // The last step left the chip inactive, and the click must not toggle it. An owner that
    // forgets to call setActive() would see no change in the chip.
    EXPECT_FALSE(chip.isActive());
}

// Grabbing renders the widget without showing it. The same pixel is sampled before and after, and
// a stronger fill means a lower lightness on the light background used here.
TEST(CountChip, FillsStrongerWhileActive) {
    CountChip chip("Moved", WindowColor::moved);
    chip.resize(chip.sizeHint());
    const QPoint corner(3, chip.height() / 2); // inside the fill, left of the text
    const int quiet = chip.grab().toImage().pixelColor(corner).lightness();
    chip.setActive(true);
    const int strong = chip.grab().toImage().pixelColor(corner).lightness();
    EXPECT_LT(strong, quiet);
}

// Nothing is chosen at first, which the index -1 expresses. currentIndexChanged reports every real
// change of the index, whereas activated is kept for the user's own choice, so a handler of
// activated can update the model without being triggered by the model in return.
TEST(SegmentedControl, ChoosesOneSegment) {
    SegmentedControl control("Compare", {{.title = "Documents", .symbolName = "doc.text"},
                                         {.title = "Spreadsheets", .symbolName = "tablecells"}});
    ASSERT_EQ(control.count(), 2);
    EXPECT_EQ(control.accessibleName(), "Compare");
    EXPECT_EQ(control.segment(1)->property("symbolName").toString(), "tablecells");
    EXPECT_EQ(control.segment(1)->accessibleName(), "Spreadsheets");
    EXPECT_EQ(control.currentIndex(), -1);

    QSignalSpy changed(&control, &SegmentedControl::currentIndexChanged);
    QSignalSpy activated(&control, &SegmentedControl::activated);
    control.setCurrentIndex(0); // the model speaking
    // Setting the same index again is silent, and 7 is out of range for two segments and leaves
    // the choice alone. Three calls therefore give a single change signal.
    control.setCurrentIndex(0);
    control.setCurrentIndex(7);
    EXPECT_EQ(control.currentIndex(), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(activated.count(), 0);

    // The control needs a size and a layout before the click, since the click lands in the middle
    // of the segment.
    control.resize(control.sizeHint());
    control.show();
    QTest::mouseClick(control.segment(1), Qt::LeftButton); // the user choosing
    EXPECT_EQ(control.currentIndex(), 1);
    EXPECT_FALSE(control.segment(0)->isChecked());
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated[0][0].toInt(), 1);
    // One change came from the program and one from the click, while activated fired for the click
    // alone.
    EXPECT_EQ(changed.count(), 2);
}

// The same three texts are read as properties first and through the getters after setContent(),
// which must replace all of them together.
TEST(EmptyStateView, ShowsSymbolTitleAndDescription) {
    EmptyStateView view("No comparison yet", "doc.on.doc",
                        "Choose the original and revised documents, or try the sample.");
    EXPECT_EQ(view.property("symbolName").toString(), "doc.on.doc");
    EXPECT_EQ(view.property("title").toString(), "No comparison yet");
    EXPECT_EQ(view.property("description").toString(),
              "Choose the original and revised documents, or try the sample.");
    // The texts are what assistive technology reads; the symbol is not.
    QStringList texts;
    // Collects every label in the view, so the comparison below fixes both their order, title
    // before description, and that there are no further labels.
    for (const QLabel* label : view.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_EQ(texts,
              (QStringList{"No comparison yet",
                           "Choose the original and revised documents, or try the sample."}));
    EXPECT_TRUE(view.findChild<SymbolView*>()->accessibleName().isEmpty());

    view.setContent("No matching changes", "line.3.horizontal.decrease",
                    "Try another filter or search.");
    EXPECT_EQ(view.symbolName(), "line.3.horizontal.decrease");
    EXPECT_EQ(view.title(), "No matching changes");
    EXPECT_EQ(view.description(), "Try another filter or search.");
}

TEST(EmptyStateView, DescriptionFollowsTheAppearance) {
    EmptyStateView view("No differences", "checkmark.seal", "The same.");
    // Relies on the description being the last label created in the view. The pointer stays in use
    // across the palette change, so the label must be recoloured and not rebuilt.
    const QLabel* description = view.findChildren<QLabel*>().last();
    const QColor light = description->palette().color(QPalette::WindowText);
    view.setPalette(darkPalette());
    const QColor dark = description->palette().color(QPalette::WindowText);
    // The secondary colour is worked out from a palette, so the label has to derive it again when
    // the view's palette changes. The second check rules out a colour that happens to be equal in
    // both appearances.
    EXPECT_EQ(dark, resolved(WindowColor::secondary, darkPalette()));
    EXPECT_NE(dark, light);
}

// At 13 points the table gives each style's own size, and other base sizes scale it in proportion:
// caption is 10 at 13 points and 10 * 26 / 13 = 20 at 26. The family is always taken from the base
// font.
TEST(TextStyles, DerivedFromTheApplicationFont) {
    QFont base("DejaVu Sans");
    base.setPointSizeF(13);
    struct Case {
        TextStyle style;
        double pointSize;
        QFont::Weight weight;
    };
    const Case cases[] = {
        {TextStyle::largeTitle, 26, QFont::Normal}, {TextStyle::title, 22, QFont::Normal},
        {TextStyle::title2, 17, QFont::Normal},     {TextStyle::title3, 15, QFont::Normal},
        {TextStyle::headline, 13, QFont::Bold},     {TextStyle::body, 13, QFont::Normal},
        {TextStyle::callout, 12, QFont::Normal},    {TextStyle::caption, 10, QFont::Normal},
        {TextStyle::caption2, 9, QFont::Normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.style));
        const QFont f = textFont(c.style, base);
        EXPECT_DOUBLE_EQ(f.pointSizeF(), c.pointSize);
        EXPECT_EQ(f.weight(), c.weight);
        EXPECT_EQ(f.family(), base.family());
    }
    // An explicit weight overrides the style's own, which is normal for callout.
    EXPECT_EQ(textFont(TextStyle::callout, base, QFont::DemiBold).weight(), QFont::DemiBold);
    // A larger application font makes every style larger.
    base.setPointSizeF(26);
    EXPECT_DOUBLE_EQ(textFont(TextStyle::caption, base).pointSizeF(), 20);
    // Without a base the application's font is used, and body keeps its size unchanged.
    EXPECT_EQ(textFont(TextStyle::body).pointSizeF(), QApplication::font().pointSizeF());
}

// The GTK 4 file is asked first and settles the matter if it has the key. If it lacks the key or
// does not exist, the GTK 3 file decides. With no usable answer the result is full motion, and
// "maybe" counts as no answer.
TEST(MotionPreference, ReadsTheDesktopsAnimationSetting) {
    struct Case {
        const char* name;
        const char* gtk4;
        const char* gtk3;
        Motion motion;
    };
    const Case cases[] = {
        {"no settings", nullptr, nullptr, Motion::full},
        {"gtk 3 off", nullptr, "[Settings]\ngtk-enable-animations=false\n", Motion::reduced},
        {"gtk 3 off as a number", nullptr, "[Settings]\ngtk-enable-animations=0\n",
         Motion::reduced},
        {"gtk 4 on before gtk 3 off", "[Settings]\ngtk-enable-animations=true\n",
         "[Settings]\ngtk-enable-animations=false\n", Motion::full},
        {"gtk 4 silent, gtk 3 off", "[Settings]\ngtk-theme-name=Adwaita\n",
         "[Settings]\ngtk-enable-animations=false\n", Motion::reduced},
        {"unreadable value", "[Settings]\ngtk-enable-animations=maybe\n", nullptr, Motion::full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so that no settings file is left over from the one before.
        QTemporaryDir config;
        for (auto [folder, text] : {std::pair{"gtk-4.0", c.gtk4}, std::pair{"gtk-3.0", c.gtk3}}) {
            // A null text means no folder and no file at all, which differs from a file that
            // exists but does not mention animations.
            if (!text)
                continue;
            QDir(config.path()).mkdir(folder);
            // The file is closed, and its text flushed, when it goes out of scope at the end of
            // each pass, before the preference below reads it.
            QFile file(config.filePath(QString(folder) + "/settings.ini"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        EXPECT_EQ(DesktopMotionPreference(config.path()).motion(), c.motion);
    }
}

// The value is checked right after the call with no event loop in between, so only a direct jump
// can pass.
TEST(MotionPreference, ScrollsJumpUnderReducedMotion) {
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 1000);
    scrollTo(&bar, 600, FixedMotionPreference(Motion::reduced));
    EXPECT_EQ(bar.value(), 600);
}

TEST(MotionPreference, ScrollsGlideUnderFullMotion) {
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 1000);
    const FixedMotionPreference full(Motion::full);
    scrollTo(&bar, 900, full);
    // The glide needs the event loop to advance, so the bar cannot have arrived yet.
    EXPECT_LT(bar.value(), 900);
    // A new target replaces the glide still running.
    scrollTo(&bar, 400, full);
    // The wait ends as soon as the bar reads 400, with five times the scroll duration as a
    // generous limit for slow machines.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.value() == 400; }, 5 * kScrollDurationMs));
    // A first glide still heading for 900 could pass through 400 and satisfy the wait above. One
    // more full duration gives it time to move on, so a value that is still 400 shows that the old
    // glide was really replaced.
    QTest::qWait(kScrollDurationMs);
    EXPECT_EQ(bar.value(), 400);
}
