// Pictures as PNG files.
//
// Use: draw into an OffscreenTarget, read its pixels back (gl/GlRenderer.h:
// ReadPixels gives them top row first, as WritePng wants) and hand them to
// WritePng with their size. Not here: taking the picture or any other format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace Platform::Render {

// RGBA pixels, top row first. Written atomically; throws std::runtime_error
// naming the file and the reason when it cannot be.
void WritePng(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace Platform::Render
