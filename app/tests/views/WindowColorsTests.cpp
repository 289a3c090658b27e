/*
 * Checks that text, backgrounds and icons take their role's colour from the palette they are drawn
 * on. The first tests call the colour functions with plain palettes and compare the channels as
 * text. The later ones build real widgets on models and run a table whose rows name a host widget,
 * a way to fetch its label or icon and, for labels, a step that draws it again. Those rows go
 * through light, dark and light again, so a colour kept from an earlier palette shows up as a
 * mismatch.
 */
#include "SheetViewFixtures.h"
#include "TestPrinters.h"
#include "views/common/ComparedFiles.h"
#include "views/common/DropSlotWidget.h"
#include "views/common/EmptyStateView.h"
#include "views/common/StartPage.h"
#include "views/common/StyledRuns.h"
#include "views/common/WindowColors.h"
#include "views/documents/DocumentHeader.h"
#include "views/documents/StartView.h"
#include "views/documents/SummaryStrip.h"
#include "views/moreapps/MoreAppsWindow.h"
#include "views/settings/SettingsWindow.h"
#include "views/sheets/CellInspector.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::views;
using namespace vellumet::views::sheetfixtures;

namespace {

// Sets the Window role alone, so two palettes made here differ in nothing else and a different
// variant can only come from the window colour.
QPalette paletteWithWindow(const QColor& window) {
    QPalette p;
    p.setColor(QPalette::Window, window);
    return p;
}

// Lightness 236 and 30 lie far from the light/dark boundary tested below, so these two stay
// clearly on their sides.
const QPalette kLight = paletteWithWindow(QColor(236, 236, 236));
const QPalette kDark = paletteWithWindow(QColor(30, 30, 30));

// Two decimals hide the rounding of QColor's integer channels: an alpha of 0.5 times 0.5 may not
// be stored as exactly a quarter, but it still prints "0.25".
QString rgba(const QColor& c) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(c.redF(), 0, 'f', 2)
        .arg(c.greenF(), 0, 'f', 2)
        .arg(c.blueF(), 0, 'f', 2)
        .arg(c.alphaF(), 0, 'f', 2);
}

} // namespace

TEST(WindowColors, PickTheVariantOfTheAppearance) {
    // The expected colours are text in the form rgba prints: red, green, blue, alpha.
    struct Case {
        const char* name;
        WindowColor color;
        QString light;
        QString dark;
    };
    const Case cases[] = {
        {"deleted", WindowColor::deleted, "0.75 0.16 0.13 1.00", "1.00 0.48 0.45 1.00"},
        {"inserted", WindowColor::inserted, "0.10 0.35 0.78 1.00", "0.50 0.70 1.00 1.00"},
        {"moved", WindowColor::moved, "0.10 0.50 0.25 1.00", "0.45 0.85 0.55 1.00"},
        {"number highlight keeps its alpha", WindowColor::numberHighlight, "1.00 0.85 0.20 0.50",
         "0.55 0.45 0.05 0.45"},
        {"value change (orange)", WindowColor::valueChange, "1.00 0.58 0.00 1.00",
         "1.00 0.62 0.04 1.00"},
        {"formula change (purple)", WindowColor::formulaChange, "0.69 0.32 0.87 1.00",
         "0.75 0.35 0.95 1.00"},
        {"format change (yellow)", WindowColor::formatChange, "1.00 0.80 0.00 1.00",
         "1.00 0.84 0.04 1.00"},
    };
    for (const Case& c : cases) {
        // Both expectations serve all the cases, so the trace is what tells which colour failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rgba(resolved(c.color, kLight)), c.light);
        EXPECT_EQ(rgba(resolved(c.color, kDark)), c.dark);
    }
    // The boundary: a window of lightness 127 is dark, 128 light.
    EXPECT_TRUE(isDark(paletteWithWindow(QColor(127, 127, 127))));
    EXPECT_FALSE(isDark(paletteWithWindow(QColor(128, 128, 128))));
}

TEST(WindowColors, OpacityMultipliesTheColoursOwnAlpha) {
    // An opaque colour at opacity 0.1 ends with alpha 1.00 × 0.1 = 0.10.
    EXPECT_EQ(rgba(resolved(WindowColor::inserted, kLight, 0.1)), "0.10 0.35 0.78 0.10");
    // This colour starts at alpha 0.50, so half opacity gives 0.25; an opacity that replaced the
    // alpha would give 0.50.
    EXPECT_EQ(rgba(resolved(WindowColor::numberHighlight, kLight, 0.5)), "1.00 0.85 0.20 0.25");
    // With an opaque highlight of known value the accent's alpha can be worked out: 0.35 × 255 =
    // 89.25, which rounds to 89.
    QPalette accented = kDark;
    accented.setColor(QPalette::Highlight, QColor(0, 100, 200));
    EXPECT_EQ(resolved(WindowColor::accent, accented, 0.35).alpha(), qRound(0.35 * 255));
}

TEST(WindowColors, StyledRunsBecomeTextFormats) {
    StyledRuns styled;
    styled.append("plain ", {});
    styled.append("new", {.foreground = WindowColor::inserted,
                          .background = WindowColor::inserted,
                          .backgroundOpacity = 0.1,
                          .underline = true});
    styled.append(" 12",
                  {.background = WindowColor::numberHighlight, .strikeOut = true, .bold = true});

    const QList<QTextLayout::FormatRange> light = formatRanges(styled, kLight);
    ASSERT_EQ(light.size(), 2); // the plain run needs no format
    // "plain " is six characters long, so the run "new" covers positions 6 to 8 and the next one
    // starts at 9. The run without a format still counts towards these offsets.
    EXPECT_EQ(light[0].start, 6);
    EXPECT_EQ(light[0].length, 3);
    EXPECT_EQ(rgba(light[0].format.foreground().color()), "0.10 0.35 0.78 1.00");
    EXPECT_EQ(rgba(light[0].format.background().color()), "0.10 0.35 0.78 0.10");
    EXPECT_TRUE(light[0].format.fontUnderline());
    EXPECT_EQ(light[1].start, 9);
    EXPECT_TRUE(light[1].format.fontStrikeOut());
    EXPECT_EQ(light[1].format.fontWeight(), QFont::Bold);
    // A run that names no foreground must leave the property unset, not set it to some default, so
    // that the text keeps the colour it is drawn with otherwise.
    EXPECT_FALSE(light[1].format.hasProperty(QTextFormat::ForegroundBrush));

    // The same runs drawn dark take the dark variants.
    const QList<QTextLayout::FormatRange> dark = formatRanges(styled, kDark);
    // The runs hold colour roles, not finished colours, which is why one StyledRuns value can
    // serve both palettes.
    EXPECT_EQ(rgba(dark[0].format.foreground().color()), "0.50 0.70 1.00 1.00");
    EXPECT_EQ(rgba(dark[1].format.background().color()), "0.55 0.45 0.05 0.45");
}

namespace {

// Searches all descendants of the host, but not the host itself, for an exact text and returns the
// first match. Null means that no label shows the text now; the caller asserts on it.
QLabel* labelShowing(const QWidget* host, const QString& text) {
    for (QLabel* label : host->findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

QPushButton* buttonShowing(const QWidget* host, const QString& text) {
    for (QPushButton* button : host->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Includes the alpha, so a label with the right hue but the wrong opacity still fails. Eight bits
// a channel ignore differences too small to be drawn.
QString hexArgb(const QColor& c) {
    return c.name(QColor::HexArgb);
}

// Makes a one-word change, "noon" to "one". The id equals the paragraph number, so the summary
// point's changes {0, 1} refer to edit(0) and edit(1).
Change edit(int paragraph) {
    Change c;
    c.id = paragraph;
    c.kind = Change::Kind::modified;
    c.old = Block{.id = paragraph, .text = "noon", .page = 1, .paragraph = paragraph};
    c.new_ = Block{.id = paragraph, .text = "one", .page = 1, .paragraph = paragraph};
    c.segments = {{Segment::Op::deleted, "noon", false}, {Segment::Op::inserted, "one", false}};
    return c;
}

// A cell changed in value, one unchanged, and a sheet removed.
class ColourRolesTest : public SheetViewTest {
protected:
    // In sheet S, column 0 holds "pen" in both books and column 1 goes from 10 to 12. "Gone"
    // exists in the first book only, which yields the sheetRemoved change. The comparison must be
    // in place before a sheet can be chosen.
    void SetUp() override {
        compare(book("a.xlsx", {{"S", {{"pen", "10"}}}, {"Gone", {{"x"}}}}),
                book("b.xlsx", {{"S", {{"pen", "12"}}}}));
        sheets.setSheet(0);
    }
    // Column 0 is the unchanged cell and column 1 the changed one; the redraw steps below rely on
    // this.
    void selectCell(int column) { sheets.selectCell(GridPos{.row = 0, .column = column}); }
    // The cell is cleared after the change is selected, so no grid cell stays selected beside the
    // removed sheet.
    void selectRemovedSheet() {
        for (const SheetChange& c : sheets.comparison()->changes())
            if (c.kind == SheetChangeKind::sheetRemoved)
                sheets.select(c.id);
        sheets.setCell(std::nullopt);
    }
};

} // namespace

// Every label the windows colour by a role, shown again and again as what
// it shows changes, on a light palette, a dark one and back: each time it
// holds its role's colour on the palette it stands on, never one made from
// its own earlier colour ("No change" after three unchanged cells, or right
// after a changed one, is as grey as the first time).
TEST_F(ColourRolesTest, LabelsKeepTheirRoleAcrossRedrawsAndPalettes) {
    CellInspector inspector(&app);
    // Declared before the widgets that are given its address: locals are destroyed in reverse
    // order, so the model outlives them.
    models::AppModel documents{false, models::Seams{}};
    const auto comparison = std::make_shared<const Comparison>(
        ExtractedDocument{}, ExtractedDocument{}, CompareOptions{}, QList<Row>{},
        QList<Change>{edit(0), edit(1)}, QDateTime::currentDateTimeUtc());
    documents.setComparison(comparison);
    documents.summaryModel()->setAIStatus(AIAvailability::available());
    // The strip is built first and the summary set afterwards, so its lines must come from
    // following the model. The row for a line's places needs at least one such line.
    SummaryStrip strip(&documents, comparison);
    documents.summaryModel()->setSummary(
        QList<SummaryPoint>{{.text = "Noon became one.", .changes = {0, 1}}});
    FileBadge badge(models::Side::original,
                    ExtractedDocument("a.txt", SourceFormat::text, {}, 1, false, {}, {}));
    // A bare host: labelShowing finds the small print among its children, and the palette set on
    // the host has to reach it from there.
    QWidget page;
    secondaryLabel("Everything happens on this computer.", TextStyle::callout, &page);
    EmptyStateView empty("No differences", "checkmark.seal", "The text is the same.");
    DropSlotWidget slot(WindowColor::secondary);
    slot.setContent({.title = "Original", .hint = "Drop a file here", .dashed = true});
    StartView start(&documents);
    MoreAppsFooter footer;

    // The label is fetched through a function, after each redraw, because a redraw may replace the
    // widget; a pointer taken once could then dangle. The lambdas capture locals by reference, so
    // the table must not outlive this test body.
    const struct {
        const char* row;
        QWidget* host;
        std::function<QWidget*()> label;
        WindowColor role;
        // Shows the label again for the i-th time.
        std::function<void(int)> redraw;
    } rows[] = {
        {"inspector: No change after a changed cell", &inspector,
         [&] { return inspector.status(); }, WindowColor::secondary,
         [&](int i) {
             // Starts from the coloured status of a changed cell, then selects the unchanged one i
             // + 1 times: once on the first draw, three times on the last.
             selectCell(1);
             for (int k = 0; k <= i; ++k)
                 selectCell(0);
         }},
        {"inspector: the change's kind after No change", &inspector,
         [&] { return inspector.status(); }, WindowColor::valueChange,
         [&](int) {
             // The opposite order: the status has to go from grey back to the colour of a value
             // change.
             selectCell(0);
             selectCell(1);
         }},
        {"inspector: a row's title", &inspector, [&] { return inspector.rows().front().title; },
         WindowColor::secondary, [&](int i) { selectCell(i % 2); }},
        {"inspector: an old value", &inspector,
         [&] {
             // The static_cast checks nothing. It holds because the redraw has just selected the
             // changed cell, whose first row contains a ChangePair; the label must therefore be
             // fetched after the redraw.
             return static_cast<const ChangePair*>(inspector.rows().front().content)->oldText();
         },
         WindowColor::deleted, [&](int) { selectCell(1); }},
        {"inspector: a new value", &inspector,
         [&] {
             return static_cast<const ChangePair*>(inspector.rows().front().content)->newText();
         },
         WindowColor::inserted, [&](int) { selectCell(1); }},
        {"inspector: the change view's title", &inspector, [&] { return inspector.changeTitle(); },
         WindowColor::deleted,
         [&](int) {
             // Passing through a cell first makes the inspector leave the change view and enter it
             // again on each draw.
             selectCell(1);
             selectRemovedSheet();
         }},
        {"inspector: the hint", &inspector, [&] { return inspector.hint(); },
         WindowColor::secondary,
         [&](int) {
             // The hint needs neither a change nor a cell selected, so both are cleared after a
             // cell has been shown.
             selectCell(0);
             sheets.select(std::nullopt);
             sheets.setCell(std::nullopt);
         }},
        {"summary: the caption", &strip, [&] { return strip.caption(); }, WindowColor::secondary,
         [&](int i) { documents.summaryModel()->setSummarizing(i % 2 == 1); }},
        {"summary: the footnote", &strip, [&] { return strip.footnote(); }, WindowColor::secondary,
         [&](int) {}},
        {"summary: a line's places", &strip,
         [&] { return strip.lineRows().front()->placesLabel(); }, WindowColor::secondary,
         [&](int) {}},
        {"summary: the problem", &strip, [&] { return strip.problem(); }, WindowColor::valueChange,
         [&](int i) {
             // The number makes the text differ from the one before on every draw, also when the
             // next palette starts again at 0 after 2.
             documents.summaryModel()->setSummaryProblem(QStringLiteral("Problem %1").arg(i));
         }},
        {"badge: the side", &badge, [&] { return badge.sideTitle(); }, WindowColor::secondary,
         [&](int) {}},
        {"badge: kind and pages", &badge, [&] { return badge.kindAndPages(); },
         WindowColor::secondary, [&](int) {}},
        {"start page: small print", &page,
         [&] { return labelShowing(&page, "Everything happens on this computer."); },
         WindowColor::secondary, [&](int) {}},
        {"empty state: the description", &empty,
         [&] { return labelShowing(&empty, "The text is the same."); }, WindowColor::secondary,
         [&](int i) {
             // Draws 0 and 2 change the description and change it back; draw 1 sets the same text
             // twice. Either way it ends on the text that labelShowing looks for.
             empty.setContent("No differences", "checkmark.seal",
                              i % 2 ? "The text is the same." : "Try another filter.");
             empty.setContent("No differences", "checkmark.seal", "The text is the same.");
         }},
        {"drop slot: the hint", &slot, [&] { return labelShowing(&slot, "Drop a file here"); },
         WindowColor::secondary, [&](int) { slot.setContent(slot.content()); }},
        {"start page: the link to the other mode", &start,
         [&] { return buttonShowing(&start, "Comparing spreadsheets? Switch to Spreadsheets"); },
         WindowColor::accent, [&](int) {}},
        {"other apps: the footer's caption", &footer, [&] { return footer.findChild<QLabel*>(); },
         WindowColor::secondary, [&](int) {}},
    };

    // Unlike kDark, this palette also sets the text and highlight colours, so roles that draw on
    // those have dark values to follow.
    const QPalette dark = [] {
        QPalette p;
        p.setColor(QPalette::Window, QColor(30, 30, 30));
        p.setColor(QPalette::WindowText, Qt::white);
        p.setColor(QPalette::Highlight, QColor(10, 132, 255));
        return p;
    }();
    // A default palette marks no role as explicitly set, so giving it to a host again also lifts
    // the dark palette's overrides.
    const QPalette light;
    // Three draws give the steps that depend on i % 2 an even, an odd and again an even turn.
    constexpr int kRedraws = 3;
    for (const auto& r : rows) {
        for (const QPalette* palette : {&light, &dark, &light}) {
            r.host->setPalette(*palette);
            for (int i = 0; i < kRedraws; ++i) {
                r.redraw(i);
                QWidget* label = r.label();
                // Stops the whole test, since the next lines dereference the label.
                ASSERT_NE(label, nullptr) << r.row;
                // A button writes its text in ButtonText and a label in WindowText, so the colour
                // is read from the role that the widget really uses.
                const auto ink =
                    qobject_cast<QPushButton*>(label) ? QPalette::ButtonText : QPalette::WindowText;
                // The expected colour comes from the palette given to the host, not from the
                // label's own. The label's palette already holds the tint, and resolving from it
                // would let a colour derived from itself pass.
                EXPECT_EQ(hexArgb(label->palette().color(ink)), hexArgb(resolved(r.role, *palette)))
                    << r.row << (palette == &dark ? ", dark" : ", light") << ", drawn " << i + 1;
            }
        }
    }
}

namespace {

// The colour of an icon's most opaque pixel, without its alpha.
QString inkOf(const QIcon& icon) {
    // Antialiased edges are partly transparent and their colour is imprecise, so the most opaque
    // pixel is the best sample of the tint. Among equals the first one found wins.
    const QImage image = icon.pixmap(32).toImage();
    // Alpha 0 is the starting point, so any visible pixel replaces it; an empty icon yields
    // "#000000".
    QColor ink = Qt::transparent;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.alpha() > ink.alpha())
                ink = c;
    return ink.name(QColor::HexRgb);
}

} // namespace

// Symbols tinted in the text colour are drawn again for a new appearance: a
// dark icon left on a dark window cannot be seen.
TEST(WindowColors, TintedIconsFollowTheAppearance) {
    QWidget header;
    // The button is a child of the header, and the test sets the palette on the header only, so
    // the button must react to an inherited change.
    QToolButton* swap = makeSwapButton(&header);
    models::AppModel documents{false, models::Seams{}};
    SettingsView settings(&documents, nullptr);

    const struct {
        const char* row;
        QWidget* host;
        std::function<QIcon()> icon;
    } rows[] = {
        {"swap button", &header, [&] { return swap->icon(); }},
        {"settings: Compare tab", &settings, [&] { return settings.tabIcon(0); }},
        {"settings: Privacy tab", &settings, [&] { return settings.tabIcon(1); }},
    };
    // The text colours are near white and near black, "#fafafa" and "#141414", so neither equals
    // the "#000000" of an empty icon.
    QPalette dark = kDark;
    dark.setColor(QPalette::WindowText, QColor(250, 250, 250));
    QPalette light = kLight;
    light.setColor(QPalette::WindowText, QColor(20, 20, 20));
    for (const auto& r : rows)
        for (const QPalette* palette : {&light, &dark, &light}) {
            // No event loop runs before the icon is read, so the new icon must be in place when
            // setPalette returns.
            r.host->setPalette(*palette);
            EXPECT_EQ(inkOf(r.icon()), palette->color(QPalette::WindowText).name())
                << r.row << (palette == &dark ? ", dark" : ", light");
        }
}
