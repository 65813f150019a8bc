/*
 * Compiles the shader programs, fills the GPU buffers and turns a DrawList into an ordered run of
 * GL calls. The constructor hands the programs to the driver and leaves them pending;
 * CheckPrograms settles them and looks up their uniforms, and Draw calls it first, so nothing is
 * drawn with a program still pending. Draw then goes from back to front: sky, solid batches,
 * shadows, ribbons, particles, interface, with later passes relying on the depth the solid shapes
 * wrote. Shapes and the font atlas are uploaded again when their generation or version number has
 * moved. OffscreenTarget works beside this: Bind it, Draw, then ReadPixels.
 */
#include "platform/gl/GlRenderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

#include <glm/gtc/type_ptr.hpp>

#include "platform/gl/Shaders.h"

namespace Platform::Gl {

using Render::DrawList;
using Render::LineVertex;
using Render::MeshInstance;
using Render::ShapeLibrary;
using Render::Sprite;
using Render::UiQuad;
using Render::Vertex;

namespace {

// Towards the sun: high, from the left and from the camera's side.
const Vec3 kLight = glm::normalize(Vec3(-0.45f, 0.85f, -0.4f));
// Horizontal distances from the camera (world units) where the land starts to
// fade into the horizon's haze and where nothing of it is left: past the arena
// and the hills round it, well inside the far plane.
constexpr float kHazeStart = 30, kHazeEnd = 160;

// A program given to the driver with its two shaders, not yet asked about:
// each question waits for the compiler, so they are asked together, later.
struct PendingProgram {
    GLuint program = 0, vertex = 0, fragment = 0;
    // Kept as a pointer, not a copy, so it must outlive the check; the callers here pass string
    // literals.
    const char* name = "";
};

// Returns without asking whether the compile worked; Check finds that out through the program's
// link status.
GLuint Shader(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    // The null length means the source ends at its terminating zero. GL copies the text during
    // this call, so the caller's string may go away afterwards.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Links straight after asking for the compiles, without looking at their results. A shader that
// failed makes the link fail too, so one question about the program later covers all three steps.
PendingProgram Build(const char* vertex, const char* fragment, const char* name) {
    PendingProgram p{.program = glCreateProgram(),
                     .vertex = Shader(GL_VERTEX_SHADER, vertex),
                     .fragment = Shader(GL_FRAGMENT_SHADER, fragment),
                     .name = name};
    glAttachShader(p.program, p.vertex);
    glAttachShader(p.program, p.fragment);
    glLinkProgram(p.program);
    return p;
}

// A shader still attached to a program is only marked here and goes when the program does, so a
// linked program keeps working. The names are set to zero, which glDeleteShader ignores, so a
// second call on the same program does nothing.
void Forget(PendingProgram& p) {
    glDeleteShader(p.vertex);
    glDeleteShader(p.fragment);
    p.vertex = p.fragment = 0;
}

// Throws with the compiler's or the linker's log when the program failed.
// A program links only if both its shaders compiled, so the shaders are asked
// about only when it did not: each question waits for the driver's answer,
// a round trip to the GPU's process on a page.
void Check(PendingProgram& p) {
    // A longer log is cut to 2047 characters and its terminating zero.
    char log[2048] = {};
    GLint ok = 0;
    glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
    // On success the shaders are dropped here. On failure they are left to CheckPrograms, which
    // forgets those of every pending program.
    if (ok) return Forget(p);
    for (const GLuint shader : {p.vertex, p.fragment}) {
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            glGetShaderInfoLog(shader, sizeof log, nullptr, log);
            throw std::runtime_error(std::string("renderer: the ") + p.name + " shader does not compile: " + log);
        }
    }
    // Reached when both shaders compiled but do not fit together, for example when an input of the
    // fragment shader has no matching output in the vertex shader.
    glGetProgramInfoLog(p.program, sizeof log, nullptr, log);
    throw std::runtime_error(std::string("renderer: the ") + p.name + " shaders do not link: " + log);
}

// Fills a stream buffer for this frame, growing it when needed.
void Stream(GLenum target, GLuint buffer, const void* data, std::size_t bytes) {
    // The buffer stays bound afterwards, and the Attribute calls that follow a Stream to
    // GL_ARRAY_BUFFER depend on that. glBufferData replaces the whole storage, so the driver need
    // not wait for a draw that still reads the old contents.
    glBindBuffer(target, buffer);
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STREAM_DRAW);
}

// Describes one shader input. The vertex array bound now stores the setting, and the buffer bound
// to GL_ARRAY_BUFFER now becomes its source, so both must be bound before the call. A divisor of 0
// moves to the next element at each vertex, 1 at each instance.
void Attribute(GLuint location, GLint size, GLenum type, GLboolean normalized, GLsizei stride, std::size_t offset,
               GLuint divisor) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, type, normalized, stride, reinterpret_cast<const void*>(offset));
    glVertexAttribDivisor(location, divisor);
}

// The mesh program's uniforms, in each of its two builds.
struct MeshUniforms {
    // GL silently ignores a value set at location -1, so a uniform that a build does not have
    // needs no special case when drawing.
    GLint viewProjection = -1, light = -1, eye = -1, haze = -1, fog = -1;

    explicit MeshUniforms(GLuint program = 0) {
        // Program 0 is the default state inside Programs, before anything is linked: no GL
        // question is asked and the locations stay at -1.
        if (!program) return;
        viewProjection = glGetUniformLocation(program, "uViewProjection");
        light = glGetUniformLocation(program, "uLight");
        eye = glGetUniformLocation(program, "uEye");
        haze = glGetUniformLocation(program, "uHaze");
        fog = glGetUniformLocation(program, "uFog");
    }
};

}  // namespace

// The GL names and uniform locations behind GlRenderer, kept out of the header. It frees nothing
// itself: GlRenderer's destructor deletes the objects, so a new buffer, program or vertex array
// has to be added there as well.
struct GlRenderer::Programs {
    GLuint mesh = 0, meshBoth = 0, sprite = 0, line = 0, ui = 0, sky = 0;
    MeshUniforms meshUniforms, meshBothUniforms;  // meshBoth: for batches of both windings
    GLint skyInverseViewProjection = -1, skyEye = -1, skyHaze = -1, skyZenith = -1;
    GLint spriteViewProjection = -1, spriteRight = -1, spriteUp = -1;
    GLint lineViewProjection = -1;
    GLint uiScreen = -1, uiAtlas = -1;
    GLuint meshVao = 0, spriteVao = 0, lineVao = 0, uiVao = 0, skyVao = 0;
    GLuint shapeVertices = 0, shapeIndices = 0, instances = 0;
    GLuint spriteCorners = 0, sprites = 0, lines = 0, uiCorners = 0, uiQuads = 0, skyCorners = 0;
    GLuint atlas = 0;
    std::vector<PendingProgram> pending;  // until CheckPrograms
};

// Makes every GL object up front, while the driver may still be compiling. None of the uploads
// below needs a finished program; uniform locations do, so they wait for CheckPrograms.
GlRenderer::GlRenderer(Render::Font* font, bool checkLater) : font_(font), p_(std::make_unique<Programs>()) {
    Programs& p = *p_;
    const std::string meshBothVertex = Shaders::WithDefine(Shaders::kMeshVertex, "BOTH_WINDINGS");
    const std::string meshBothFragment = Shaders::WithDefine(Shaders::kMeshFragment, "BOTH_WINDINGS");
    p.pending = {Build(Shaders::kMeshVertex, Shaders::kMeshFragment, "mesh"),
                 Build(meshBothVertex.c_str(), meshBothFragment.c_str(), "mesh of both windings"),
                 Build(Shaders::kSpriteVertex, Shaders::kSpriteFragment, "sprite"),
                 Build(Shaders::kLineVertex, Shaders::kLineFragment, "line"),
                 Build(Shaders::kUiVertex, Shaders::kUiFragment, "interface"),
                 Build(Shaders::kSkyVertex, Shaders::kSkyFragment, "sky")};
    // The indices follow the order of the list above. A program inserted in the middle of it
    // shifts the ones after it, and these assignments must change too.
    p.mesh = p.pending[0].program, p.meshBoth = p.pending[1].program, p.sprite = p.pending[2].program;
    p.line = p.pending[3].program, p.ui = p.pending[4].program, p.sky = p.pending[5].program;

    GLuint buffers[9];
    glGenBuffers(9, buffers);
    p.shapeVertices = buffers[0], p.shapeIndices = buffers[1], p.instances = buffers[2];
    p.spriteCorners = buffers[3], p.sprites = buffers[4], p.lines = buffers[5];
    p.uiCorners = buffers[6], p.uiQuads = buffers[7], p.skyCorners = buffers[8];
    GLuint vaos[5];
    glGenVertexArrays(5, vaos);
    p.meshVao = vaos[0], p.spriteVao = vaos[1], p.lineVao = vaos[2], p.uiVao = vaos[3], p.skyVao = vaos[4];

    // Needs the mesh vertex array and the shape buffers named just above, and leaves no vertex
    // array bound.
    UploadShapes();

    // Sprites: a quad of corners -1..1; the interface: 0..1.
    const float spriteCorners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    // Here a corner is a mixing factor between a quad's two opposite points, so 0 gives the first,
    // 1 the second and the interpolation needs no scaling.
    const float uiCorners[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    // The sky: one triangle over the whole screen, in clip space.
    const float skyCorners[] = {-1, -1, 3, -1, -1, 3};
    glBindVertexArray(p.spriteVao);
    glBindBuffer(GL_ARRAY_BUFFER, p.spriteCorners);
    glBufferData(GL_ARRAY_BUFFER, sizeof spriteCorners, spriteCorners, GL_STATIC_DRAW);
    // The stride of 8 bytes is two floats. Only the corners are set up here; the per-instance
    // inputs of sprites and interface quads are set in Draw, after their data is streamed.
    Attribute(0, 2, GL_FLOAT, GL_FALSE, 8, 0, 0);
    glBindVertexArray(p.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, p.uiCorners);
    glBufferData(GL_ARRAY_BUFFER, sizeof uiCorners, uiCorners, GL_STATIC_DRAW);
    Attribute(0, 2, GL_FLOAT, GL_FALSE, 8, 0, 0);
    glBindVertexArray(p.skyVao);
    glBindBuffer(GL_ARRAY_BUFFER, p.skyCorners);
    glBufferData(GL_ARRAY_BUFFER, sizeof skyCorners, skyCorners, GL_STATIC_DRAW);
    Attribute(0, 2, GL_FLOAT, GL_FALSE, 8, 0, 0);
    glBindVertexArray(0);

    glGenTextures(1, &p.atlas);
    glBindTexture(GL_TEXTURE_2D, p.atlas);
    // The default minifying filter expects mipmaps, which this texture does not have; without this
    // line it would count as incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const std::uint8_t blank = 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A single zero texel makes the texture complete before the first UploadAtlas. Zero lies below
    // the glyph shader's threshold of 0.5, so it gives no fill.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &blank);
    if (checkLater)
        glFlush();  // to the driver now, to compile while the caller works, not at the first question
    else
        CheckPrograms();
}

void GlRenderer::CheckPrograms() {
    Programs& p = *p_;
    // An empty list means the work is done, which lets Draw call this at every frame for the price
    // of one test.
    if (p.pending.empty()) return;
    try {
        for (PendingProgram& program : p.pending) Check(program);
    } catch (...) {
        // Check has already forgotten the programs that passed before the failing one; forgetting
        // them again is harmless because their shader names are zero.
        for (PendingProgram& program : p.pending) Forget(program);
        p.pending.clear();
        // The cleared list would make the next call return as if all were well. This flag is what
        // makes Draw refuse from now on.
        failed_ = true;
        throw;
    }
    p.pending.clear();
    // Uniform locations exist only once a program has linked, so they are read after every check
    // has passed.
    p.meshUniforms = MeshUniforms(p.mesh);
    p.meshBothUniforms = MeshUniforms(p.meshBoth);
    p.skyInverseViewProjection = glGetUniformLocation(p.sky, "uInverseViewProjection");
    p.skyEye = glGetUniformLocation(p.sky, "uEye");
    p.skyHaze = glGetUniformLocation(p.sky, "uHaze");
    p.skyZenith = glGetUniformLocation(p.sky, "uZenith");
    p.spriteViewProjection = glGetUniformLocation(p.sprite, "uViewProjection");
    p.spriteRight = glGetUniformLocation(p.sprite, "uRight");
    p.spriteUp = glGetUniformLocation(p.sprite, "uUp");
    p.lineViewProjection = glGetUniformLocation(p.line, "uViewProjection");
    p.uiScreen = glGetUniformLocation(p.ui, "uScreen");
    p.uiAtlas = glGetUniformLocation(p.ui, "uAtlas");
}

// Stops at the first program that is not done, so true means the whole list is. A caller can poll
// it between other work and call CheckPrograms when it turns true.
bool GlRenderer::ProgramsCompiled(bool canAsk) const {
    // KHR_parallel_shader_compile's question, which never waits for the compiler.
    constexpr GLenum kCompletionStatus = 0x91B1;
    if (!canAsk) return true;
    for (const PendingProgram& program : p_->pending) {
        // Starts as true so that a query that fails and writes nothing counts as done, rather than
        // keeping a polling caller waiting for ever.
        GLint done = GL_TRUE;
        glGetProgramiv(program.program, kCompletionStatus, &done);
        if (!done) return false;
    }
    return true;
}

GlRenderer::~GlRenderer() {
    Programs& p = *p_;
    // Has work only when the renderer goes before its programs were checked; otherwise the list is
    // empty.
    for (PendingProgram& program : p.pending) Forget(program);
    glDeleteProgram(p.mesh);
    glDeleteProgram(p.meshBoth);
    glDeleteProgram(p.sprite);
    glDeleteProgram(p.line);
    glDeleteProgram(p.ui);
    glDeleteProgram(p.sky);
    const GLuint buffers[] = {p.shapeVertices, p.shapeIndices, p.instances, p.spriteCorners, p.sprites,
                              p.lines,         p.uiCorners,    p.uiQuads,   p.skyCorners};
    glDeleteBuffers(9, buffers);
    const GLuint vaos[] = {p.meshVao, p.spriteVao, p.lineVao, p.uiVao, p.skyVao};
    glDeleteVertexArrays(5, vaos);
    glDeleteTextures(1, &p.atlas);
}

void GlRenderer::UploadShapes() {
    // Every shape in one pair of buffers; a batch draws its shape's index range.
    std::vector<Vertex> vertices;
    // The indices are 32 bits wide, matching GL_UNSIGNED_INT and the byte offsets computed in
    // Draw.
    std::vector<std::uint32_t> indices;
    // Filled in the library's order, so a batch's shape number indexes both lists directly. They
    // are cleared first because Draw calls this again when the library has changed.
    shapeFirstIndex_.clear();
    shapeIndexCount_.clear();
    shapesGeneration_ = ShapeLibrary::Get().Generation();
    for (const Render::Shape& s : ShapeLibrary::Get().All()) {
        // Indices within a mesh start at 0, so they are moved past the vertices already stored. If
        // the first shape has 8 vertices and 36 indices, the second starts at index 36 and its
        // index 3 becomes 11.
        const auto base = static_cast<std::uint32_t>(vertices.size());
        shapeFirstIndex_.push_back(static_cast<std::uint32_t>(indices.size()));
        shapeIndexCount_.push_back(static_cast<std::uint32_t>(s.mesh.indices.size()));
        vertices.insert(vertices.end(), s.mesh.vertices.begin(), s.mesh.vertices.end());
        for (std::uint32_t i : s.mesh.indices) indices.push_back(base + i);
    }
    Programs& p = *p_;
    glBindVertexArray(p.meshVao);
    glBindBuffer(GL_ARRAY_BUFFER, p.shapeVertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    Attribute(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), offsetof(Vertex, position), 0);
    Attribute(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), offsetof(Vertex, normal), 0);
    Attribute(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), offsetof(Vertex, color), 0);
    Attribute(3, 2, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), offsetof(Vertex, tint), 0);
    // The vertex array remembers the element buffer bound while it is current, so this must come
    // before it is unbound; Draw then binds only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p.shapeIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
}

void GlRenderer::UploadAtlas() {
    // Without a font the texture keeps its single texel. The version held at first is the largest
    // 32-bit number, so a font counting up from a small one is uploaded at the first interface
    // drawn.
    if (!font_ || font_->AtlasVersion() == atlasVersion_) return;
    atlasVersion_ = font_->AtlasVersion();
    glBindTexture(GL_TEXTURE_2D, p_->atlas);
    // Rows are read as single bytes with no padding; the default alignment of 4 would skip bytes
    // at the end of a row whose width is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Render::Font::kAtlasSize, Render::Font::kAtlasSize, 0, GL_RED,
                 GL_UNSIGNED_BYTE, font_->Atlas().data());
}

void GlRenderer::Draw(const DrawList& list, int width, int height) {
    if (failed_) throw std::runtime_error("renderer: its shaders failed");
    // Waits for the compilers on the first frame if nobody did before, and may throw their log.
    CheckPrograms();
    Programs& p = *p_;
    // Shapes added since the last upload (the game may fill the library after the renderer was made).
    if (shapesGeneration_ != ShapeLibrary::Get().Generation()) UploadShapes();
    stats_ = {};
    glViewport(0, 0, width, height);
    glClearColor(list.clear.r, list.clear.g, list.clear.b, 1);
    // glClear obeys the depth mask: with it off, the old depth would survive the clear.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const Mat4 viewProjection = list.projection * list.view;
    const Vec3 haze(list.horizon.r, list.horizon.g, list.horizon.b);
    if (list.hasCamera) {
        // The sky first, behind everything, writing no depth.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glUseProgram(p.sky);
        // Takes a point on the far plane back to the world, from which the sky shader gets the
        // direction seen through each pixel.
        const Mat4 inverse = glm::inverse(viewProjection);
        glUniformMatrix4fv(p.skyInverseViewProjection, 1, GL_FALSE, glm::value_ptr(inverse));
        glUniform3fv(p.skyEye, 1, glm::value_ptr(list.eye));
        glUniform3fv(p.skyHaze, 1, glm::value_ptr(haze));
        // The top of the sky takes the clear colour, so a list with a camera and one without share
        // the same background colour.
        glUniform3f(p.skyZenith, list.clear.r, list.clear.g, list.clear.b);
        glBindVertexArray(p.skyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
        ++stats_.triangles;
        // The solid shapes must write depth, so that shadows, ribbons and particles can be hidden
        // behind them.
        glDepthMask(GL_TRUE);

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);

        if (!list.batches.empty()) {
            // Uniform values belong to a program, not to the context, so both builds get the same
            // set before any batch picks one.
            for (const auto& [program, u] : {std::pair{p.mesh, p.meshUniforms}, {p.meshBoth, p.meshBothUniforms}}) {
                glUseProgram(program);
                glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
                glUniform3fv(u.light, 1, glm::value_ptr(kLight));
                glUniform3fv(u.eye, 1, glm::value_ptr(list.eye));
                glUniform3fv(u.haze, 1, glm::value_ptr(haze));
                glUniform2f(u.fog, kHazeStart, kHazeEnd);
            }
            // The loop above ends with this program in use, so the first batch switches only if it
            // wants the other one.
            GLuint current = p.meshBoth;
            glBindVertexArray(p.meshVao);
            // All instances go up in one piece; each batch then reads its own range of them.
            Stream(GL_ARRAY_BUFFER, p.instances, list.instances.data(), list.instances.size() * sizeof(MeshInstance));
            for (const Render::MeshBatch& b : list.batches) {
                // Instanced draws in GL ES 3.0 always start at instance 0, so a batch reaches its
                // range by moving the attributes' start. With first = 10 the matrices are read
                // from 10 * sizeof(MeshInstance) bytes on.
                const std::size_t at = b.first * sizeof(MeshInstance);
                // A matrix input takes one location per column: columns 0 to 3 go to locations 4
                // to 7, at bytes 0, 16, 32 and 48 of the model.
                for (GLuint k = 0; k < 4; ++k)
                    Attribute(4 + k, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                              at + offsetof(MeshInstance, model) + k * 16, 1);
                Attribute(8, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance), at + offsetof(MeshInstance, color), 1);
                Attribute(9, 1, GL_FLOAT, GL_FALSE, sizeof(MeshInstance), at + offsetof(MeshInstance, flash), 1);
                // The view is left-handed, so outward faces reach the screen clockwise;
                // a mirrored instance turns them round once more. A batch of both
                // leaves the culling to its program, instance by instance.
                const bool both = b.winding == Render::Winding::Mixed;
                if (const GLuint wanted = both ? p.meshBoth : p.mesh; wanted != current) {
                    glUseProgram(wanted);
                    current = wanted;
                }
                // The fragment shader compares gl_FrontFacing with the instance's mirroring, which
                // is right only with clockwise as the front. A plain instance's outward face is
                // front and kept; a mirrored one's is counted as back and kept too.
                if (both) {
                    glDisable(GL_CULL_FACE);
                    glFrontFace(GL_CW);
                } else {
                    glEnable(GL_CULL_FACE);
                    glFrontFace(b.winding == Render::Winding::Mirrored ? GL_CCW : GL_CW);
                }
                // The offset is in bytes, not in indices. No base vertex is needed, because
                // UploadShapes has already added it to the indices.
                glDrawElementsInstanced(
                    GL_TRIANGLES, static_cast<GLsizei>(shapeIndexCount_[b.shape]), GL_UNSIGNED_INT,
                    reinterpret_cast<const void*>(shapeFirstIndex_[b.shape] * sizeof(std::uint32_t)),
                    static_cast<GLsizei>(b.count));
                ++stats_.drawCalls;
                // A shape of 36 indices drawn 5 times counts as 36 / 3 * 5 = 60 triangles.
                stats_.triangles += shapeIndexCount_[b.shape] / 3 * b.count;
            }
        }

        // Everything from here on is blended over the solid shapes and writes no depth.
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        // Colours arrive already multiplied by their alpha, so the source is added as it is. A
        // colour with zero alpha then adds pure light, and one that is black with some alpha only
        // darkens.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

        // Draws one list of sprites, spread along the two given world axes. The shader scales them
        // by half the sprite's size, so a size of 2 puts the corner (1, 1) one unit along each
        // axis from the centre.
        auto drawSprites = [&](const std::vector<Sprite>& sprites, Vec3 right, Vec3 up) {
            if (sprites.empty()) return;
            glUseProgram(p.sprite);
            glUniformMatrix4fv(p.spriteViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
            glUniform3fv(p.spriteRight, 1, glm::value_ptr(right));
            glUniform3fv(p.spriteUp, 1, glm::value_ptr(up));
            glBindVertexArray(p.spriteVao);
            Stream(GL_ARRAY_BUFFER, p.sprites, sprites.data(), sprites.size() * sizeof(Sprite));
            // Reads four floats from the position on: its three coordinates and the size right
            // behind them, so the two must stay next to each other in Sprite.
            Attribute(1, 4, GL_FLOAT, GL_FALSE, sizeof(Sprite), offsetof(Sprite, position), 1);
            Attribute(2, 4, GL_FLOAT, GL_FALSE, sizeof(Sprite), offsetof(Sprite, color), 1);
            glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(sprites.size()));
            ++stats_.drawCalls;
            stats_.triangles += 2 * sprites.size();
        };
        // The world's X and Z axes lay these sprites flat, whatever way the camera looks. They
        // come first among the blended things, so ribbons and particles go over them.
        drawSprites(list.shadows, Vec3(1, 0, 0), Vec3(0, 0, 1));

        if (!list.lines.empty()) {
            glUseProgram(p.line);
            glUniformMatrix4fv(p.lineViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
            glBindVertexArray(p.lineVao);
            Stream(GL_ARRAY_BUFFER, p.lines, list.lines.data(), list.lines.size() * sizeof(LineVertex));
            Attribute(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), offsetof(LineVertex, position), 0);
            Attribute(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex), offsetof(LineVertex, color), 0);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(list.lines.size()));
            ++stats_.drawCalls;
            stats_.triangles += list.lines.size() / 3;
        }

        // The camera's own axes turn the particles to face it.
        drawSprites(list.particles, list.right, list.up);
    }

    if (!list.ui.empty()) {
        // Comes before the bindings below, and is skipped in frames without an interface, so a
        // changed atlas waits until it is needed.
        UploadAtlas();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // Interface colours are not multiplied by alpha, unlike the sprites. Alpha has its own
        // factors so that an opaque background stays opaque: 0.5 over 1 gives 0.5 + 0.5 * 1 = 1,
        // where the colour factors would give 0.25 + 0.5 = 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(p.ui);
        // The size in the units of the quads' rectangles, which need not be pixels. On a screen
        // 800 wide, x = 200 becomes 200 / 800 * 2 - 1 = -0.5 in clip space.
        glUniform2f(p.uiScreen, list.screen.x, list.screen.y);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, p.atlas);
        glUniform1i(p.uiAtlas, 0);
        glBindVertexArray(p.uiVao);
        Stream(GL_ARRAY_BUFFER, p.uiQuads, list.ui.data(), list.ui.size() * sizeof(UiQuad));
        // Each of these four inputs takes four floats starting at the named field, so the order of
        // UiQuad's fields is part of the contract with the shader.
        Attribute(1, 4, GL_FLOAT, GL_FALSE, sizeof(UiQuad), offsetof(UiQuad, min), 1);
        Attribute(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiQuad), offsetof(UiQuad, uv0), 1);
        Attribute(3, 4, GL_FLOAT, GL_FALSE, sizeof(UiQuad), offsetof(UiQuad, color), 1);
        Attribute(4, 4, GL_FLOAT, GL_FALSE, sizeof(UiQuad), offsetof(UiQuad, kind), 1);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(list.ui.size()));
        ++stats_.drawCalls;
        stats_.triangles += 2 * list.ui.size();
    }

    glBindVertexArray(0);
    // Left on for whoever clears depth next, as Warm does right after Draw.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Goes through Draw itself, so the same programs, uploads and states are used as in a real frame,
// and the same exceptions can come out.
void GlRenderer::Warm(const DrawList& list, Color leave) {
    constexpr int kSize = 16;  // the work at first use does not depend on the size
    Draw(list, kSize, kSize);
    glClearColor(leave.r, leave.g, leave.b, 1);
    // A clear is not limited by the viewport, so it covers the whole framebuffer although Draw set
    // a small one.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The warming draw is not a frame, so LastFrame reports zeros after it.
    stats_ = {};
}

// Makes two framebuffers: one with multisampled colour and depth to draw into, and one with plain
// colour that the samples are averaged into for reading. The default framebuffer is bound at the
// end, so Bind must be called before Draw.
OffscreenTarget::OffscreenTarget(int width, int height, int samples) : width_(width), height_(height) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Keeps the request between 0 and what the driver allows: asking for 16 where the limit is 4
    // gives 4, and a negative number gives 0, which means plain storage without multisampling.
    samples = std::max(0, std::min(samples, static_cast<int>(maxSamples)));
    GLuint fbos[2], renderbuffers[3];
    glGenFramebuffers(2, fbos);
    glGenRenderbuffers(3, renderbuffers);
    drawFbo_ = fbos[0], resolveFbo_ = fbos[1];
    color_ = renderbuffers[0], depth_ = renderbuffers[1], resolveColor_ = renderbuffers[2];

    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    // Depth must have as many samples as colour, or the framebuffer would be incomplete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    const bool drawComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
    // The same format as the multisampled colour, which GL ES 3.0 requires when a blit resolves
    // samples.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
    const bool resolveComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!drawComplete || !resolveComplete)
        throw std::runtime_error("renderer: cannot make an off-screen picture of " + std::to_string(width) + "x" +
                                 std::to_string(height) + " pixels");
}

OffscreenTarget::~OffscreenTarget() {
    const GLuint fbos[] = {drawFbo_, resolveFbo_};
    const GLuint renderbuffers[] = {color_, depth_, resolveColor_};
    glDeleteFramebuffers(2, fbos);
    glDeleteRenderbuffers(3, renderbuffers);
}

void OffscreenTarget::Bind() { glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_); }

// Resolves and reads what was drawn since Bind. It leaves the default framebuffer bound, so
// another picture needs another Bind.
std::vector<std::uint8_t> OffscreenTarget::ReadPixels() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    // glReadPixels cannot read a multisampled framebuffer, so the samples are resolved first. Such
    // a blit cannot scale or move the picture, hence the two equal rectangles.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    // The cast makes the whole product a size_t, so a large picture does not overflow int.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width_) * height_ * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // GL counts rows from the bottom; pictures start at the top.
    const std::size_t stride = static_cast<std::size_t>(width_) * 4;
    // Row y goes to row height - 1 - y: in a picture 3 rows high, row 0 becomes row 2 and row 1
    // stays.
    std::vector<std::uint8_t> flipped(rows.size());
    for (int y = 0; y < height_; ++y)
        std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(y * stride), stride,
                    flipped.begin() + static_cast<std::ptrdiff_t>((height_ - 1 - y) * stride));
    return flipped;
}

}  // namespace Platform::Gl
