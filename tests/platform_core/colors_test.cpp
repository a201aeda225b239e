/*
 * Checks ColorHLSToRGB at lightness 120 and saturation 240, first against a table of hues and then
 * against a closed form for every hue from 0 to 240. It also checks greys, extremes and a few
 * resolved system colours. Every channel follows the same piecewise curve shifted by 80 hue units:
 * red reads it at hue + 80, green at hue and blue at hue - 80.
 */
#include "platform/core/colors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
struct HlsRow {
    int hue, r, g, b;
};

// The colour-map table at lightness 120 and saturation 240.
const HlsRow kRows[] = {
    {0, 255, 0, 0},     {10, 255, 64, 0}, {20, 255, 128, 0}, {30, 255, 193, 0},  {40, 255, 255, 0},
    {60, 128, 255, 0},  {80, 0, 255, 0},  {90, 0, 255, 64},  {100, 0, 255, 128}, {120, 0, 255, 255},
    {140, 0, 128, 255}, {160, 0, 0, 255}, {170, 64, 0, 255}, {179, 122, 0, 255}, {180, 128, 0, 255},
};

// The closed form for lightness 120 and saturation 240, halves rounded to even.
int expectedChannel(int h)
{
    // Shifted hues are wrapped back into 0..240, so 200 + 80 = 280 becomes 40 and 10 - 80 = -70
    // becomes 170.
    if (h < 0)
        h += 240;
    if (h > 240)
        h -= 240;
    double e;
    // e is the channel on a 0..240 scale. It rises over hues 0..40, holds at 240 up to 120 and
    // falls to 0 by 160. For hue 10, e = nearbyint(60.25) = 60, and v = nearbyint(15420 / 240 =
    // 64.25) = 64, which matches the green of row 10.
    if (h < 40)
        e = std::nearbyint(241.0 * h / 40);
    else if (h < 120)
        e = 240;
    else if (h < 160)
        e = std::nearbyint(241.0 * (160 - h) / 40);
    else
        e = 0;
    const double v = std::nearbyint((e * 255 + 120) / 240);
    // The clamp matters at h = 120, where e = 241 and v = nearbyint(61575 / 240 ≈ 256.56) = 257,
    // cut back to 255.
    return v > 255 ? 255 : static_cast<int>(v);
}
}  // namespace

TEST(ColorHLSToRGB, MatchesTheColourMapTable)
{
    for (const auto& row : kRows) {
        const TColor c = ColorHLSToRGB(row.hue, 120, 240);
        EXPECT_EQ(GetRValue(c), row.r) << "hue " << row.hue;
        EXPECT_EQ(GetGValue(c), row.g) << "hue " << row.hue;
        EXPECT_EQ(GetBValue(c), row.b) << "hue " << row.hue;
        // The byte above the three colour channels must be zero for a computed colour.
        EXPECT_EQ(c & 0xFF000000u, 0u);
    }
}

TEST(ColorHLSToRGB, EveryHueOfTheMapFollowsTheClosedForm)
{
    for (int hue = 0; hue <= 240; ++hue) {
        const TColor c = ColorHLSToRGB(hue, 120, 240);
        EXPECT_EQ(GetRValue(c), expectedChannel(hue + 80)) << "hue " << hue;
        EXPECT_EQ(GetGValue(c), expectedChannel(hue)) << "hue " << hue;
        EXPECT_EQ(GetBValue(c), expectedChannel(hue - 80)) << "hue " << hue;
    }
}

TEST(ColorHLSToRGB, GreysAndExtremes)
{
    EXPECT_EQ(ColorHLSToRGB(0, 0, 0), clBlack);
    EXPECT_EQ(ColorHLSToRGB(123, 240, 0), clWhite);
    EXPECT_EQ(ColorHLSToRGB(0, 240, 240), clWhite);
    EXPECT_EQ(ColorHLSToRGB(0, 0, 240), clBlack);
}

TEST(ColorToRGB, SystemColoursResolveToPlainOnes)
{
    // RGB packs red into the low byte, so RGB(1, 2, 3) is 0x030201. ColorToRGB must resolve named
    // system colours to plain values of that form.
    EXPECT_EQ(ColorToRGB(clSkyBlue), 0xF0CAA6u);
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
    EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
    EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
}
