#pragma once

#include <string>
#include <string_view>

namespace Platform {

// How the page draws. Where a GPU draws the page's WebGL, the game draws at
// up to twice the page's pixels with multisampled edges. Where the browser
// draws it in software (no GPU, or one it refuses), every pixel and every
// sample is the CPU's work, shared with the game: there the game draws at the
// page's own pixels without multisampling, about a fifth of the work, which
// keeps its frames and its start-up from holding the page.
struct GraphicsChoice {
    bool software = false;     // the browser draws WebGL without a GPU
    double maxPixelRatio = 2;  // drawing-buffer pixels per page pixel, at most
    bool antialias = true;     // multisampled edges
    std::string renderer;      // as the browser names what draws, "" where it will not say
};

// Whether a renderer the browser names draws in software: SwiftShader, Mesa's
// llvmpipe and softpipe, Windows' Basic Render Driver and the like.
bool DrawsInSoftware(std::string_view renderer);

// `asked` is the page address's ?quality=: "full" keeps full quality on any
// renderer (to see or measure the GPU's picture where there is none).
GraphicsChoice ChooseGraphics(std::string renderer, std::string_view asked);

}  // namespace Platform
