// Pictures of the menu and of a game, rendered by the real program under a
// virtual display, read back and looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/wait.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;

    const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Hue in degrees, saturation and value from 0 to 1.
struct Hsv {
    float h = 0, s = 0, v = 0;
};

Hsv ToHsv(Rgb c) {
    const float r = c.r / 255.0f, g = c.g / 255.0f, b = c.b / 255.0f;
    const float hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
    Hsv out{0, hi > 0 ? d / hi : 0, hi};
    if (d <= 0) return out;
    if (hi == r) out.h = 60 * std::fmod((g - b) / d, 6.0f);
    else if (hi == g) out.h = 60 * ((b - r) / d + 2);
    else out.h = 60 * ((r - g) / d + 4);
    if (out.h < 0) out.h += 360;
    return out;
}

float HueDistance(float a, float b) {
    const float d = std::abs(a - b);
    return std::min(d, 360 - d);
}

// Pixels that show a saturated colour of this hue, whatever the light on it.
int CountHue(const Picture& p, Rgb colour, int y0 = 0, int y1 = -1) {
    const Hsv want = ToHsv(colour);
    if (y1 < 0) y1 = p.height;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < p.width; ++x) {
            const Hsv got = ToHsv(p.At(x, y));
            n += got.s > 0.45f && got.v > 0.25f && HueDistance(got.h, want.h) < 10;
        }
    return n;
}

int CountBright(const Picture& p, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < p.width; ++x) {
            const Rgb& c = p.At(x, y);
            n += c.r > 225 && c.g > 225 && c.b > 225;
        }
    return n;
}

int DistinctColours(const Picture& p) {
    std::vector<bool> seen(1 << 15);
    int n = 0;
    for (const Rgb& c : p.pixels) {
        const int key = (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3);
        if (!seen[key]) seen[key] = true, ++n;
    }
    return n;
}

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): pictures cannot be taken here";
    }

    struct Shot {
        int status = -1;
        nlohmann::json report;
        Picture picture;
        std::string errors;
    };

    Shot Take(const std::string& name, const std::string& args) {
        const fs::path png = dir / (name + ".png");
        const fs::path err = dir / (name + ".err");
        // The GL driver allocates for the life of the process and is unloaded
        // before the leak check can name it, so leak checking is off in there.
        // -noreset: an X server that resets as its last client leaves can race
        // xvfb-run's clean-up, which then exits 5 in place of the program's status.
        const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1280x1024x24 -noreset' " +
                                std::string(THRONG_BINARY) + " --screenshot '" + png.string() + "' " + args + " 2>'" +
                                err.string() + "'";
        Shot shot;
        FILE* pipe = popen(cmd.c_str(), "r");
        std::string out;
        char buf[4096];
        while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
        const int status = pclose(pipe);
        shot.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream errors(err);
        shot.errors.assign(std::istreambuf_iterator<char>(errors), {});
        if (shot.status != 0) return shot;
        shot.report = nlohmann::json::parse(out, nullptr, false);
        int w = 0, h = 0, channels = 0;
        unsigned char* data = stbi_load(png.c_str(), &w, &h, &channels, 3);
        if (!data) return shot;
        shot.picture.width = w;
        shot.picture.height = h;
        for (int i = 0; i < w * h; ++i) shot.picture.pixels.push_back({data[3 * i], data[3 * i + 1], data[3 * i + 2]});
        stbi_image_free(data);
        return shot;
    }

    // The crowd colours as the game's data gives them, by player id.
    static std::vector<Rgb> CrowdColours() {
        std::ifstream in(std::string(THRONG_DEFAULT_DATA_DIR) + "/scenes/game.json");
        const auto scene = nlohmann::json::parse(in);
        std::vector<Rgb> out;
        for (const auto& o : scene["objects"])
            for (const auto& b : o.value("behaviours", nlohmann::json::array()))
                if (b["type"] == "GameSetupProvider")
                    for (const auto& c : b["colors"]) out.push_back({c[0], c[1], c[2]});
        return out;
    }

    TestSupport::TempDir temp{"render"};
    fs::path dir = temp.Path();
};

}  // namespace

TEST_F(ScreenshotTest, AGameOnAPhoneShowsThePlayerAndARivalInTheirColoursUnderTheHud) {
    // Level 3 at seed 7: after ten seconds the first rival crowd stands in front of the player's.
    const Shot shot = Take("game", "--scene game --level 2 --seed 7 --frames 600 --size 390x844");
    ASSERT_EQ(shot.status, 0) << shot.errors;
    const Picture& p = shot.picture;
    ASSERT_EQ(p.width, 390);
    ASSERT_EQ(p.height, 844);
    EXPECT_GT(DistinctColours(p), 200) << "a blank or flat picture";

    const std::vector<Rgb> colours = CrowdColours();
    ASSERT_GE(colours.size(), 2u);
    const int player = CountHue(p, colours[0]), rival = CountHue(p, colours[1]);
    std::cout << "pixels in the player's colour " << player << ", the rival's " << rival << "\n";
    EXPECT_GT(player, 150) << "the player's crowd should be plain to see";
    // More than the rival's leaderboard row alone would give.
    EXPECT_GT(rival, 300) << "the rival crowd should be in view";
    // "LEVEL 1" and the kill counter sit in the top fifth; the arena there has no white.
    EXPECT_GT(CountBright(p, 0, p.height / 5), 150);

    EXPECT_GT(shot.report["drawCalls"].get<int>(), 3);
    EXPECT_LT(shot.report["drawCalls"].get<int>(), 40);
    EXPECT_GT(shot.report["triangles"].get<int>(), 1000);
}

TEST_F(ScreenshotTest, TheMenuIsDrawnWithItsText) {
    const Shot shot = Take("menu", "--scene menu --frames 30 --size 390x844");
    ASSERT_EQ(shot.status, 0) << shot.errors;
    const Picture& p = shot.picture;
    ASSERT_EQ(p.width, 390);
    EXPECT_GT(DistinctColours(p), 20) << "a blank or flat picture";
    EXPECT_GT(CountBright(p, 0, p.height), 100) << "the menu's labels";
}

TEST_F(ScreenshotTest, ALandscapeWindowKeepsTheHudInsideThePicture) {
    const Shot shot = Take("wide", "--scene game --level 0 --seed 1 --frames 60 --size 1280x720");
    ASSERT_EQ(shot.status, 0) << shot.errors;
    const Picture& p = shot.picture;
    ASSERT_EQ(p.width, 1280);
    EXPECT_GT(CountHue(p, CrowdColours()[0]), 150);
    EXPECT_GT(CountBright(p, 0, p.height / 8), 150);
}

TEST_F(ScreenshotTest, BadRequestsAndBadDataAreRefusedWithTheReason) {
    const fs::path broken = dir / "data";
    fs::copy(THRONG_DEFAULT_DATA_DIR, broken, fs::copy_options::recursive);
    std::ofstream(broken / "fonts" / "DejaVuSans-Bold.ttf", std::ios::trunc) << "not a font";
    struct Case {
        const char* name;
        std::string args;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {"size", "--scene game --size 10x10", 2, "--size"},
        {"font", "--data " + broken.string() + " --frames 1 --size 64x64", 2, "not a TrueType font"},
        {"nowhere to write", "--frames 1 --size 64x64 --report /proc/no/such/report.json", 1, "report.json"},
    };
    for (const Case& c : cases) {
        const Shot shot = Take(c.name, c.args);
        EXPECT_EQ(shot.status, c.status) << c.name << ": " << shot.errors;
        EXPECT_NE(shot.errors.find(c.says), std::string::npos) << c.name << ": " << shot.errors;
    }
}
