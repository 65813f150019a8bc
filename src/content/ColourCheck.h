// Colour science for checking that crowds can be told apart: sRGB to CIELAB,
// the CIEDE2000 difference, and how a colour looks to a viewer without one
// kind of cone.
//
// Colours come in as 8-bit sRGB. Lab is relative to the D65 white (the sRGB
// white), so sRGB white is L 100, a 0, b 0.
#pragma once

#include <cstdint>

namespace Content {

struct Srgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
};

struct Lab {
    double L = 0, a = 0, b = 0;
};

// sRGB channels 0 to 1 (the linear-light transfer undone), to CIELAB D65.
Lab SrgbToLab(double r, double g, double b);
Lab SrgbToLab(Srgb8 c);

// The CIEDE2000 colour difference, with kL = kC = kH = 1.
double DeltaE2000(const Lab& x, const Lab& y);
double DeltaE2000(Srgb8 x, Srgb8 y);

enum class ColourVision { Normal, Deuteranopia, Protanopia };
inline constexpr ColourVision kSimulatedVisions[] = {ColourVision::Deuteranopia, ColourVision::Protanopia};
const char* VisionName(ColourVision vision);

// How `c` looks under `vision` (full severity), in sRGB channels 0 to 1.
void Simulate(ColourVision vision, Srgb8 c, double out[3]);
// The difference between two colours as a viewer with `vision` sees them.
double DeltaE2000Seen(ColourVision vision, Srgb8 x, Srgb8 y);

}  // namespace Content
