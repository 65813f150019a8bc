// Pictures as PNG files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace Platform::Render {

// RGBA pixels, top row first. Written atomically; throws std::runtime_error
// naming the file and the reason when it cannot be.
void WritePng(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace Platform::Render
