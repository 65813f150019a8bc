// Pictures of the menu and of a game, rendered by the real program under a
// virtual display, read back and looked at.
#include <gtest/gtest.h>

#include <algorithm>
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
    if (hi == r)
        out.h = 60 * std::fmod((g - b) / d, 6.0f);
    else if (hi == g)
        out.h = 60 * ((b - r) / d + 2);
    else
        out.h = 60 * ((r - g) / d + 4);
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

// Pixels of this hue in the box [x0, x1) x [y0, y1), in fractions of the picture.
int CountHueIn(const Picture& p, Rgb colour, float x0, float x1, float y0, float y1) {
    const Hsv want = ToHsv(colour);
    int n = 0;
    for (int y = static_cast<int>(y0 * p.height); y < static_cast<int>(y1 * p.height); ++y)
        for (int x = static_cast<int>(x0 * p.width); x < static_cast<int>(x1 * p.width); ++x) {
            const Hsv got = ToHsv(p.At(x, y));
            n += got.s > 0.45f && got.v > 0.25f && HueDistance(got.h, want.h) < 10;
        }
    return n;
}

// The share of pixels, 0 to 1, that differ clearly between two pictures of one size.
double Changed(const Picture& a, const Picture& b) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 1;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const Rgb &p = a.pixels[i], &q = b.pixels[i];
        n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 48;
    }
    return static_cast<double>(n) / static_cast<double>(a.pixels.size());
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

// Contrast as readable text is reckoned: WCAG relative luminance of sRGB.
float Luminance(Rgb c) {
    auto linear = [](int v8) {
        const float v = v8 / 255.0f;
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

float Contrast(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

// A rectangle of the picture, in pixels from its top-left corner.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Where a rectangle of the 1080 x 1920 interface layout lands on a picture: the
// layout fits the picture whole and an object anchored to a corner keeps its
// distance from that corner (`anchor` 0 or 1 per axis, 0.5 centred).
Box LayoutBox(const Picture& p, float anchorX, float anchorY, float cx, float cy, float w, float h) {
    const float unit = std::min(p.width / 1080.0f, p.height / 1920.0f);
    const float spareX = p.width / unit - 1080, spareY = p.height / unit - 1920;
    const float x = (cx + spareX * anchorX) * unit, y = p.height - (cy + spareY * anchorY) * unit;
    return {static_cast<int>(x - w * unit / 2), static_cast<int>(y - h * unit / 2), static_cast<int>(x + w * unit / 2),
            static_cast<int>(y + h * unit / 2)};
}

// The middle value of the luminance over a box.
float MedianLuminance(const Picture& p, Box b) {
    std::vector<float> l;
    for (int y = std::max(0, b.y0); y < std::min(p.height, b.y1); ++y)
        for (int x = std::max(0, b.x0); x < std::min(p.width, b.x1); ++x) l.push_back(Luminance(p.At(x, y)));
    if (l.empty()) return 0;
    std::nth_element(l.begin(), l.begin() + static_cast<std::ptrdiff_t>(l.size() / 2), l.end());
    return l[l.size() / 2];
}

// The strongest contrast between two pixels of a box: text and its rim.
float InkContrast(const Picture& p, Box b) {
    float lo = 1, hi = 0;
    for (int y = std::max(0, b.y0); y < std::min(p.height, b.y1); ++y)
        for (int x = std::max(0, b.x0); x < std::min(p.width, b.x1); ++x) {
            const float l = Luminance(p.At(x, y));
            lo = std::min(lo, l), hi = std::max(hi, l);
        }
    return hi >= lo ? Contrast(lo, hi) : 1;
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
        {"no such screen", "--scene lobby --size 64x64", 2, "lobby"},
        {"negative time", "--scene game --at -1 --size 64x64", 2, "--at -1"},
        {"time and frames", "--scene game --at 5 --frames 3 --size 64x64", 2, "excludes"},
        {"an event on the menu", "--at fight --size 64x64", 2, "--scene game"},
        // Level 1 at seed 3 is won at about 50 s: no loss to show.
        {"an event that never comes", "--scene game --level 0 --seed 3 --autoplay --at lose --size 64x64", 1, "won at"},
    };
    for (const Case& c : cases) {
        const Shot shot = Take(c.name, c.args);
        EXPECT_EQ(shot.status, c.status) << c.name << ": " << shot.errors;
        EXPECT_NE(shot.errors.find(c.says), std::string::npos) << c.name << ": " << shot.errors;
    }
}

TEST_F(ScreenshotTest, AutoplayPlaysThePicturedMatchAsAHeadlessRunDoes) {
    // 540x960 has the interface's own shape, so the whole state can be compared.
    const std::string match = "--scene game --level 0 --seed 3 --at 20 --size 540x960";
    const Shot played = Take("autoplay", match + " --autoplay");
    const Shot idle = Take("idle", match);
    ASSERT_EQ(played.status, 0) << played.errors;
    ASSERT_EQ(idle.status, 0) << idle.errors;
    EXPECT_GT(Changed(played.picture, idle.picture), 0.05)
        << "the bot's match should look unlike a crowd left standing";
    EXPECT_NEAR(played.report["gameSeconds"].get<double>(), 20, 1.0 / 60);

    const std::string cmd = std::string(THRONG_BINARY) + " --headless --autoplay --level 0 --seed 3 --frames " +
                            std::to_string(played.report["frames"].get<int>()) + " --settings '" +
                            (dir / "settings.json").string() + "' 2>/dev/null";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    ASSERT_EQ(pclose(pipe), 0) << cmd;
    const auto headless = nlohmann::json::parse(out);
    EXPECT_EQ(played.report["stateHash"], headless["stateHash"]);
    EXPECT_EQ(played.report["crowds"], headless["crowds"]);
}

TEST_F(ScreenshotTest, TheShopAndTheSettingsAreScreensOfTheirOwn) {
    const Shot menu = Take("menu", "--scene menu --at 1 --size 390x844");
    const Shot shop = Take("shop", "--scene shop --at 1 --size 390x844");
    const Shot settings = Take("settings", "--scene settings --at 1 --size 390x844");
    for (const Shot* s : {&menu, &shop, &settings}) ASSERT_EQ(s->status, 0) << s->errors;
    auto shows = [](const Shot& s, const char* control) {
        const auto& c = s.report["controls"];
        return std::find(c.begin(), c.end(), control) != c.end();
    };
    EXPECT_TRUE(shows(menu, "OpenShop") && shows(menu, "OpenSettings")) << menu.report["controls"];
    EXPECT_TRUE(shows(shop, "SelectUnit") && !shows(shop, "StartLevel")) << shop.report["controls"];
    EXPECT_TRUE(shows(settings, "ChangeVibration") && !shows(settings, "StartLevel")) << settings.report["controls"];
    EXPECT_EQ(shop.report["scene"], "shop");
    // Each screen draws its own controls over the same background.
    EXPECT_GT(Changed(menu.picture, shop.picture), 0.02);
    EXPECT_GT(Changed(menu.picture, settings.picture), 0.02);
    EXPECT_GT(Changed(shop.picture, settings.picture), 0.02);
}

TEST_F(ScreenshotTest, ThePlayersCrowdIsInViewNearTheCentreOfAFight) {
    const Rgb player = CrowdColours().at(0);
    for (const char* size : {"390x844", "1280x720"}) {
        const Shot shot = Take(std::string("fight-") + size,
                               std::string("--scene game --level 0 --seed 3 --autoplay --at fight --size ") + size);
        ASSERT_EQ(shot.status, 0) << size << ": " << shot.errors;
        EXPECT_EQ(shot.report["result"], "running");
        // The camera follows the player's crowd: its soldiers fill the middle of the picture, far more than its label would.
        const int centre = CountHueIn(shot.picture, player, 0.3f, 0.7f, 0.3f, 0.7f);
        std::cout << size << ": pixels in the player's colour near the centre " << centre << "\n";
        EXPECT_GT(centre, 300) << size;
    }
}

TEST_F(ScreenshotTest, TheLeaderboardStandsOnItsOwnPanelInTheCornerAndEveryRowReads) {
    // Level 2 at seed 2 after fifteen seconds: five crowds on the board, among them dark ones.
    struct Case {
        const char* size;
    };
    for (const Case& c : {Case{"390x844"}, Case{"1280x720"}}) {
        const Shot shot = Take(std::string("board") + c.size,
                               std::string("--scene game --level 1 --seed 2 --frames 900 --size ") + c.size);
        ASSERT_EQ(shot.status, 0) << shot.errors;
        const Picture& p = shot.picture;
        // The board's backing: 420 x 400 of the layout, its centre 300 from the
        // left and 390 below the top, anchored to the top-left corner.
        const Box panel = LayoutBox(p, 0, 1, 300, 1530, 420, 400);
        const Box inner{panel.x0 + 4, panel.y0 + 4, panel.x1 - 4, panel.y1 - 4};
        EXPECT_GE(panel.x0, 0) << c.size;
        EXPECT_LT(panel.x1, p.width / 2) << c.size << ": in the left half";
        EXPECT_LT(panel.y1, p.height / 3) << c.size << ": at the top";
        // Beside it, the arena.
        const Box right{panel.x1 + 6, panel.y0, panel.x1 + 6 + (panel.x1 - panel.x0) / 3, panel.y1};
        const float board = MedianLuminance(p, inner), scene = MedianLuminance(p, right);
        std::cout << p.width << "x" << p.height << ": board luminance " << board << ", the scene beside it " << scene
                  << "\n";
        EXPECT_GE(Contrast(board, scene), 3.0f) << c.size << ": the panel stands out from the arena";
        // Rows 0 to 4 at (300, -120 - 70 m) under the board at 1790 from the bottom.
        for (int m = 0; m < 5; ++m) {
            const Box row = LayoutBox(p, 0, 1, 300, 1790 - 120 - 70 * m, 400, 66);
            EXPECT_GE(InkContrast(p, row), 4.5f) << c.size << ": row " << m << " has text that reads on its rim";
            // How tall the row's capitals and digits stand out from the board (a
            // white rim round dark letters counts with them; a black one does not).
            int top = p.height, bottom = -1;
            for (int y = row.y0; y < row.y1; ++y)
                for (int x = row.x0; x < row.x1; ++x)
                    if (Contrast(Luminance(p.At(x, y)), board) >= 1.6f)
                        top = std::min(top, y), bottom = std::max(bottom, y);
            std::cout << "  row " << m << ": " << bottom - top + 1 << " pixels tall\n";
            EXPECT_GE(bottom - top + 1, 12) << c.size << ": row " << m << " is text 12 pixels tall";
        }
    }
}

TEST_F(ScreenshotTest, AResultScreenIsAPanelWithATitleThatReadsOverTheFight) {
    // The screens shown over a fight in progress, which is busier behind them than an end of level.
    const fs::path data = dir / "data";
    fs::copy(THRONG_DEFAULT_DATA_DIR, data, fs::copy_options::recursive);
    std::string scene;
    {
        std::ifstream in(data / "scenes" / "game.json");
        scene.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        const char* screen;
        const char* size;
    };
    const Case cases[] = {{"Win", "390x844"}, {"Lose", "390x844"}, {"Lose", "1280x720"}};
    for (const Case& c : cases) {
        std::string shown = scene;
        const std::string inactive = std::string("\"name\": \"") + c.screen + "\",\n          \"active\": false";
        const std::size_t at = shown.find(inactive);
        ASSERT_NE(at, std::string::npos) << c.screen;
        shown.replace(at, inactive.size(), std::string("\"name\": \"") + c.screen + "\",\n          \"active\": true");
        std::ofstream(data / "scenes" / "game.json", std::ios::trunc) << shown;
        const Shot shot =
            Take(std::string("result") + c.screen + c.size,
                 "--data " + data.string() + " --scene game --level 1 --seed 2 --frames 900 --size " + c.size);
        ASSERT_EQ(shot.status, 0) << shot.errors;
        const Picture& p = shot.picture;
        const std::string row = std::string(c.screen) + " at " + c.size;
        // The card: 840 x 980 of the layout, centred 70 above the middle.
        const Box card = LayoutBox(p, 0.5f, 0.5f, 540, 1030, 840, 980);
        const Box title = LayoutBox(p, 0.5f, 0.5f, 540, 1400, 600, 120);
        const Box gap = LayoutBox(p, 0.5f, 0.5f, 540, 860, 700, 60);  // between the coins and the button
        const float cardLuminance = MedianLuminance(p, gap);
        const Box outside{0, card.y0, std::max(1, card.x0 - 2), card.y1};
        std::cout << row << " (" << p.width << "x" << p.height << "): card " << cardLuminance << ", dimmed scene "
                  << MedianLuminance(p, outside) << "\n";
        EXPECT_LT(cardLuminance, 0.03f) << row << ": a dark card";
        // The title's letters against the card.
        float brightest = 0;
        int red = 0, lit = 0;
        for (int y = title.y0; y < title.y1; ++y)
            for (int x = title.x0; x < title.x1; ++x) {
                const Rgb px = p.At(x, y);
                brightest = std::max(brightest, Luminance(px));
                if (Luminance(px) > 0.3f) {
                    ++lit;
                    const Hsv h = ToHsv(px);
                    red += h.s > 0.5f && HueDistance(h.h, 0) < 20;
                }
            }
        EXPECT_GE(Contrast(brightest, cardLuminance), 7.0f) << row;
        EXPECT_GT(lit, 200) << row << ": a title is there";
        EXPECT_LT(red, lit / 20) << row << ": the title is not red";
        // The button's caption below.
        EXPECT_GE(InkContrast(p, LayoutBox(p, 0.5f, 0.5f, 540, 710, 400, 70)), 4.5f) << row;
    }
}

TEST_F(ScreenshotTest, FromTheHighestFarthestCameraTheTopOfTheScreenShowsLandNotPlainSky) {
    // The camera rig raised and pulled back as far as a big crowd takes it, with a long lens.
    const fs::path data = dir / "far";
    fs::copy(THRONG_DEFAULT_DATA_DIR, data, fs::copy_options::recursive);
    const fs::path scenePath = data / "scenes" / "game.json";
    auto scene = nlohmann::json::parse(std::ifstream(scenePath));
    bool placed = false;
    for (auto& o : scene["objects"])
        if (o["name"] == "CameraParent")
            for (auto& c : o["children"])
                if (c.contains("camera")) {
                    c["position"] = {0, 15, -20};
                    c["rotation"] = {37, 0, 0};
                    c["camera"]["fieldOfView"] = 40;
                    placed = true;
                }
    ASSERT_TRUE(placed) << "no camera under CameraParent in game.json";
    std::ofstream(scenePath, std::ios::trunc) << scene.dump(2);

    const Rgb sky{143, 194, 235};  // the sky overhead
    for (const char* level : {"0", "8"}) {
        const Shot shot = Take(std::string("far") + level, "--data '" + data.string() + "' --scene game --level " +
                                                               level + " --frames 30 --size 390x844");
        ASSERT_EQ(shot.status, 0) << shot.errors;
        const Picture& p = shot.picture;
        int skyPixels = 0;
        for (int y = 0; y < p.height / 8; ++y)
            for (int x = 0; x < p.width; ++x) {
                const Rgb& c = p.At(x, y);
                skyPixels += std::abs(c.r - sky.r) + std::abs(c.g - sky.g) + std::abs(c.b - sky.b) < 40;
            }
        EXPECT_EQ(skyPixels, 0) << "level " << level << ": plain sky above the land at the top of the screen";
    }
}
