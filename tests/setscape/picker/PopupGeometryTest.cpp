// SPDX-License-Identifier: GPL-3.0-or-later
// Tables for the popup's pure core: arrow-key navigation, hit test, layout,
// screen placement and the chosen entry.
#include "picker/PopupGeometry.h"

#include <gtest/gtest.h>

#include <vector>

using picker::NavKey;
using picker::PickPoint;
using picker::PickRect;

namespace {

// Checks the popup's index and rectangle calculations without creating a window. LayoutPopup
// produces the client layout that CellRect and HitTest read, PlaceWindow fits the same layout to a
// screen, NavigateTarget gives the entry an arrow key leads to, and ChosenIndexFor looks a colour
// up in POPUP_COLORS. Entries are numbered row by row from 0, with CUSTOM_INDEX, shortened to C
// for the tables, for the custom entry and NO_INDEX for none. Rectangles include their left and
// top edges and exclude right and bottom.
constexpr int C = CUSTOM_INDEX;

struct NavRow {
    int hot;
    // The targets stand in this order in each row of the table: {5, 4, 6, 1, 9} means that from
    // entry 5 Left gives 4, Right 6, Up 1 and Down 9. Sideways steps run on across row ends, so
    // Right from 3 is 4.
    int left, right, up, down;
};

// The 16-colour grid, every entry and every key.
const std::vector<NavRow> kNavTable = {
    {NO_INDEX, C, C, C, C}, {C, 15, 0, 15, 0},   {0, C, 1, C, 4},    {1, 0, 2, C, 5},
    {2, 1, 3, C, 6},        {3, 2, 4, C, 7},     {4, 3, 5, 0, 8},    {5, 4, 6, 1, 9},
    {6, 5, 7, 2, 10},       {7, 6, 8, 3, 11},    {8, 7, 9, 4, 12},   {9, 8, 10, 5, 13},
    {10, 9, 11, 6, 14},     {11, 10, 12, 7, 15}, {12, 11, 13, 8, C}, {13, 12, 14, 9, C},
    {14, 13, 15, 10, C},    {15, 14, C, 11, C},
};

TEST(PopupNavigation, WholeTableOfSixteen)
{
    // With no hot entry, all four keys lead to the custom entry. From there Right and Down give
    // the first colour, Left and Up the last.
    for (const NavRow& row : kNavTable) {
        SCOPED_TRACE(row.hot);
        EXPECT_EQ(picker::NavigateTarget(row.hot, NavKey::Left, 16, 4), row.left);
        EXPECT_EQ(picker::NavigateTarget(row.hot, NavKey::Right, 16, 4), row.right);
        EXPECT_EQ(picker::NavigateTarget(row.hot, NavKey::Up, 16, 4), row.up);
        EXPECT_EQ(picker::NavigateTarget(row.hot, NavKey::Down, 16, 4), row.down);
    }
}

TEST(PopupNavigation, WalksRoundThroughTheCustomEntry)
{
    struct Walk {
        int start;
        NavKey key;
        // The entry after each key press; the start itself is not listed.
        std::vector<int> path;
    };
    const std::vector<Walk> walks = {
        {14, NavKey::Right, {15, C, 0, 1}},
        {1, NavKey::Left, {0, C, 15, 14}},
        // Down from the custom entry is entry 0 whatever column led there.
        {7, NavKey::Down, {11, 15, C, 0, 4}},
        {2, NavKey::Up, {C, 15, 11}},
        {NO_INDEX, NavKey::Down, {C, 0}},
    };
    for (const Walk& walk : walks) {
        int hot = walk.start;
        for (std::size_t i = 0; i < walk.path.size(); ++i) {
            // Each result is the next input, so after a mismatch the later steps start from the
            // wrong entry and only the first failure is telling.
            hot = picker::NavigateTarget(hot, walk.key, 16, 4);
            EXPECT_EQ(hot, walk.path[i]) << "walk from " << walk.start << ", step " << i;
        }
    }
}

TEST(PopupNavigation, ShortLastRowFallsToTheCustomEntry)
{
    // 14 colours: the last row holds 12 and 13 only.
    EXPECT_EQ(picker::NavigateTarget(13, NavKey::Right, 14, 4), C);
    // 10 + 4 = 14 is past the last index 13, so Down leaves the grid, while 9 + 4 = 13 still
    // exists. Going back from the custom entry gives the last colour present, not a fixed 15.
    EXPECT_EQ(picker::NavigateTarget(10, NavKey::Down, 14, 4), C);
    EXPECT_EQ(picker::NavigateTarget(9, NavKey::Down, 14, 4), 13);
    EXPECT_EQ(picker::NavigateTarget(C, NavKey::Left, 14, 4), 13);
    EXPECT_EQ(picker::NavigateTarget(C, NavKey::Up, 14, 4), 13);
}

// 16 colours, m = 2, a 40 x 15 caption at the origin: grid cells from 2 to 98,
// custom entry (2, 100) to (98, 127), window 100 x 131.
picker::PopupLayout StandardLayout()
{
    // The grid is 4 x 24 = 96 pixels wide and high and starts at the margin of 2, hence its end at
    // 98.
    return picker::LayoutPopup(PickPoint{0, 0}, 16, 2, 40, 15);
}

TEST(PopupHitTest, EdgeCases)
{
    struct Case {
        int x, y;
        int expected;
        const char* what;
    };
    // A point (x, y) in the grid is entry (y - 2) / 24 * 4 + (x - 2) / 24, so (97, 30) gives 1 * 4
    // + 3 = 7. The division alone is not enough: integer division rounds towards zero, so y = 1
    // would still give row 0, x = -30 beside row 1 would give entry 3, and x = 98 would give entry
    // 8. The points just outside the grid check these limits.
    const std::vector<Case> cases = {
        {1, 50, NO_INDEX, "left of the grid, in the margin"},
        {50, 1, NO_INDEX, "above the grid, in the margin"},
        {-5, -5, NO_INDEX, "outside the window, above left"},
        {50, -3, NO_INDEX, "on the picker above the popup"},
        {-30, 30, NO_INDEX, "left of the popup beside row 1"},
        {2, 2, 0, "first pixel of entry 0"},
        {25, 25, 0, "last pixel of entry 0"},
        {26, 2, 1, "first pixel of entry 1"},
        {97, 30, 7, "last column, second row"},
        {98, 30, NO_INDEX, "strip right of the grid"},
        {99, 30, NO_INDEX, "right margin"},
        {150, 30, NO_INDEX, "far right outside the window"},
        {50, 97, 14, "last grid row"},
        {50, 98, NO_INDEX, "below the grid, above the separator"},
        {50, 100, C, "separator line"},
        {2, 100, C, "left end of the custom entry"},
        {97, 126, C, "bottom right of the custom entry"},
        {98, 110, NO_INDEX, "right of the custom entry"},
        {1, 110, NO_INDEX, "left of the custom entry"},
        {50, 127, NO_INDEX, "below the custom entry"},
        {50, 400, NO_INDEX, "far below the popup"},
    };
    const picker::PopupLayout layout = StandardLayout();
    for (const Case& c : cases)
        EXPECT_EQ(picker::HitTest(layout, PickPoint{c.x, c.y}), c.expected) << c.what;
}

TEST(PopupHitTest, WideCaptionKeepsTheGridLeft)
{
    // The caption of 150 widens the custom entry to x = 152, but the cells still end at 98, so x =
    // 120 beside them hits nothing.
    const picker::PopupLayout layout = picker::LayoutPopup(PickPoint{0, 0}, 16, 2, 150, 15);
    EXPECT_EQ(picker::HitTest(layout, PickPoint{97, 30}), 7);
    EXPECT_EQ(picker::HitTest(layout, PickPoint{120, 30}), NO_INDEX);
    EXPECT_EQ(picker::HitTest(layout, PickPoint{151, 110}), C);
    EXPECT_EQ(picker::HitTest(layout, PickPoint{152, 110}), NO_INDEX);
}

TEST(PopupLayout, Geometry)
{
    struct Case {
        int count, margin, tx, ty;
        // In screen coordinates, starting at the anchor (300, 200) passed below. The custom
        // rectangle is relative to the window's own corner instead.
        PickRect window;
        PickRect custom;
        // Rounded up: 14 colours in 4 columns still need 4 rows and the same height as 16, while
        // 12 need 3 rows and the window is 24 pixels shorter.
        int rows;
    };
    // The width is the larger of 96 and tx, plus 2m. Downwards come m, the grid, m, the custom
    // entry of ty + 5m + 2, and 2m. For m = 1 and ty = 13 the grid ends at 97, the custom entry
    // runs from 98 to 118 and the window is 120 high, so its bottom is 200 + 120 = 320.
    const std::vector<Case> cases = {
        {16, 2, 40, 15, {300, 200, 400, 331}, {2, 100, 98, 127}, 4},
        // Caption exactly as wide as the grid plus margins: no widening.
        {16, 2, 96, 15, {300, 200, 400, 331}, {2, 100, 98, 127}, 4},
        {16, 2, 97, 15, {300, 200, 401, 331}, {2, 100, 99, 127}, 4},
        {16, 2, 150, 15, {300, 200, 454, 331}, {2, 100, 152, 127}, 4},
        {16, 1, 40, 13, {300, 200, 398, 320}, {1, 98, 97, 118}, 4},
        {14, 2, 40, 15, {300, 200, 400, 331}, {2, 100, 98, 127}, 4},
        {12, 2, 40, 15, {300, 200, 400, 307}, {2, 76, 98, 103}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " colours, m " << c.margin << ", caption "
                                        << c.tx << " x " << c.ty);
        const picker::PopupLayout l =
            picker::LayoutPopup(PickPoint{300, 200}, c.count, c.margin, c.tx, c.ty);
        EXPECT_EQ(l.windowRect, c.window);
        EXPECT_EQ(l.customRect, c.custom);
        EXPECT_EQ(l.rows, c.rows);
        EXPECT_EQ(l.columns, 4);
        // Height is 24 rows + ty + 9m + 2.
        EXPECT_EQ(l.windowRect.Height(), 24 * c.rows + c.ty + 9 * c.margin + 2);
    }
}

TEST(PopupLayout, CellRects)
{
    const picker::PopupLayout l = StandardLayout();
    EXPECT_EQ(picker::CellRect(l, 0), (PickRect{2, 2, 26, 26}));
    // Entry 7 is column 3 of row 1: left 2 + 3 * 24 = 74, top 2 + 24 = 26.
    EXPECT_EQ(picker::CellRect(l, 7), (PickRect{74, 26, 98, 50}));
    EXPECT_EQ(picker::CellRect(l, 15), (PickRect{74, 74, 98, 98}));
}

TEST(PopupLayout, CellsGrowWithTheDpi)
{
    // Cells of 36 px (144 dpi), m = 2, caption 60 x 22.
    const picker::PopupLayout l = picker::LayoutPopup(PickPoint{10, 20}, 16, 2, 60, 22, 36);
    // The width is 4 * 36 + 2 * 2 = 148. In the bottom edge, 148 is the top of the custom entry,
    // 22 the caption, 10 + 2 the space around it and 4 the lower margin. Only the cells take the
    // new size; margin and caption are used as passed in.
    EXPECT_EQ(l.windowRect, (PickRect{10, 20, 158, 20 + 148 + 22 + 10 + 2 + 4}));
    EXPECT_EQ(l.customRect, (PickRect{2, 148, 146, 148 + 22 + 12}));
    EXPECT_EQ(picker::CellRect(l, 0), (PickRect{2, 2, 38, 38}));
    EXPECT_EQ(picker::CellRect(l, 15), (PickRect{110, 110, 146, 146}));
    struct Case {
        int x, y;
        int expected;
    };
    // The limits move with the cell size: 37 is the last pixel of entry 0, 146 is past the grid,
    // and y = 147 lies in the gap before the custom entry at 148.
    for (const Case& c : std::vector<Case>{{2, 2, 0},
                                           {37, 37, 0},
                                           {38, 2, 1},
                                           {145, 145, 15},
                                           {146, 100, NO_INDEX},
                                           {100, 147, NO_INDEX},
                                           {100, 148, C}})
        EXPECT_EQ(picker::HitTest(l, PickPoint{c.x, c.y}), c.expected) << c.x << ", " << c.y;
    // No cell size: the 96-dpi cells.
    EXPECT_EQ(picker::LayoutPopup(PickPoint{0, 0}, 16, 2, 40, 15, 0).cellSize, CELL_SIZE);
}

TEST(PopupPlacement, ScreenEdges)
{
    // 16 colours, m = 2, caption 40 x 15: the popup is 100 x 131; the picker
    // is 23 pixels high.
    const PickRect screen{0, 0, 1920, 1080};
    struct Case {
        // The preferred top left corner of the popup, level with the picker's lower edge; the
        // picker's top is therefore 23 above it.
        PickPoint anchor;
        PickRect screen;
        PickRect expected;
        const char* what;
    };
    // A bottom of 949 + 131 = 1080 still fits, but 1000 + 131 does not, so the popup ends at 1000
    // - 23 = 977 and starts at 846. Sideways it is shifted, not flipped: 1850 becomes 1920 - 100 =
    // 1820. On the 80 pixel screen that shift would give -20, and the left limit has the last word
    // with 0. The limits are the edges of the screen passed in, so on the shifted screen the left
    // one is 1920.
    const std::vector<Case> cases = {
        {{300, 200}, screen, {300, 200, 400, 331}, "fits below the picker"},
        {{1820, 949}, screen, {1820, 949, 1920, 1080}, "touches right and bottom edges"},
        {{1850, 200}, screen, {1820, 200, 1920, 331}, "right edge moved onto the screen"},
        {{-500, 200}, screen, {0, 200, 100, 331}, "picker left of the primary screen"},
        {{300, 1000}, screen, {300, 846, 400, 977}, "above the picker: bottom on its top"},
        {{1900, 1000}, screen, {1820, 846, 1920, 977}, "bottom right corner"},
        {{100, -300}, screen, {100, -300, 200, -169}, "monitor above: top not checked"},
        {{10, 200}, {0, 0, 80, 1080}, {0, 200, 100, 331}, "wider than the screen: left at 0"},
        {{3000, 200}, {1920, 0, 3840, 1080}, {3000, 200, 3100, 331}, "screen not at the origin"},
        {{1800, 200}, {1920, 0, 3840, 1080}, {1920, 200, 2020, 331}, "left of a shifted screen"},
    };
    for (const Case& c : cases) {
        const picker::PopupLayout l = picker::PlaceWindow(c.anchor, 16, 2, 40, 15, c.screen, 23);
        EXPECT_EQ(l.windowRect, c.expected) << c.what;
        // Placement moves the window only; the client layout stays.
        EXPECT_EQ(l.customRect, (PickRect{2, 100, 98, 127})) << c.what;
    }
}

TEST(PopupPlacement, ReleasePointsWithNegativeScreenCoordinates)
{
    // A popup on a monitor above and left of the primary screen.
    const PickRect window{-400, -300, -300, -169};
    EXPECT_TRUE(window.Contains(PickPoint{-400, -300}));
    // The last pixel inside, as right -300 and bottom -169 are themselves excluded.
    EXPECT_TRUE(window.Contains(PickPoint{-301, -170}));
    EXPECT_FALSE(window.Contains(PickPoint{-300, -250}));
    EXPECT_FALSE(window.Contains(PickPoint{-350, -169}));
    EXPECT_FALSE(window.Contains(PickPoint{-350, -301}));
    // The point (-350, -250) inside the window with its signs lost, which must not match.
    EXPECT_FALSE(window.Contains(PickPoint{350, 250}));
}

TEST(PopupColors, TableInEntryOrder)
{
    // Red, green and blue of each entry, row by row.
    const int rgb[16][3] = {
        {255, 255, 255}, {0, 0, 0},   {192, 192, 192}, {128, 128, 128},
        {255, 0, 0},     {128, 0, 0}, {255, 255, 0},   {128, 128, 0},
        {0, 255, 0},     {0, 128, 0}, {0, 255, 255},   {0, 128, 128},
        {0, 0, 255},     {0, 0, 128}, {255, 0, 255},   {128, 0, 128},
    };
    // ASSERT ends the test here if the size differs, so the loop cannot index past the table.
    ASSERT_EQ(POPUP_COLORS.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        const COLORREF c = POPUP_COLORS[i];
        // ChosenIndexFor compares the whole value, so a table colour with a nonzero top byte would
        // not match its plain form.
        EXPECT_EQ(c >> 24, 0u) << "entry " << i;
        EXPECT_EQ(int(c & 0xFF), rgb[i][0]) << "red of entry " << i;
        EXPECT_EQ(int((c >> 8) & 0xFF), rgb[i][1]) << "green of entry " << i;
        EXPECT_EQ(int((c >> 16) & 0xFF), rgb[i][2]) << "blue of entry " << i;
    }
}

TEST(PopupColors, ChosenEntryMatchesAll32Bits)
{
    struct Case {
        COLORREF color;
        int expected;
    };
    // 0x01C0C0C0 has the components of entry 2 and 0xFF000000 those of entry 1, but their top
    // bytes make them custom colours. 0x000000FF is red, entry 4, and 0x00FF0000 blue, entry 12,
    // so swapped components would show.
    const std::vector<Case> cases = {
        {0x00FFFFFFu, 0}, {0x00000000u, 1},  {0x00C0C0C0u, 2},  {0x000000FFu, 4},
        {0x00008080u, 7}, {0x00FF0000u, 12}, {0x00800080u, 15}, {0x00400040u, C},
        {0x01C0C0C0u, C}, {0xFF000000u, C},  {0x7F123456u, C},
    };
    for (const Case& c : cases)
        EXPECT_EQ(picker::ChosenIndexFor(c.color), c.expected) << std::hex << c.color;
}

}  // namespace
