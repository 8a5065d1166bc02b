// SPDX-License-Identifier: GPL-3.0-or-later
// The deep renderer against direct MPFR iteration on the views CI can
// afford (the 1e-300 and 1e-1000 views run from scripts/deep-reference.sh),
// and a small picture below double's exponent range, every pixel checked.
#include "DeepViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <thread>

// For test names and messages: the view's name, not its bytes.
void PrintTo(const DeepCase& c, std::ostream* os)
{
    *os << c.name;
}

namespace {

// The reference on at most four threads: other suites run beside it.
DeepCheckOptions Options()
{
    DeepCheckOptions o;
    o.threads = (std::int32_t)std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
    return o;
}

class DeepReference : public ::testing::TestWithParam<DeepCase> {};

TEST_P(DeepReference, MatchesDirectIteration)
{
    const DeepCase& c = GetParam();
    const DeepFigures f = CheckDeepCase(c, Options());
    RecordProperty("figures", DescribeFigures(c, f));
    std::printf("%s\n", DescribeFigures(c, f).c_str());
    EXPECT_TRUE(MeetsLimits(f)) << DescribeFigures(c, f) << "\n  e.g. " << f.firstWrong;
    // The view is one where the reference alone would not do.
    if (c.patchRe != 0.0) {
        EXPECT_GT(f.rebases, 0);
    }
}

std::vector<DeepCase> CiViews()
{
    std::vector<DeepCase> views;
    for (const DeepCase& c : DeepViews())
        if (c.exp10 >= -100)
            views.push_back(c);
    return views;
}

std::string CaseName(const ::testing::TestParamInfo<DeepCase>& info)
{
    std::string n;
    for (char ch : info.param.name)
        n += (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ? ch : '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Views, DeepReference, ::testing::ValuesIn(CiViews()), CaseName);

// Below 2^-900 the deltas take the extended-exponent form: a 40 x 40
// picture at 1e-280 centred on M_{4,1}, where the spirals repeat at every
// scale, every pixel against MPFR at the renderer's precision and at twice it.
TEST(DeepExtendedExponent, WholeSmallPictureMatchesDirectIteration)
{
    const DeepCase c{
        "misiurewicz 1e-280", kMisiurewiczRe, kMisiurewiczIm, -280, 20000, 40, 0.0, 0.0};
    DeepCheckOptions options = Options();
    options.randomPixels = 0;  // the patch covers the picture
    const DeepFigures f = CheckDeepCase(c, options);
    std::printf("%s\n", DescribeFigures(c, f).c_str());
    EXPECT_TRUE(f.extendedExponent);
    EXPECT_EQ(f.sampled, 1600);
    EXPECT_TRUE(MeetsLimits(f)) << DescribeFigures(c, f) << "\n  e.g. " << f.firstWrong;
    EXPECT_GT(f.distinctCounts, 20) << "a picture of few counts proves little";
}

// The same form beside a minibrot: a 16 x 16 patch on the 1e-300 view's
// minibrot, where pixels must rebase (the whole view runs from
// scripts/deep-reference.sh).
TEST(DeepExtendedExponent, PatchBesideAMinibrotMatchesDirectIteration)
{
    DeepCase c;
    for (const DeepCase& v : DeepViews())
        if (v.exp10 == -300)
            c = v;
    ASSERT_EQ(c.exp10, -300);
    c.size = 64;
    DeepCheckOptions options = Options();
    options.randomPixels = 0;
    options.patchEdge = 16;
    const DeepFigures f = CheckDeepCase(c, options);
    std::printf("%s\n", DescribeFigures(c, f).c_str());
    EXPECT_TRUE(f.extendedExponent);
    EXPECT_EQ(f.sampled, 256);
    EXPECT_TRUE(MeetsLimits(f)) << DescribeFigures(c, f) << "\n  e.g. " << f.firstWrong;
    EXPECT_GT(f.rebases, 0);
}

}  // namespace
