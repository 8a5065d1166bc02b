// SPDX-License-Identifier: GPL-3.0-or-later
// The history of positions for Back and Forward: bit-for-bit equality, the
// dropping of forward positions by a new move, and the bound of 1,000.
#include "engine/ViewHistory.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Most cases need only the scale to tell positions apart, so both centres default to zero.
ViewPosition P(double scale, double cx = 0.0, double cy = 0.0)
{
    return {scale, cx, cy};
}

// One operation on a history: visit a position, go back or go forward.
struct Step {
    enum Kind { Visit, Back, Forward } kind;
    // Read for Visit alone; kBack and kForward leave it at its default.
    ViewPosition position{};
};

Step V(ViewPosition p)
{
    return {Step::Visit, p};
}
const Step kBack{Step::Back};
const Step kForward{Step::Forward};

// The scales of a history from its oldest position, read by going back to
// the start and forward to the end, and the index of the current one.
struct Shape {
    std::vector<double> scales;
    std::size_t current;
};

// The history is taken by value, so walking it leaves the caller's current position alone. The
// steps back to the start count the index: after visits 1, 2, 3 and one Back, a single step
// succeeds and current is 1. It needs at least one position, since it reads Current.
Shape ShapeOf(ViewHistory h)
{
    std::size_t current = 0;
    while (h.Back())
        ++current;
    // Reads the oldest position, so it must come after the walk back; the loop below adds the rest
    // until Forward returns nothing.
    Shape s{{h.Current().scale}, current};
    while (const auto p = h.Forward())
        s.scales.push_back(p->scale);
    return s;
}

TEST(ViewHistory, Sequences)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The steps run on an empty history; scales is then the full list from the oldest position,
    // and current the index where the history stands.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<double> scales;
        std::size_t current;
    } cases[] = {
        {"moves in order", {V(P(1)), V(P(2)), V(P(3))}, {1, 2, 3}, 2},
        {"back twice", {V(P(1)), V(P(2)), V(P(3)), kBack, kBack}, {1, 2, 3}, 0},
        {"back past the start stays", {V(P(1)), V(P(2)), kBack, kBack, kBack}, {1, 2}, 0},
        {"forward past the end stays", {V(P(1)), V(P(2)), kForward}, {1, 2}, 1},
        {"back then forward", {V(P(1)), V(P(2)), V(P(3)), kBack, kBack, kForward}, {1, 2, 3}, 1},
        {"a move after back drops forward",
         {V(P(1)), V(P(2)), V(P(3)), kBack, kBack, V(P(4))},
         {1, 4},
         1},
        {"the current position is not added again",
         {V(P(1)), V(P(1)), V(P(2)), V(P(2))},
         {1, 2},
         1},
        {"an equal position after back drops nothing",
         {V(P(1)), V(P(2)), kBack, V(P(1))},
         {1, 2},
         0},
        {"a move to the forward position is a new move",
         {V(P(1)), V(P(2)), kBack, V(P(2))},
         {1, 2},
         1},
        {"an earlier position is added again", {V(P(1)), V(P(2)), V(P(1))}, {1, 2, 1}, 2},
        {"centres count", {V(P(1, 0.5)), V(P(1, 0.5, 0.25)), V(P(1, 0.5, 0.25))}, {1, 1}, 1},
        {"0.0 and -0.0 differ", {V(P(1, 0.0)), V(P(1, -0.0))}, {1, 1}, 1},
        {"NaN equals its own bits", {V(P(nan)), V(P(nan))}, {nan}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHistory h;
        for (const Step& s : c.steps) {
            switch (s.kind) {
            case Step::Visit: h.Visit(s.position); break;
            case Step::Back: h.Back(); break;
            case Step::Forward: h.Forward(); break;
            }
        }
        const Shape shape = ShapeOf(h);
        // Stops the case on a length mismatch, because the loop below indexes both lists by the
        // expected length.
        ASSERT_EQ(shape.scales.size(), c.scales.size());
        // Compared as bit patterns, since a NaN is unequal to itself under == and the last case
        // would fail with the right result.
        for (std::size_t i = 0; i < c.scales.size(); ++i)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(shape.scales[i]),
                      std::bit_cast<std::uint64_t>(c.scales[i]))
                << i;
        EXPECT_EQ(shape.current, c.current);
        // These ask h itself, which still stands where the steps left it because ShapeOf walked a
        // copy. With three positions and current at 1, both are true; at 2, only going back is.
        EXPECT_EQ(h.CanGoBack(), c.current > 0);
        EXPECT_EQ(h.CanGoForward(), c.current + 1 < c.scales.size());
    }
}

TEST(ViewHistory, EmptyGoesNowhere)
{
    ViewHistory h;
    EXPECT_TRUE(h.Empty());
    EXPECT_FALSE(h.CanGoBack());
    EXPECT_FALSE(h.CanGoForward());
    // A failed move must be harmless as well: the history still accepts the visit below and then
    // holds one position, with nothing to go back to.
    EXPECT_FALSE(h.Back());
    EXPECT_FALSE(h.Forward());
    h.Visit(P(2));
    EXPECT_FALSE(h.CanGoBack());
    EXPECT_FALSE(h.Back());
}

TEST(ViewHistory, HoldsAThousandOldestDroppedFirst)
{
    ViewHistory h;
    for (int i = 0; i < 1500; ++i)
        h.Visit(P(i));
    // Visits 0 to 1499 with room for 1,000 leave the scales 500 to 1499. There are 999 steps back,
    // one fewer than positions, and they end at 500.
    EXPECT_EQ(h.Size(), ViewHistory::kCapacity);
    EXPECT_EQ(h.Current().scale, 1499.0);
    int backs = 0;
    while (h.Back())
        ++backs;
    EXPECT_EQ(backs, 999);
    EXPECT_EQ(h.Current().scale, 500.0);

    // Back to the middle, a move there: the forward half goes, the new one
    // is the last.
    for (int i = 0; i < 10; ++i)
        h.Forward();
    h.Visit(P(-1));
    // Ten steps forward from 500 reach 510, so the 11 positions 500 to 510 stay, 511 to 1499 go,
    // and the new move makes 12.
    EXPECT_EQ(h.Size(), 12u);
    EXPECT_FALSE(h.CanGoForward());
}

TEST(ViewHistory, PositionOfAndApplyPositionTouchOnlyThePosition)
{
    RenderState st;
    st.m_scale = 0.125;
    st.m_centerX = -0.75;
    st.m_centerY = 0.0625;
    st.m_maxIter = 77;
    st.m_inColor = 0x7F123456;
    const ViewPosition p = PositionOf(st);
    EXPECT_TRUE(SamePosition(p, P(0.125, -0.75, 0.0625)));
    // Given its own iteration limit and colour, so that a copy of the whole state would show up as
    // 77 and 0x7F123456 in the last two checks.
    RenderState other;
    other.m_maxIter = 5;
    other.m_inColor = 0x00ABCDEF;
    ApplyPosition(other, p);
    EXPECT_EQ(other.m_scale, 0.125);
    EXPECT_EQ(other.m_centerX, -0.75);
    EXPECT_EQ(other.m_centerY, 0.0625);
    EXPECT_EQ(other.m_maxIter, 5);
    EXPECT_EQ(other.m_inColor, 0x00ABCDEFu);
}

}  // namespace
