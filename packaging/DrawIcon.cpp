// Draws the game's icon: a blue crowd of soldiers meeting a red one on the
// meadow, on a rounded square. The same shapes give a PNG at any size and an
// SVG, so every desktop size comes from this one drawing.
//
//   throng_icon FILE.png SIZE   a SIZE x SIZE picture, edges smoothed (4 x 4 samples a pixel)
//   throng_icon FILE.svg        the drawing as SVG
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/render/Png.h"

namespace {

// Keeps one list of flat-coloured discs in unit coordinates and renders it in two ways. Drawing
// lays out the soldiers and returns their discs in painting order, which both outputs depend on:
// Svg writes the circles in that order, and Rasterise lets the last disc covering a sample win.
// InSquare and Ground give the bitmap the rounded background that Svg describes with a rect and a
// gradient, from the same constants. main picks the output by file ending and argument count, and
// reports failure through its exit code.
struct Colour {
    int r, g, b;
};

// In a unit square, y down as in both file formats.
struct Disc {
    double x, y, radius;
    Colour colour;
};

constexpr double kCorner = 0.2;  // of the square's rounding
constexpr Colour kGroundTop{136, 200, 98}, kGroundBottom{96, 162, 74};
constexpr Colour kPlayer{30, 110, 240}, kRival{226, 62, 52}, kOutline{26, 34, 52}, kFace{250, 222, 186};

std::vector<Disc> Drawing() {
    struct Soldier {
        double x, y;
        Colour colour;
    };
    std::vector<Soldier> soldiers;
    // The player's crowd, packed in rows, lower left; the rivals upper right.
    const double rows[][3] = {{0.28, 0.46, 3}, {0.22, 0.58, 4}, {0.18, 0.70, 4}, {0.24, 0.82, 3}};
    // Each row holds its first x, its y and its number of soldiers, 0.13 apart: the second gives x
    // = 0.22, 0.35, 0.48 and 0.61.
    for (const auto& row : rows)
        for (int i = 0; i < static_cast<int>(row[2]); ++i) soldiers.push_back({row[0] + i * 0.13, row[1], kPlayer});
    for (const auto& [x, y] : {std::pair{0.66, 0.20}, {0.79, 0.22}, {0.72, 0.31}, {0.85, 0.33}})
        soldiers.push_back({x, y, kRival});
    // Lower soldiers are painted later, so they overlap those behind. Order within a row does not
    // matter: outlines 0.13 apart with radius 0.066 overlap only each other, never a neighbour's
    // fill.
    std::sort(soldiers.begin(), soldiers.end(), [](const Soldier& a, const Soldier& b) { return a.y < b.y; });
    std::vector<Disc> discs;
    for (const Soldier& s : soldiers) {
        // Largest disc first, or the outline would hide the body and the face.
        discs.push_back({s.x, s.y, 0.066, kOutline});
        discs.push_back({s.x, s.y, 0.054, s.colour});
        discs.push_back({s.x, s.y - 0.018, 0.026, kFace});
    }
    return discs;
}

// dx and dy measure how far the point lies beyond the inner square left after taking kCorner off
// each side, so only corners are cut: (0.05, 0.05) gives 0.15 twice, and 0.045 exceeds 0.04, so it
// is outside.
bool InSquare(double x, double y) {
    const double dx = std::max({kCorner - x, x - (1 - kCorner), 0.0});
    const double dy = std::max({kCorner - y, y - (1 - kCorner), 0.0});
    return x >= 0 && x <= 1 && y >= 0 && y <= 1 && dx * dx + dy * dy <= kCorner * kCorner;
}

// Blends linearly from top to bottom, as the SVG gradient does; y = 0.5 gives 116, 181, 86.
Colour Ground(double y) {
    const auto mix = [y](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * y)); };
    return {mix(kGroundTop.r, kGroundBottom.r), mix(kGroundTop.g, kGroundBottom.g), mix(kGroundTop.b, kGroundBottom.b)};
}

std::vector<std::uint8_t> Rasterise(int size, const std::vector<Disc>& discs) {
    constexpr int kSamples = 4;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, covered = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit at the centres of a 4 x 4 grid inside the pixel, at 0.125,
                    // 0.375, 0.625 and 0.875 of its width.
                    const double x = (px + (sx + 0.5) / kSamples) / size, y = (py + (sy + 0.5) / kSamples) / size;
                    if (!InSquare(x, y)) continue;
                    Colour c = Ground(y);
                    for (const Disc& d : discs)
                        if ((x - d.x) * (x - d.x) + (y - d.y) * (y - d.y) <= d.radius * d.radius) c = d.colour;
                    r += c.r, g += c.g, b += c.b, covered += 1;
                }
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(py) * size + px) * 4];
            // Colour is averaged over covered samples only and alpha carries the coverage, so rims
            // do not darken. Pixels with none skip the division and stay zero.
            if (covered > 0) {
                out[0] = static_cast<std::uint8_t>(std::lround(r / covered));
                out[1] = static_cast<std::uint8_t>(std::lround(g / covered));
                out[2] = static_cast<std::uint8_t>(std::lround(b / covered));
            }
            // Eight covered samples of 16 give 127.5, rounded to 128.
            out[3] = static_cast<std::uint8_t>(std::lround(255 * covered / (kSamples * kSamples)));
        }
    return rgba;
}

std::string Hex(Colour c) {
    // Exactly room for the hash sign, six digits and the terminator, so each component must stay
    // within 0 to 255.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

std::string Svg(const std::vector<Disc>& discs) {
    // Scales to the 256-unit view box with two decimals: 0.066 becomes 16.90.
    const auto units = [](double v) {
        std::ostringstream s;
        s << std::fixed << std::setprecision(2) << v * 256;
        return s.str();
    };
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
    svg +=
        "  <defs><linearGradient id=\"ground\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"" +
        Hex(kGroundTop) + "\"/><stop offset=\"1\" stop-color=\"" + Hex(kGroundBottom) +
        "\"/></linearGradient></defs>\n";
    svg += "  <rect width=\"256\" height=\"256\" rx=\"" + units(kCorner) + "\" fill=\"url(#ground)\"/>\n";
    for (const Disc& d : discs)
        svg += "  <circle cx=\"" + units(d.x) + "\" cy=\"" + units(d.y) + "\" r=\"" + units(d.radius) + "\" fill=\"" +
               Hex(d.colour) + "\"/>\n";
    return svg + "</svg>\n";
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The size test comes first because the unsigned subtraction would wrap for a shorter text.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::vector<Disc> discs = Drawing();
    if (args.size() == 1 && EndsWith(args[0], ".svg")) {
        std::ofstream out(args[0], std::ios::binary);
        out << Svg(discs);
        // Flushing before the test also catches errors in buffered writes; a failed open shows up
        // here too.
        if (out.flush()) return 0;
        std::cerr << "throng_icon: " << args[0] << ": cannot write\n";
        return 1;
    }
    // Zero stands for bad arguments, so a wrong count, a wrong ending or a malformed size all
    // reach the usage message below.
    int size = 0;
    if (args.size() == 2 && EndsWith(args[0], ".png")) {
        const auto [end, ec] = std::from_chars(args[1].data(), args[1].data() + args[1].size(), size);
        // The whole argument must be a number: 64px parses as 64 but stops early, so it is
        // refused.
        if (ec != std::errc() || end != args[1].data() + args[1].size()) size = 0;
    }
    if (size < 16 || size > 4096) {
        std::cerr << "usage: throng_icon FILE.png SIZE (16 to 4096) | throng_icon FILE.svg\n";
        return 2;
    }
    try {
        Platform::Render::WritePng(args[0], size, size, Rasterise(size, discs));
    } catch (const std::exception& e) {
        std::cerr << "throng_icon: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
