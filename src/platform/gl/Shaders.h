// GLSL ES 3.00 sources, so the same program runs on GL ES 3 and WebGL 2.
//
// Use: GlRenderer compiles these once, when it is made; the attribute and
// uniform names are the renderer's contract with them and change with it. Not
// here: anything the game draws that the renderer does not already draw.
#pragma once

#include <string>

namespace Platform::Gl::Shaders {

// `source` with `#define name` after its version line.
inline std::string WithDefine(const char* source, const char* name) {
    std::string s(source);
    const std::size_t line = s.find('\n') + 1;
    return s.insert(line, std::string("#define ") + name + "\n");
}

// Shapes, instanced: the per-instance model matrix, the wearer's colour and a
// flash. Compiled twice: as they are, and with BOTH_WINDINGS defined (see
// WithDefine) for batches of plain and mirrored instances together.
inline constexpr const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aTintGlow;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
layout(location = 9) in float iFlash;
uniform mat4 uViewProjection;
out vec3 vColor;
out vec3 vNormal;
out vec3 vWorld;
out float vGlow;
out float vGrain;
#ifdef BOTH_WINDINGS
flat out int vMirrored;
#endif
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
#ifdef BOTH_WINDINGS
    vMirrored = determinant(mat3(model)) < 0.0 ? 1 : 0;
#endif
    // The inverse transpose keeps normals right under squashing and mirroring.
    vNormal = transpose(inverse(mat3(model))) * aNormal;
    vColor = mix(aColor.rgb, iColor.rgb, aTintGlow.x);
    vGlow = aTintGlow.y;
    // A struck shape lights up towards white, unshaded, for a moment.
    vColor = mix(vColor, vec3(1.0), 0.4 * iFlash);
    vGlow = max(vGlow, 0.45 * iFlash);
    // A clear vertex alpha marks ground that takes a fine grain in the world.
    vGrain = 1.0 - aColor.a;
    vec4 world = model * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    gl_Position = uViewProjection * world;
}
)";

// Lit by the sun and the sky; far away everything fades into the haze of the
// horizon, which the sky behind it starts from, so the land has no edge.
inline constexpr const char* kMeshFragment = R"(#version 300 es
precision highp float;
in vec3 vColor;
in vec3 vNormal;
in vec3 vWorld;
in float vGlow;
in float vGrain;
uniform vec3 uLight;
uniform vec3 uEye;
uniform vec3 uHaze;
uniform vec2 uFog;  // horizontal distances where the haze starts and where it hides all
#ifdef BOTH_WINDINGS
flat in int vMirrored;
#endif
out vec4 fragColor;
float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float Noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1, 0)), f.x), mix(Hash(i + vec2(0, 1)), Hash(i + vec2(1, 1)), f.x), f.y);
}
void main() {
#ifdef BOTH_WINDINGS
    // Drawn without the rasteriser's culling: each instance culls its own back
    // faces, which wind the other way round on a mirrored one.
    if (gl_FrontFacing == (vMirrored == 1)) discard;
#endif
    vec3 n = normalize(vNormal);
    float sun = max(dot(n, uLight), 0.0);
    float sky = 0.5 + 0.5 * n.y;
    vec3 base = vColor;
    if (vGrain > 0.5) {
        // Tufts and pebbles about a hand across, evened out to no change on average.
        float g = 0.5 * Noise(vWorld.xz * 2.3) + 0.3 * Noise(vWorld.xz * 7.1 + 19.0) + 0.2 * Noise(vWorld.xz * 19.0 + 7.0);
        base *= 1.0 + 0.22 * (g - 0.5);
    }
    vec3 lit = base * (0.38 + 0.22 * sky + 0.55 * sun);
    vec3 c = mix(lit, base * 1.15 + 0.06, vGlow);
    float haze = smoothstep(uFog.x, uFog.y, length(vWorld.xz - uEye.xz));
    fragColor = vec4(mix(c, uHaze, haze), 1.0);
}
)";

// The sky behind everything: from the haze at the horizon (and below it,
// where the land has faded into the haze) up to the sky's own colour.
inline constexpr const char* kSkyVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
out vec2 vNdc;
void main() {
    vNdc = aCorner;
    gl_Position = vec4(aCorner, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uEye;
uniform vec3 uHaze;
uniform vec3 uZenith;
out vec4 fragColor;
void main() {
    vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    float up = smoothstep(0.0, 0.5, dir.y);
    fragColor = vec4(mix(uHaze, uZenith, sqrt(up)), 1.0);
}
)";

// Soft round sprites: particles facing the camera, shadows flat on the ground.
inline constexpr const char* kSpriteVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPositionSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vec3 p = iPositionSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * (0.5 * iPositionSize.w);
    vCorner = aCorner;
    vColor = iColor;
    gl_Position = uViewProjection * vec4(p, 1.0);
}
)";

inline constexpr const char* kSpriteFragment = R"(#version 300 es
precision highp float;
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float f = clamp(1.0 - length(vCorner), 0.0, 1.0);
    fragColor = vColor * (f * f * (3.0 - 2.0 * f));
}
)";

// Ribbons with a premultiplied colour per vertex.
inline constexpr const char* kLineVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* kLineFragment = R"(#version 300 es
precision highp float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// The interface: rounded boxes and distance-field glyphs in one instanced draw.
inline constexpr const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iRect;
layout(location = 2) in vec4 iUv;
layout(location = 3) in vec4 iColor;
layout(location = 4) in vec4 iParams;
uniform vec2 uScreen;
out vec2 vLocal;
out vec2 vHalf;
out vec2 vUv;
out vec4 vColor;
out vec4 vParams;
void main() {
    vec2 p = mix(iRect.xy, iRect.zw, aCorner);
    vHalf = 0.5 * (iRect.zw - iRect.xy);
    vLocal = (aCorner - 0.5) * (iRect.zw - iRect.xy);
    // The atlas keeps its top row first: the top of the quad takes the first texel row.
    vUv = vec2(mix(iUv.x, iUv.z, aCorner.x), mix(iUv.w, iUv.y, aCorner.y));
    vColor = iColor;
    vParams = iParams;
    gl_Position = vec4(p / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUiFragment = R"(#version 300 es
precision highp float;
in vec2 vLocal;
in vec2 vHalf;
in vec2 vUv;
in vec4 vColor;
in vec4 vParams;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    if (vParams.x < 0.5) {
        float r = vParams.y;
        vec2 q = abs(vLocal) - abs(vHalf) + vec2(r);
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        float cover = clamp(0.5 - d / max(fwidth(d), 1e-4), 0.0, 1.0);
        fragColor = vec4(vColor.rgb, vColor.a * cover);
    } else {
        float d = texture(uAtlas, vUv).r;
        float w = max(fwidth(d) * 0.75, 1e-3);
        float fill = smoothstep(0.5 - w, 0.5 + w, d);
        float o = vParams.z;
        float rim = o > 0.0 ? smoothstep(0.5 - o - w, 0.5 - o + w, d) : 0.0;
        vec4 c = mix(vec4(vec3(vParams.w), rim), vec4(vColor.rgb, 1.0), fill);
        fragColor = vec4(c.rgb, c.a * vColor.a);
    }
}
)";

}  // namespace Platform::Gl::Shaders
