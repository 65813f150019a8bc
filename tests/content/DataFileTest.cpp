/*
 * Checks the two steps that bring a data file into the game: reading its text from the data
 * directory and parsing that text as JSON. ParseDataJson adds to a list of errors, each with a
 * file, a JSON pointer and a reason, while ReadDataFile gives back no text and sets a single
 * reason. Pointers are compared exactly and reasons by a fragment, so wording around the fragment
 * may change. Several cases sit on either side of a limit, to fix where it falls.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "content/DataFile.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Lists inside lists: a depth of 3 gives [[[]]], which is valid JSON with nothing in the innermost
// list.
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Builds long pointers as well as long documents: "/0" three times is "/0/0/0", the first element
// of the first element and so on.
std::string Repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

// One error to a line for failure messages; an empty list gives an empty text.
std::string All(const Content::DataErrors& errors) {
    std::string all;
    for (const auto& e : errors) all += "\n  " + e.ToString();
    return all;
}

}  // namespace

TEST(ParseDataJson, RefusesWhatTheGameCannotUseAtItsPointer) {
    struct Case {
        const char* name;
        std::string text;
        std::string pointer;  // of the one error
        std::string reason;   // contains
    };
    // In a pointer, ~1 stands for a slash and ~0 for a tilde, so the key x/y~ is reported as
    // /x~1y~0. An empty pointer means the whole document. For the depth cases, the outer object is
    // level 1 and the list at /v level 2, so the first level past 100 is /v followed by 99 times
    // /0. With nested objects the root is level 1 as well, which puts level 101 at 100 times /o.
    const Case cases[] = {
        {"a key twice", R"({"a": 1, "b": {"c": 2, "c": 3}})", "/b/c", "is given twice in this object"},
        {"a key twice in an object of a list", R"({"l": [{}, {"k": 1, "k": 2}]})", "/l/1/k", "is given twice"},
        {"a repeated key that needs escaping", R"({"x/y~": 1, "x/y~": 2})", "/x~1y~0", "is given twice"},
        {"a number beyond double range", R"({"a": [1, 1e309]})", "/a/1",
         "the number 1e309 is beyond the range of a double"},
        {"a negative one", R"({"a": -1e400})", "/a", "beyond the range of a double"},
        {"an integer with too many digits", "{\"a\": 1" + std::string(400, '0') + "}", "/a", "beyond the range"},
        {"nesting one past the limit", "{\"v\": " + Nested(Content::kMaxJsonDepth) + "}",
         "/v" + Repeat("/0", Content::kMaxJsonDepth - 1), "nest deeper than 100 levels"},
        {"nesting 100,000 deep", "{\"v\": " + Nested(100000) + "}", "/v" + Repeat("/0", Content::kMaxJsonDepth - 1),
         "nest deeper than"},
        {"objects nested deep", Repeat("{\"o\":", 200000) + "1" + std::string(200000, '}'),
         Repeat("/o", Content::kMaxJsonDepth), "nest deeper than"},
        {"cut short", R"({"bounds": 5,)", "", "not valid JSON"},
        {"text after the document", R"({} {})", "", "not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Content::DataErrors errors;
        Content::ParseDataJson(c.text, "f.json", errors);
        // Exactly one error, even for text nested 100,000 deep: going over the limit must not be
        // reported again at each further level. It also guards the access to errors[0].
        ASSERT_EQ(errors.size(), 1u) << All(errors);
        EXPECT_EQ(errors[0].file, "f.json");
        EXPECT_EQ(errors[0].pointer, c.pointer);
        EXPECT_NE(errors[0].reason.find(c.reason), std::string::npos) << errors[0].reason;
    }
}

TEST(ParseDataJson, ListsEveryRepeatedKeyAndKeepsTheRestOfTheDocument) {
    Content::DataErrors errors;
    // Unlike broken syntax, a repeated key does not cost the document: both repeats are listed, in
    // the order of the text, and the value is still returned.
    auto doc = Content::ParseDataJson(R"({"a": 1, "a": 2, "b": [{"c": 1, "c": 1}], "d": true})", "f.json", errors);
    ASSERT_EQ(errors.size(), 2u) << All(errors);
    EXPECT_EQ(errors[0].pointer, "/a");
    EXPECT_EQ(errors[1].pointer, "/b/0/c");
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)["d"], true);

    // At the limit, and as deep as the shipped data, all is well.
    errors.clear();
    // The outer object takes one level, so one list fewer than the limit makes exactly 100 levels,
    // the deepest that is accepted.
    auto deep = Content::ParseDataJson("{\"v\": " + Nested(Content::kMaxJsonDepth - 1) + "}", "f.json", errors);
    EXPECT_TRUE(deep);
    EXPECT_TRUE(errors.empty()) << All(errors);
}

TEST(ReadDataFile, ReadsOnlyRegularFilesInsideTheDataDirectoryUnderTheLimit) {
    TestSupport::TempDir temp("datafile");
    const fs::path dir = temp / "data";
    // Creates missing parent folders first, which the case with sub/real needs.
    auto write = [](const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    };
    struct Case {
        const char* name;
        // Run inside the loop, not when the table is built, because the directory is emptied
        // before each case.
        std::function<void()> make;  // makes dir/x
        std::string reason;          // contains; "" = read
    };
    // With the limit of 64 used below, 64 bytes are read and 65 are refused. The FIFO has no
    // writer, and an ordinary blocking open for reading would wait for one, so the reader has to
    // refuse it without hanging.
    const Case cases[] = {
        {"a small file", [&] { write(dir / "x", "{}"); }, ""},
        {"a file at the limit", [&] { write(dir / "x", std::string(64, ' ')); }, ""},
        {"a link that stays inside",
         [&] {
             write(dir / "sub/real", "{}");
             fs::create_symlink("sub/real", dir / "x");
         },
         ""},
        {"a link leading outside",
         [&] {
             write(temp / "outside", "{}");
             fs::create_symlink(temp / "outside", dir / "x");
         },
         "leads outside the data directory"},
        {"a link to a device", [&] { fs::create_symlink("/dev/zero", dir / "x"); }, "leads outside the data directory"},
        {"a FIFO, with no writer", [&] { ASSERT_EQ(::mkfifo((dir / "x").c_str(), 0600), 0); }, "is not a regular file"},
        {"a folder", [&] { fs::create_directories(dir / "x"); }, "is a folder"},
        {"a file over the limit", [&] { write(dir / "x", std::string(65, ' ')); }, "is larger than the limit"},
        {"nothing there", [] {}, "cannot read: No such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a tree deletes a link itself and not what it points to, so /dev/zero is left
        // alone. The file outside the directory needs its own removal for the same reason.
        fs::remove_all(dir);
        fs::remove_all(temp / "outside");
        fs::create_directories(dir);
        c.make();
        std::string reason;
        auto text = Content::ReadDataFile(dir, "x", 64, reason);
        if (c.reason.empty()) {
            EXPECT_TRUE(text) << reason;
        } else {
            EXPECT_FALSE(text);
            EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        }
    }
    // A path that climbs out is refused however it is spelled.
    write(temp / "outside", "{}");
    std::string reason;
    // The file exists and is small enough, so its place outside the directory is the only ground
    // for refusing it.
    EXPECT_FALSE(Content::ReadDataFile(dir, "../outside", 64, reason));
    EXPECT_NE(reason.find("leads outside"), std::string::npos) << reason;
}
