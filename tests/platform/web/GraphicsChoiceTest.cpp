#include <gtest/gtest.h>

#include "platform/web/GraphicsChoice.h"

namespace {

// Renderer names as browsers report them (the unmasked name where the page may read it).
struct Case {
    const char* renderer;
    bool software;
};
const Case kRenderers[] = {
    {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", true},
    {"Google SwiftShader", true},
    {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
    {"Mesa softpipe", true},
    {"ANGLE (Microsoft, Microsoft Basic Render Driver Direct3D11 vs_5_0 ps_5_0, D3D11)", true},
    {"Software Rasterizer", true},
    {"Adreno (TM) 640", false},
    {"Mali-G78", false},
    {"Apple GPU", false},
    {"ANGLE (Intel, Mesa Intel(R) UHD Graphics 620 (KBL GT2), OpenGL 4.6)", false},
    {"PowerVR Rogue GE8320", false},
    {"WebKit WebGL", false},  // a browser that will not say: a GPU is the likelier
    {"", false},
};

TEST(GraphicsChoice, DrawsAtThePagesPixelsWithoutMultisamplingOnlyInSoftware) {
    for (const Case& c : kRenderers) {
        SCOPED_TRACE(c.renderer);
        EXPECT_EQ(Platform::DrawsInSoftware(c.renderer), c.software);
        const Platform::GraphicsChoice choice = Platform::ChooseGraphics(c.renderer, "");
        EXPECT_EQ(choice.software, c.software);
        EXPECT_EQ(choice.maxPixelRatio, c.software ? 1.0 : 2.0);
        EXPECT_EQ(choice.antialias, !c.software);
        EXPECT_EQ(choice.renderer, c.renderer);
        // Asked for full quality, every renderer draws as a GPU does, and still says what it is.
        const Platform::GraphicsChoice full = Platform::ChooseGraphics(c.renderer, "full");
        EXPECT_EQ(full.software, c.software);
        EXPECT_EQ(full.maxPixelRatio, 2.0);
        EXPECT_TRUE(full.antialias);
    }
    // Only "full" is a request; anything else is the default choice.
    EXPECT_FALSE(Platform::ChooseGraphics("llvmpipe", "high").antialias);
}

}  // namespace
