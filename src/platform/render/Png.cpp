/*
 * Encodes RGBA pixels as PNG in memory and only then writes the file, so a failed encoding throws
 * before the write starts.
 */
#include "platform/render/Png.h"

#include <stdexcept>
#include <string>

#include "platform/Files.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace Platform::Render {

namespace {

void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

void WritePng(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    // Widening before multiplying keeps the product out of int range limits; a 2 by 2 picture
    // needs 16 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4)
        throw std::runtime_error(path.string() + ": no picture to write");
    std::string bytes;
    // The last argument is the row stride in bytes, with no padding.
    if (!stbi_write_png_to_func(Append, &bytes, width, height, 4, rgba.data(), width * 4))
        throw std::runtime_error(path.string() + ": cannot encode the picture as PNG");
    Files::WriteAtomic(path, bytes);
}

}  // namespace Platform::Render
