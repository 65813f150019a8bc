// The data loader, with any bytes as one authored file. The input's first line
// names the file it replaces in a scratch copy of the bundled data
// ("levels/level_03.json"; a line that names none picks one by its bytes), the
// rest is that file's new contents. The loader lists what is wrong, each
// problem with its file; it never crashes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "content/GameData.h"
#include "content/GameBehaviours.h"

namespace fs = std::filesystem;

namespace {

struct DataCopy {
    Fuzz::ScratchDir scratch{"data"};
    fs::path dir = scratch.Path() / "data";
    std::vector<std::string> files;     // every JSON file, relative to dir, sorted
    std::vector<std::string> original;  // their bundled contents

    DataCopy() {
        fs::copy(THRONG_DEFAULT_DATA_DIR, dir, fs::copy_options::recursive);
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().extension() == ".json")
                files.push_back(entry.path().lexically_relative(dir).generic_string());
        std::sort(files.begin(), files.end());
        for (const std::string& file : files) original.push_back(Read(file));
    }
    std::string Read(const std::string& file) const {
        std::ifstream in(dir / file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const std::string& file, std::string_view contents) const {
        std::ofstream(dir / file, std::ios::binary | std::ios::trunc).write(contents.data(), contents.size());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const DataCopy data;
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    const std::size_t newline = input.find('\n');
    const std::string_view name = input.substr(0, newline);
    const std::string_view contents =
        newline == std::string_view::npos ? std::string_view{} : input.substr(newline + 1);

    auto named = std::find(data.files.begin(), data.files.end(), name);
    const std::size_t index =
        named != data.files.end()
            ? static_cast<std::size_t>(named - data.files.begin())
            : std::accumulate(name.begin(), name.end(), std::size_t{0}, [](std::size_t sum, char c) {
                  return sum + static_cast<unsigned char>(c);
              }) % data.files.size();
    const std::string& file = data.files[index];

    data.Write(file, contents);
    {
        Platform::BehaviourRegistry registry;
        Ecs::RegisterGameBehaviours(registry);
        Platform::Engine engine;
        Content::GameData loaded;
        Content::DataErrors errors;
        const bool ok = Content::LoadGameData(engine, registry, data.dir, loaded, errors);
        Fuzz::Expect(ok == errors.empty(), "the loader fails exactly when it lists a problem");
        for (const Content::DataError& e : errors) Fuzz::Expect(!e.file.empty(), "every data error names its file");
    }
    data.Write(file, data.original[index]);
    return 0;
}
