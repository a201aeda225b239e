/*
 * Converts platform colours to plain 0x00BBGGRR values. ColorToRGB passes plain colours through
 * and maps system colours to a fixed palette. ColorHLSToRGB computes a high and a low level from
 * luminance and saturation, then reads each channel's level off the hue, shifted by a third of the
 * circle for red and blue.
 */
#include "platform/core/colors.h"

#include <cmath>

TColor ColorToRGB(TColor c)
{
    if (c == clNone || c == clDefault)
        return clWhite;
    // Without exactly 0x80 in the top byte the colour is plain, and only its low three bytes are
    // kept.
    if ((c & 0xFF000000u) != 0x80000000u)
        return c & 0xFFFFFF;
    // The low byte is the system colour index; any index not listed falls to the button-face grey.
    switch (c & 0xFF) {
    case 0x05: return clWhite;             // window
    case 0x08: return clBlack;             // window text
    case 0x0D: return RGB(0, 120, 215);    // highlight
    case 0x0E: return clWhite;             // highlight text
    case 0x10: return RGB(160, 160, 160);  // button shadow
    case 0x11: return RGB(109, 109, 109);  // grey text
    case 0x12: return clBlack;             // button text
    case 0x0F:                             // button face
    default: return RGB(240, 240, 240);
    }
}

namespace {
constexpr double kHlsMax = 240.0;

// Rounds halves to even, as the platform's conversion does.
int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// One channel's level on the 0..240 scale, from the hue of that channel.
double hueLevel(double low, double high, double hue)
{
    if (hue < 0)
        hue += kHlsMax;
    if (hue > kHlsMax)
        hue -= kHlsMax;
    // Rising ramp over the first sixth of the hue; adding kHlsMax/12 (20) before dividing by 40
    // rounds the division.
    if (hue < kHlsMax / 6)
        return low + ((high - low) * hue + kHlsMax / 12) / (kHlsMax / 6);
    if (hue < kHlsMax / 2)
        return high;
    if (hue < kHlsMax * 2 / 3)
        return low + ((high - low) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
    return low;
}

int channel(double low, double high, double hue)
{
    const int level = roundEven(hueLevel(low, high, hue));
    // Scales 0..240 to 0..255 with rounding: level 120 gives (30600 + 120) / 240 = 128.
    const double v = (level * 255.0 + kHlsMax / 2) / kHlsMax;
    if (v > 255)
        return 255;
    return v < 0 ? 0 : roundEven(v);
}
}  // namespace

TColor ColorHLSToRGB(int hue, int luminance, int saturation)
{
    const double l = luminance;
    const double s = saturation;
    // Zero saturation is a grey from luminance alone, e.g. 240 gives 255.
    if (saturation == 0) {
        const int grey = roundEven(l * 255.0 / kHlsMax);
        const int g = grey > 255 ? 255 : (grey < 0 ? 0 : grey);
        return RGB(g, g, g);
    }
    const double high = luminance <= kHlsMax / 2 ? (l * (kHlsMax + s) + kHlsMax / 2) / kHlsMax
                                                 : l + s - (l * s + kHlsMax / 2) / kHlsMax;
    const double low = 2 * l - high;
    const double h = hue;
    return RGB(channel(low, high, h + kHlsMax / 3), channel(low, high, h), channel(low, high, h - kHlsMax / 3));
}
