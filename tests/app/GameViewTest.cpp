/*
 * Puts a regular file, a FIFO and a link in turn where the font belongs, and checks that
 * App::CheckFont accepts the first and gives its reason for refusing the others.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "app/GameView.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

// The font is read like every data file: a regular file inside the data directory.
TEST(CheckFont, RefusesAFontThatIsNotAFileOfTheDataDirectory) {
    TestSupport::TempDir temp("font");
    const fs::path dir = temp / "data";
    const fs::path font = dir / App::kFontFile;
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string message;  // "" = accepted
    };
    // Opening a FIFO that has no writer blocks, and /dev/zero never ends, so a check that read
    // before looking would hang here.
    const Case cases[] = {
        {"the bundled font", [&] { fs::copy_file(fs::path(THRONG_DEFAULT_DATA_DIR) / App::kFontFile, font); }, ""},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(font.c_str(), 0600), 0); }, "is not a regular file"},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", font); }, "leads outside the data directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away what the previous case left at the font's path.
        fs::remove_all(dir);
        fs::create_directories(font.parent_path());
        c.make();
        std::ostringstream err;
        const bool ok = App::CheckFont(dir.string(), err);
        EXPECT_EQ(ok, c.message.empty()) << err.str();
        if (!c.message.empty()) {
            EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        }
    }
}
