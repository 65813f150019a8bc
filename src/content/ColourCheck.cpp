/*
 * Measures how far apart two colours look, to normal vision or to a simulated colour-blind viewer.
 * An 8-bit colour is decoded to linear light, converted to Lab and compared by the CIEDE2000
 * formula. For a simulated viewer both colours first pass through Simulate, whose encoded result
 * goes back into the same Lab conversion. Nothing is kept between calls.
 */
#include "content/ColourCheck.h"

#include <algorithm>
#include <cmath>

#include "platform/BuiltForSize.h"

THRONG_BUILT_FOR_SIZE_BEGIN

namespace Content {

namespace {

constexpr double kPi = 3.14159265358979323846;

double ToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double ToEncoded(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

// The straight line replaces the cube root near zero, where the root's slope grows without bound.
// Both branches give 6/29 at t = (6/29)^3, so there is no jump.
double LabF(double t) {
    constexpr double d = 6.0 / 29.0;
    return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0;
}

double Degrees(double radians) { return radians * 180.0 / kPi; }
double Radians(double degrees) { return degrees * kPi / 180.0; }

// Machado, Oliveira and Fernandes (2009), severity 1.0. The matrices act on
// linear-light RGB, so a colour is decoded from sRGB first, multiplied, clamped
// to the displayable range and encoded again.
constexpr double kDeuteranopia[3][3] = {{0.367322, 0.860646, -0.227968},
                                        {0.280085, 0.672501, 0.047413},
                                        {-0.011820, 0.042940, 0.968881}};
constexpr double kProtanopia[3][3] = {{0.152286, 1.052583, -0.204868},
                                      {0.114503, 0.786281, 0.099216},
                                      {-0.003882, -0.048116, 1.051998}};

}  // namespace

// Channels are sRGB-encoded, from 0 to 1. White (1, 1, 1) makes x, y and z all about 1, which
// gives L 100 with a and b about 0.
Lab SrgbToLab(double r, double g, double b) {
    const double lr = ToLinear(r), lg = ToLinear(g), lb = ToLinear(b);
    // sRGB primaries to XYZ, then relative to the D65 white.
    const double x = (0.4124564 * lr + 0.3575761 * lg + 0.1804375 * lb) / 0.95047;
    const double y = 0.2126729 * lr + 0.7151522 * lg + 0.0721750 * lb;
    const double z = (0.0193339 * lr + 0.1191920 * lg + 0.9503041 * lb) / 1.08883;
    const double fx = LabF(x), fy = LabF(y), fz = LabF(z);
    return Lab{116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

Lab SrgbToLab(Srgb8 c) { return SrgbToLab(c.r / 255.0, c.g / 255.0, c.b / 255.0); }

double DeltaE2000(const Lab& x, const Lab& y) {
    const double c1 = std::hypot(x.a, x.b), c2 = std::hypot(y.a, y.b);
    const double cMean7 = std::pow((c1 + c2) / 2, 7);
    // Close to 0.5 for near-greys and close to 0 for strong colours, so the a axis is stretched by
    // up to half where chroma is low.
    const double g = 0.5 * (1 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * x.a, a2 = (1 + g) * y.a;
    const double cp1 = std::hypot(a1, x.b), cp2 = std::hypot(a2, y.b);
    auto hue = [](double b, double a) {
        if (a == 0 && b == 0) return 0.0;
        const double h = Degrees(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(x.b, a1), h2 = hue(y.b, a2);

    const double dL = y.L - x.L, dC = cp2 - cp1;
    // Takes the short way round the hue circle: from 350 to 10 degrees the difference is -340,
    // which becomes 20. With a grey on either side hue means nothing and the difference stays 0.
    double dh = 0;
    if (cp1 * cp2 != 0) {
        dh = h2 - h1;
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dH = 2 * std::sqrt(cp1 * cp2) * std::sin(Radians(dh / 2));

    const double lMean = (x.L + y.L) / 2, cpMean = (cp1 + cp2) / 2;
    // The sum stands when one colour is grey: its hue counts as 0, so the sum is the other's hue.
    // Otherwise hues more than 180 apart are averaged across the wrap, so 350 and 10 give 0, not
    // 180.
    double hMean = h1 + h2;
    if (cp1 * cp2 != 0) {
        if (std::abs(h1 - h2) <= 180)
            hMean = (h1 + h2) / 2;
        else
            hMean = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(Radians(hMean - 30)) + 0.24 * std::cos(Radians(2 * hMean)) +
                     0.32 * std::cos(Radians(3 * hMean + 6)) - 0.20 * std::cos(Radians(4 * hMean - 63));
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double cpMean7 = std::pow(cpMean, 7);
    const double rc = 2 * std::sqrt(cpMean7 / (cpMean7 + std::pow(25.0, 7)));
    const double l50 = (lMean - 50) * (lMean - 50);
    const double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50);
    const double sc = 1 + 0.045 * cpMean;
    const double sh = 1 + 0.015 * cpMean * t;
    // Couples the chroma and hue differences for blues: dTheta peaks at 30 where the mean hue is
    // 275 and fades quickly on both sides.
    const double rt = -std::sin(Radians(2 * dTheta)) * rc;
    const double tl = dL / sl, tc = dC / sc, th = dH / sh;
    return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}

double DeltaE2000(Srgb8 x, Srgb8 y) { return DeltaE2000(SrgbToLab(x), SrgbToLab(y)); }

const char* VisionName(ColourVision vision) {
    switch (vision) {
        case ColourVision::Deuteranopia: return "deuteranopia";
        case ColourVision::Protanopia: return "protanopia";
        case ColourVision::Normal: break;
    }
    return "normal vision";
}

void Simulate(ColourVision vision, Srgb8 c, double out[3]) {
    const double in[3] = {ToLinear(c.r / 255.0), ToLinear(c.g / 255.0), ToLinear(c.b / 255.0)};
    if (vision == ColourVision::Normal) {
        for (int i = 0; i < 3; ++i) out[i] = ToEncoded(in[i]);
        return;
    }
    const auto& m = vision == ColourVision::Deuteranopia ? kDeuteranopia : kProtanopia;
    for (int i = 0; i < 3; ++i) {
        // Can leave the range 0 to 1: for deuteranopia pure blue gives red -0.228 and pure yellow
        // gives red 1.228, hence the clamp before encoding.
        const double v = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2];
        out[i] = ToEncoded(std::clamp(v, 0.0, 1.0));
    }
}

double DeltaE2000Seen(ColourVision vision, Srgb8 x, Srgb8 y) {
    double sx[3], sy[3];
    Simulate(vision, x, sx);
    Simulate(vision, y, sy);
    return DeltaE2000(SrgbToLab(sx[0], sx[1], sx[2]), SrgbToLab(sy[0], sy[1], sy[2]));
}

}  // namespace Content

THRONG_BUILT_FOR_SIZE_END
