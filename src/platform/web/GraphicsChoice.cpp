/*
 * Picks drawing quality from the renderer's name, lowering the defaults when DrawsInSoftware
 * recognises it. An empty name matches nothing and keeps full quality.
 */
#include "platform/web/GraphicsChoice.h"

#include <algorithm>
#include <cctype>

namespace Platform {

bool DrawsInSoftware(std::string_view renderer) {
    std::string lower(renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* name : {"swiftshader", "llvmpipe", "softpipe", "software", "basic render driver"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

GraphicsChoice ChooseGraphics(std::string renderer, std::string_view asked) {
    GraphicsChoice choice;
    // Must come before the move below, which takes the string.
    choice.software = DrawsInSoftware(renderer);
    choice.renderer = std::move(renderer);
    // "full" skips the reduction but leaves software true.
    if (choice.software && asked != "full") {
        choice.maxPixelRatio = 1;
        choice.antialias = false;
    }
    return choice;
}

}  // namespace Platform
