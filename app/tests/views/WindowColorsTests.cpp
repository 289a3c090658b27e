#include "TestPrinters.h"
#include "views/common/StyledRuns.h"
#include "views/common/WindowColors.h"

#include <gtest/gtest.h>

using namespace vellumet::views;

namespace {

QPalette paletteWithWindow(const QColor& window) {
    QPalette p;
    p.setColor(QPalette::Window, window);
    return p;
}

const QPalette kLight = paletteWithWindow(QColor(236, 236, 236));
const QPalette kDark = paletteWithWindow(QColor(30, 30, 30));

QString rgba(const QColor& c) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(c.redF(), 0, 'f', 2)
        .arg(c.greenF(), 0, 'f', 2)
        .arg(c.blueF(), 0, 'f', 2)
        .arg(c.alphaF(), 0, 'f', 2);
}

} // namespace

TEST(WindowColors, PickTheVariantOfTheAppearance) {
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
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rgba(resolved(c.color, kLight)), c.light);
        EXPECT_EQ(rgba(resolved(c.color, kDark)), c.dark);
    }
    // The boundary: a window of lightness 127 is dark, 128 light.
    EXPECT_TRUE(isDark(paletteWithWindow(QColor(127, 127, 127))));
    EXPECT_FALSE(isDark(paletteWithWindow(QColor(128, 128, 128))));
}

TEST(WindowColors, OpacityMultipliesTheColoursOwnAlpha) {
    EXPECT_EQ(rgba(resolved(WindowColor::inserted, kLight, 0.1)), "0.10 0.35 0.78 0.10");
    EXPECT_EQ(rgba(resolved(WindowColor::numberHighlight, kLight, 0.5)), "1.00 0.85 0.20 0.25");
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
    EXPECT_EQ(light[0].start, 6);
    EXPECT_EQ(light[0].length, 3);
    EXPECT_EQ(rgba(light[0].format.foreground().color()), "0.10 0.35 0.78 1.00");
    EXPECT_EQ(rgba(light[0].format.background().color()), "0.10 0.35 0.78 0.10");
    EXPECT_TRUE(light[0].format.fontUnderline());
    EXPECT_EQ(light[1].start, 9);
    EXPECT_TRUE(light[1].format.fontStrikeOut());
    EXPECT_EQ(light[1].format.fontWeight(), QFont::Bold);
    EXPECT_FALSE(light[1].format.hasProperty(QTextFormat::ForegroundBrush));

    // The same runs drawn dark take the dark variants.
    const QList<QTextLayout::FormatRange> dark = formatRanges(styled, kDark);
    EXPECT_EQ(rgba(dark[0].format.foreground().color()), "0.50 0.70 1.00 1.00");
    EXPECT_EQ(rgba(dark[1].format.background().color()), "0.55 0.45 0.05 0.45");
}
