// SPDX-License-Identifier: GPL-3.0-or-later
// Packed DIBs and BMP files through the pure functions: the depth rule, the
// size examples, every depth's pixel layout and the writer's header rules.
#include "output/PackedDib.h"
#include "TestFiles.h"
#include "engine/Grid.h"
#include "output/BmpFile.h"
#include "output/SavePicture.h"
#include "testsupport/BmpReader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// A square picture of pixels 0xAARRGGBB from the engine: an asymmetric
// colour with its high byte set, so channel order and masking show.
std::vector<std::uint32_t> EngineArgb(std::int32_t size, PixelLayout layout = PixelLayout::Argb32)
{
    RenderState st;
    // m_halfSize has to stay half of m_size; the two are separate fields and are set together
    // here.
    st.m_size = size;
    st.m_halfSize = size / 2;
    st.m_scale = 1.5;
    st.m_centerX = -0.5;
    st.m_maxIter = 40;
    st.m_inColor = 0x7F123456;
    st.m_outColor = 0x00ABCDEF;
    // Gets nothing but the state, so the colours and the limit have to be filled in before the
    // call.
    UpdateColorSteps(st);
    const GridRequest r = GridRequestFrom(st);
    std::vector<std::uint32_t> px((std::size_t)size * size);
    // `layout` changes only the order of the channels in the result. The inside colour 0x7F123456
    // is a COLORREF with red 0x56, green 0x34 and blue 0x12, so it reads 563412 in the low bytes
    // of an Argb32 pixel.
    RenderGridLiteral(r, WholeGrid(r, px.data(), layout));
    return px;
}

TEST(DibDepth, FollowsTheRuleOnTheSixteenBitProduct)
{
    // The depth is planes times bits, kept to 16 bits; force24 turns a product above 8 into 24 and
    // leaves smaller ones alone. So 2 x 8 = 16 becomes 24, while 8, 4 and 1 stay. 0x1000 x 16 =
    // 0x10000 wraps to 0 and stays 0 even with force24, and 0x1001 x 16 = 0x10010 wraps to 16.
    struct Case {
        std::uint16_t planes, bpp;
        bool force24;
        std::uint16_t depth;
    } cases[] = {
        {1, 32, true, 24},     {1, 32, false, 32},      {1, 16, true, 24}, {1, 16, false, 16},
        {1, 24, true, 24},     {1, 24, false, 24},      {1, 8, true, 8},   {1, 4, true, 4},
        {1, 1, true, 1},       {2, 16, true, 24},       {4, 8, false, 32}, {2, 8, true, 24},
        {0x1000, 16, true, 0}, {0x1001, 16, false, 16},  // the product is taken in 16 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(DibDepth(c.planes, c.bpp, c.force24), c.depth)
            << c.planes << "x" << c.bpp << " force24 " << c.force24;
}

// One source format with the sizes it must lead to, in bytes except for `size`, which is the edge
// in pixels, and the two bit counts. A row is rounded up to 4 bytes: 401 pixels at 24 bits are
// 1203 bytes, stored as 1204, and 401 such rows give 482,804. offBits is 14 + 40 + table, and
// fileSize adds the image to that.
struct SizeCase {
    const char* name;
    std::uint16_t deviceBits;
    bool force24;
    std::int32_t size;
    std::uint16_t bitCount;
    std::uint64_t table, row;
    std::uint32_t image, offBits, fileSize;
};

// GoogleTest finds this function by its name and argument type and prints the case's name in
// messages; otherwise it would show the bytes of the struct.
void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class SizeExamples : public TempDirTest, public testing::WithParamInterface<SizeCase> {};

// Checks the same numbers in three places: the header in the block, the size helpers computed from
// that header, and the file read back from disk.
TEST_P(SizeExamples, BlockAndFileHaveTheGivenSizes)
{
    const SizeCase& c = GetParam();
    // One colour is enough, because only sizes are compared here.
    const std::vector<std::uint32_t> px((std::size_t)c.size * c.size, 0xFF336699);
    const SourceBitmap src{c.size, c.size, 1, c.deviceBits, px.data(), c.size};
    auto block = MakePackedDib(src, nullptr, c.force24);
    ASSERT_TRUE(block);
    // A packed block starts directly with the info header; the 14-byte file header is added only
    // when the file is written.
    const BitmapInfoHeader h = ReadInfoHeader(block->data());
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, c.size);
    // A positive height means that the rows are stored from the bottom up.
    EXPECT_EQ(h.biHeight, c.size);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, c.bitCount);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biSizeImage, c.image);
    EXPECT_EQ(h.biXPelsPerMeter, 0);
    EXPECT_EQ(h.biYPelsPerMeter, 0);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biClrImportant, 0u);
    // biClrUsed is 0, which stands for a full table: 256 entries of 4 bytes at 8 bits, 16 at 4
    // bits, 2 at 1 bit and none above.
    EXPECT_EQ(ColorTableSize(h), c.table);
    EXPECT_EQ(RowSize(h), c.row);
    EXPECT_EQ(ImageSize(h), c.image);
    EXPECT_EQ(block->size(), 40 + c.table + c.image);

    ASSERT_TRUE(WriteBmpFile(Path("p.bmp"), *block));
    const BmpImage f = ParseBmp(FileBytes(Path("p.bmp")));
    EXPECT_EQ(f.problem, "");
    // The letters BM read as a little-endian number.
    EXPECT_EQ(f.bfType, 0x4D42);
    EXPECT_EQ(f.bfSize, c.fileSize);
    EXPECT_EQ(f.bfReserved1, 0);
    EXPECT_EQ(f.bfReserved2, 0);
    EXPECT_EQ(f.bfOffBits, c.offBits);
    EXPECT_EQ(f.biSizeImage, c.image);
    EXPECT_EQ(f.biBitCount, c.bitCount);
    // The size on disk is compared separately from bfSize, which is only what the header says.
    EXPECT_EQ(std::filesystem::file_size(Path("p.bmp")), c.fileSize);
}

// The last argument turns each case's name into the suffix of its test name, so the names have to
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Examples, SizeExamples,
    testing::Values(SizeCase{"d32_force24", 32, true, 400, 24, 0, 1200, 480000, 54, 480054},
                    SizeCase{"d32_plain", 32, false, 400, 32, 0, 1600, 640000, 54, 640054},
                    SizeCase{"d16_plain", 16, false, 400, 16, 0, 800, 320000, 54, 320054},
                    SizeCase{"d16_force24", 16, true, 400, 24, 0, 1200, 480000, 54, 480054},
                    SizeCase{"d24_force24", 24, true, 400, 24, 0, 1200, 480000, 54, 480054},
                    SizeCase{"d24_plain", 24, false, 400, 24, 0, 1200, 480000, 54, 480054},
                    SizeCase{"d8_palette", 8, true, 400, 8, 1024, 400, 160000, 1078, 161078},
                    SizeCase{"d4", 4, false, 400, 4, 64, 200, 80000, 118, 80118},
                    SizeCase{"d1", 1, false, 400, 1, 8, 52, 20800, 62, 20862},
                    SizeCase{"size401_d24", 24, false, 401, 24, 0, 1204, 482804, 54, 482858},
                    SizeCase{"size128_d24", 32, true, 128, 24, 0, 384, 49152, 54, 49206},
                    SizeCase{"size1024_d32", 32, false, 1024, 32, 0, 4096, 4194304, 54, 4194358}),
    [](const testing::TestParamInfo<SizeCase>& i) { return std::string(i.param.name); });

TEST(MakePackedDib, RefusesWhatNoDibCanHold)
{
    // Sixteen pixels cover the 4 x 4 cases. The case with 0x7FFFFFFF on each side claims far more
    // than the buffer holds, so it has to be refused from its numbers before a pixel is read.
    const std::vector<std::uint32_t> px(16, 0);
    struct Case {
        const char* what;
        // The values are width, height, planes, bits per pixel, pixels and stride. Each case
        // departs from a usable source in the way its text says.
        SourceBitmap src;
    } cases[] = {
        {"two bits per pixel", {4, 4, 1, 2, px.data(), 4}},
        {"depth 0 from the 16-bit product", {4, 4, 0x1000, 16, px.data(), 4}},
        {"no width", {0, 4, 1, 32, px.data(), 4}},
        {"negative height", {4, -4, 1, 32, px.data(), 4}},
        {"no pixels", {4, 4, 1, 32, nullptr, 4}},
        {"stride shorter than a row", {4, 4, 1, 32, px.data(), 3}},
        {"image beyond 32 bits", {0x7FFFFFFF, 0x7FFFFFFF, 1, 32, px.data(), 0x7FFFFFFF}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(MakePackedDib(c.src, nullptr, false)) << c.what;
}

class WrittenBmp : public TempDirTest {};

TEST_F(WrittenBmp, EveryPixelIsTheEnginesAt24And32And16Bits)
{
    // 131 pixels: 24-bit rows of 393 bytes get 3 filler bytes, 16-bit rows 2.
    const std::int32_t n = 131;
    // The same picture is drawn twice: the Argb32 form is what gets saved, and the Colorref form
    // is the expected result, because ParseBmp returns COLORREF values.
    const auto argb = EngineArgb(n);
    const auto colorref = EngineArgb(n, PixelLayout::Colorref);
    const PictureView view{n, n, argb.data(), n};
    struct Case {
        bool force24;
        std::uint16_t bits;
    } cases[] = {{true, 24}, {false, 32}};
    for (const Case& c : cases) {
        ASSERT_TRUE(SavePictureAsBmp(view, {0, 0, n, n}, Path("g.bmp"), c.force24));
        const BmpImage f = ParseBmp(FileBytes(Path("g.bmp")));
        ASSERT_EQ(f.problem, "") << c.bits;
        EXPECT_EQ(f.biBitCount, c.bits);
        EXPECT_EQ(f.biWidth, n);
        EXPECT_EQ(f.biHeight, n);
        ASSERT_EQ(f.pixels.size(), colorref.size());
        // The high byte is masked off because the engine's colours carry one, such as the 0x7F of
        // the inside colour, and the values read back from the file do not.
        for (std::size_t i = 0; i < colorref.size(); ++i)
            ASSERT_EQ(f.pixels[i], colorref[i] & 0xFFFFFF) << c.bits << " bits, pixel " << i;
    }
    // A 16-bit display keeps five bits a channel.
    const SourceBitmap src{n, n, 1, 16, argb.data(), n};
    auto block = MakePackedDib(src, nullptr, false);
    ASSERT_TRUE(block);
    ASSERT_TRUE(WriteBmpFile(Path("g16.bmp"), *block));
    const BmpImage f = ParseBmp(FileBytes(Path("g16.bmp")));
    ASSERT_EQ(f.problem, "");
    EXPECT_EQ(f.biBitCount, 16);
    // The mask drops the low three bits of each channel, so values are cut off and not rounded:
    // 0x56 is expected back as 0x50, 0x34 as 0x30 and 0x12 as 0x10.
    for (std::size_t i = 0; i < colorref.size(); ++i)
        ASSERT_EQ(f.pixels[i], colorref[i] & 0xF8F8F8) << "pixel " << i;
}

TEST_F(WrittenBmp, SaveTakesTheRectangleAndBlacksOutWhatLiesOutside)
{
    // 4 x 3 picture; the 3 x 3 rectangle at (2, 1) overhangs right and bottom.
    const std::vector<std::uint32_t> px{0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004,  //
                                        0xFF000005, 0xFF000006, 0xFF000007, 0xFF000008,  //
                                        0xFF000009, 0xFF00000A, 0xFF00000B, 0xFF00000C};
    // The rectangle is x, y, width and height. Its first two rows take 07 and 08, then 0B and 0C,
    // each followed by one column outside; its third row lies wholly below the picture. The saved
    // file keeps the full 3 x 3 size.
    ASSERT_TRUE(SavePictureAsBmp({4, 3, px.data(), 4}, {2, 1, 3, 3}, Path("r.bmp"), false));
    const BmpImage f = ParseBmp(FileBytes(Path("r.bmp")));
    ASSERT_EQ(f.problem, "");
    ASSERT_EQ(f.biWidth, 3);
    ASSERT_EQ(f.biHeight, 3);
    // 0x0000BB in 0xAARRGGBB is blue: COLORREF 0xBB0000.
    const std::vector<COLORREF> expected{0x070000, 0x080000, 0, 0x0B0000, 0x0C0000, 0, 0, 0, 0};
    EXPECT_EQ(f.pixels, expected);
    // A rectangle without width is refused by the return value, and no file is created for it.
    EXPECT_FALSE(SavePictureAsBmp({4, 3, px.data(), 4}, {0, 0, 0, 3}, Path("none.bmp"), false));
    EXPECT_FALSE(std::filesystem::exists(Path("none.bmp")));
}

TEST_F(WrittenBmp, IndexedDepthsTakeTheNearestPaletteColour)
{
    // Five pixels against a four-colour palette whose second entry has its
    // high byte set (ignored): each pixel's nearest entry is known.
    const Palette palette{0x000000, 0x7F123456, 0xFFFFFF, 0x0000FF};
    // The last pixel shows that the distance decides and not the darkness: by squared channel
    // differences 0x402010 is 22² + 20² + 2² = 888 from 0x563412 but 64² + 32² + 16² = 5376 from
    // black.
    const std::vector<std::uint32_t> px{
        0xFF000000,  // black -> 0
        0xFF56341A,  // near 0x563412 (rgb of COLORREF 0x123456) -> 1
        0xFFF0F0F0,  // near white -> 2
        0xFFE01010,  // red (COLORREF 0x0000FF) -> 3
        0xFF402010,  // nearer 0x563412 than black -> 1
    };
    const std::vector<std::uint32_t> expected{0, 1, 2, 3, 1};
    for (std::uint16_t bits : {8, 4}) {
        // force24 is on, yet both depths stay indexed, because it applies only above 8 bits.
        auto block = MakePackedDib({5, 1, 1, bits, px.data(), 5}, &palette, true);
        ASSERT_TRUE(block) << bits;
        ASSERT_TRUE(WriteBmpFile(Path("i.bmp"), *block));
        const BmpImage f = ParseBmp(FileBytes(Path("i.bmp")));
        ASSERT_EQ(f.problem, "");
        EXPECT_EQ(f.biBitCount, bits);
        EXPECT_EQ(f.indices, expected) << bits;
        // The table has the full number of entries for its depth although the palette has only
        // four.
        ASSERT_EQ(f.table.size(), bits == 8 ? 256u : 16u);
        EXPECT_EQ(f.table[1], 0x123456u) << "table entries are blue, green, red, zero";
        EXPECT_EQ(f.table[3], 0x0000FFu);
        EXPECT_EQ(f.table[4], 0u) << "entries beyond the palette are zero";
    }
    // One bit: two entries, eight pixels a byte from the high bit.
    const Palette bw{0x000000, 0xFFFFFF};
    const std::vector<std::uint32_t> row{0xFFFFFFFF, 0xFF000000, 0xFF101010, 0xFFEEEEEE, 0xFFFFFFFF,
                                         0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF};
    auto block = MakePackedDib({9, 1, 1, 1, row.data(), 9}, &bw, false);
    ASSERT_TRUE(block);
    // The pixels start at byte 48, after 40 bytes of header and two table entries of 4 bytes. Nine
    // pixels need two bytes, which the 4-byte rule for rows extends to four; bytes 50 and 51 are
    // that filler and must be zero.
    EXPECT_EQ((*block)[48], 0b10011100) << "first byte, leftmost pixel in the high bit";
    EXPECT_EQ((*block)[49], 0b10000000);
    EXPECT_EQ((*block)[50], 0);
    EXPECT_EQ((*block)[51], 0);
    // Entries at the same distance: the first one wins.
    const Palette twice{0x808080, 0x808080};
    auto tie = MakePackedDib({1, 1, 1, 1, row.data(), 1}, &twice, false);
    ASSERT_TRUE(tie);
    EXPECT_EQ((*tie)[48], 0);
}

TEST_F(WrittenBmp, WithoutAPaletteTheDefaultOneIsUsed)
{
    // The channels of these pixels are multiples of 0x33. Red and blue change places in the
    // expected values: 0x336699 comes back as COLORREF 0x996633.
    const std::vector<std::uint32_t> px{0xFFFF0000, 0xFF336699, 0xFFFFFFFF, 0xFF000000};
    auto block = MakePackedDib({4, 1, 1, 8, px.data(), 4}, nullptr, false);
    ASSERT_TRUE(block);
    ASSERT_TRUE(WriteBmpFile(Path("d.bmp"), *block));
    const BmpImage f = ParseBmp(FileBytes(Path("d.bmp")));
    ASSERT_EQ(f.problem, "");
    // Colours on the default palette's cube come back exactly.
    EXPECT_EQ(f.pixels, (std::vector<COLORREF>{0x0000FF, 0x996633, 0xFFFFFF, 0x000000}));
    const Palette empty;
    auto same = MakePackedDib({4, 1, 1, 8, px.data(), 4}, &empty, false);
    // Compares the whole blocks, so the default colour table has to be the same as well as the
    // indices.
    EXPECT_EQ(same, block) << "an empty palette counts as none";
}

// A hand-made block: header, table and image as the caller gives them.
PackedDib Block(BitmapInfoHeader h, std::size_t tableAndImage)
{
    // The fill byte 0x5A makes the table and image bytes recognisable in the file. The header then
    // overwrites the first 40 bytes, and nothing checks that it agrees with the payload, so tests
    // can build blocks that contradict themselves.
    PackedDib b(40 + tableAndImage, 0x5A);
    WriteInfoHeader(b.data(), h);
    return b;
}

class WriteBmp : public TempDirTest {};

// With biClrUsed at 16 the table shrinks from 1024 to 16 x 4 = 64 bytes. The pixels then start at
// 54 + 64 = 118, and 4 x 2 pixels at 8 bits add 8 bytes for a file of 126.
TEST_F(WriteBmp, ColourCountSetsTheTableAndOffset)
{
    BitmapInfoHeader h;
    h.biWidth = 4;
    h.biHeight = 2;
    h.biBitCount = 8;
    h.biClrUsed = 16;
    PackedDib b = Block(h, 64 + 8);
    EXPECT_EQ(ColorTableSize(h), 64u);
    ASSERT_TRUE(WriteBmpFile(Path("c.bmp"), b));
    const auto bytes = FileBytes(Path("c.bmp"));
    ASSERT_EQ(bytes.size(), 54u + 64 + 8);
    // Le reads a little-endian number at a file offset: bfOffBits at 10, bfSize at 2 and biClrUsed
    // at 46, which is 14 + 32.
    EXPECT_EQ(Le(bytes, 10, 4), 118u);
    EXPECT_EQ(Le(bytes, 2, 4), 126u);
    EXPECT_EQ(Le(bytes, 46, 4), 16u);
    // After the 14 bytes of the file header the file is the block itself. The comparison uses `b`
    // after the call, since WriteBmpFile may have corrected biSizeImage in it.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 14, bytes.end()), b);
}

TEST_F(WriteBmp, ImageSizeIsAlwaysRecomputedInBlockAndFile)
{
    // An absent, a wrong and a correct size must all end as 24: three pixels at 24 bits are 9
    // bytes, stored as 12, in two rows.
    for (std::uint32_t given : {0u, 999u, 24u}) {
        BitmapInfoHeader h;
        h.biWidth = 3;
        h.biHeight = 2;
        h.biBitCount = 24;
        h.biSizeImage = given;
        PackedDib b = Block(h, 24 + 7);  // 7 bytes more than the image
        ASSERT_TRUE(WriteBmpFile(Path("s.bmp"), b));
        // The caller's block is corrected too, so its header agrees with the one in the file,
        // where biSizeImage lies at 14 + 20 = 34.
        EXPECT_EQ(ReadInfoHeader(b.data()).biSizeImage, 24u) << given;
        const auto bytes = FileBytes(Path("s.bmp"));
        EXPECT_EQ(Le(bytes, 34, 4), 24u) << given;
        EXPECT_EQ(bytes.size(), 54u + 24) << "only 40 + T + S bytes of the block are written";
    }
}

TEST_F(WriteBmp, RefusedBlocksCreateNoFileAndLeaveAnOldOne)
{
    // A 2 x 2 picture at 24 bits needs two rows of 8 bytes, so a payload of 16 fits exactly and 15
    // is one byte short. A clrUsed of 0xFFFFFFFF asks for a table of about 16 GiB; multiplied by 4
    // in 32 bits it would wrap, so the size has to be worked out in a wider type.
    struct Case {
        const char* what;
        std::uint32_t biSize;
        std::int32_t width, height;
        std::uint16_t bits;
        std::uint32_t clrUsed;
        std::size_t payload;
    } cases[] = {
        {"biSize 12", 12, 2, 2, 24, 0, 16},
        {"biSize 108", 108, 2, 2, 24, 0, 200},
        {"biSize 0", 0, 2, 2, 24, 0, 16},
        {"image beyond the block", 40, 2, 2, 24, 0, 15},
        {"table beyond the block", 40, 2, 2, 8, 0xFFFFFFFF, 1024},
        {"negative width", 40, -2, 2, 24, 0, 16},
        {"negative height", 40, 2, -2, 24, 0, 16},
        {"image beyond 32 bits", 40, 0x7FFFFFFF, 0x7FFFFFFF, 32, 0, 16},
    };
    WriteBytes(Path("old.bmp"), {'o', 'l', 'd'});
    for (const Case& c : cases) {
        BitmapInfoHeader h;
        h.biSize = c.biSize;
        h.biWidth = c.width;
        h.biHeight = c.height;
        h.biBitCount = c.bits;
        h.biClrUsed = c.clrUsed;
        PackedDib b = Block(h, c.payload);
        // Each block is tried on a name that does not exist and on one that does; the checks after
        // the loop cover both outcomes for the whole table.
        EXPECT_FALSE(WriteBmpFile(Path("new.bmp"), b)) << c.what;
        EXPECT_FALSE(WriteBmpFile(Path("old.bmp"), b)) << c.what;
    }
    // One byte shorter than an info header, but with a correct biSize in its first byte, so the
    // length of the block alone is the reason for refusal.
    PackedDib tiny(39, 0);
    tiny[0] = 40;
    EXPECT_FALSE(WriteBmpFile(Path("new.bmp"), tiny));
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"old.bmp"});
    EXPECT_EQ(FileBytes(Path("old.bmp")), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

TEST_F(WriteBmp, AnExistingFileIsReplacedWhole)
{
    // Far longer than the new file of 54 + 16 = 70 bytes, so the old contents must be replaced and
    // not just overwritten at the front.
    WriteBytes(Path("x.bmp"), std::vector<std::uint8_t>(100000, 0x77));
    const std::vector<std::uint32_t> px(4, 0xFF102030);
    ASSERT_TRUE(SavePictureAsBmp({2, 2, px.data(), 2}, {0, 0, 2, 2}, Path("x.bmp"), true));
    const BmpImage f = ParseBmp(FileBytes(Path("x.bmp")));
    EXPECT_EQ(f.problem, "");
    EXPECT_EQ(f.bfSize, 54u + 16);
    // The single name also shows that no temporary file stays behind after a successful save.
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"x.bmp"});
}

TEST_F(WriteBmp, StreamedFileEqualsTheBlockWriter)
{
    // An odd width makes row filler matter: 74 bytes become 76 at 16 bits and 111 become 112 at 24
    // bits, while 148 at 32 bits need none.
    const std::int32_t n = 37;
    const auto argb = EngineArgb(n);
    for (std::uint16_t bits : {16, 24, 32}) {
        auto block = MakePackedDib({n, n, 1, bits, argb.data(), n}, nullptr, false);
        ASSERT_TRUE(block);
        ASSERT_TRUE(WriteBmpFile(Path("whole.bmp"), *block));
        BmpStreamWriter w(Path("stream.bmp"), n, n, bits);
        // The stream writer takes rows in file order, bottom row first, whereas MakePackedDib gets
        // the picture top row first and turns it round itself.
        for (std::int32_t y = n - 1; y >= 0; --y)
            w.WriteRow(argb.data() + (std::size_t)y * n);
        // A row beyond the height is refused without spoiling the file: the Commit that follows
        // still succeeds and the bytes are equal.
        EXPECT_THROW(w.WriteRow(argb.data()), std::logic_error);
        // Needed before the comparison, as the data takes its final name only here.
        w.Commit();
        EXPECT_EQ(FileBytes(Path("stream.bmp")), FileBytes(Path("whole.bmp"))) << bits;
    }
}

TEST_F(WriteBmp, UnfinishedStreamLeavesTheOldFile)
{
    WriteBytes(Path("s.bmp"), {'o', 'l', 'd'});
    const std::vector<std::uint32_t> row(8, 0xFF123456);
    {
        // The inner block ends the writer's life before the folder is examined, so its temporary
        // file, if it had a name, must be gone by then.
        BmpStreamWriter w(Path("s.bmp"), 8, 3, 24);
        w.WriteRow(row.data());
        // One of three rows has been written. Commit refuses the incomplete picture instead of
        // replacing the old file with it.
        EXPECT_THROW(w.Commit(), std::logic_error);
    }
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"s.bmp"});
    EXPECT_EQ(FileBytes(Path("s.bmp")), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    // The constructor refuses what it cannot stream before t.bmp appears: an indexed depth, a
    // width of zero, and 40000 x 40000 x 4 = 6,400,000,000 bytes, more than a 32-bit size field
    // can hold.
    EXPECT_THROW(BmpStreamWriter(Path("t.bmp"), 8, 3, 8), std::invalid_argument);
    EXPECT_THROW(BmpStreamWriter(Path("t.bmp"), 0, 3, 24), std::invalid_argument);
    EXPECT_THROW(BmpStreamWriter(Path("t.bmp"), 40000, 40000, 32), std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(Path("t.bmp")));
}

}  // namespace
