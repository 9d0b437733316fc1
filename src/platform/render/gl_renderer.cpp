// The OpenGL renderer (3.3 core, shaders kept GLES 3.0 compatible).
//
// Sections, in file order:
//   shaders            the lit, unlit, sky, sprite and overlay programs as source text
//   targets            off-screen framebuffers (render textures, screenshots)
//   GLRenderer::Impl   GL state and caches: compile, start/release, mesh VAOs, textures,
//                      render targets, sweeping what the scene no longer uses
//   drawing            drawSprites, drawCamera (one camera's draw list), drawOverlay (the UI)
//   GLRenderer         the public face: constructors (window or off-screen), drawFrame,
//                      readPixels, screenshot
#include "platform/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/render/draw_list.h"
#include "platform/render/render_texture.h"
#include "platform/services/log.h"
#include "platform/window/window.h"

namespace zk {

namespace {

// Shared by both GL dialects: the version line (and, for the full light, "#define FULL 1") is
// prepended at compile time.
// The full light works out per vertex what is smooth across a face: the sky-tinted ambient, and
// the fog (its share and the sky's colour behind the vertex, from its height in the view).
const char* kMeshVS = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_model;
uniform mat4 u_viewProj;
uniform mat3 u_normalMat;
out vec3 v_normal;
out vec3 v_world;
out vec2 v_uv;
#ifdef FULL
uniform vec3 u_camPos;
uniform vec3 u_ambSky;
uniform vec3 u_ambGround;
uniform vec4 u_fog;          // start, end, strongest share, 1 when on
uniform vec4 u_fogBottom;    // sky colour at the view's bottom edge
uniform vec4 u_fogTop;       // and at its top edge
out float v_localY;
out vec3 v_ambient;
out vec4 v_fog;              // fog colour times its share, and one minus the share
#endif
void main() {
    vec4 w = u_model * vec4(a_pos, 1.0);
    v_world = w.xyz;
    v_normal = u_normalMat * a_normal;
    v_uv = a_uv;
    gl_Position = u_viewProj * w;
#ifdef FULL
    v_localY = a_pos.y;
    vec3 n = normalize(v_normal);
    v_ambient = 0.38 * mix(u_ambGround, u_ambSky, n.y * 0.5 + 0.5);
    float f = u_fog.w * u_fog.z * smoothstep(u_fog.x, u_fog.y, length(w.xyz - u_camPos));
    float y = clamp(gl_Position.y / gl_Position.w * 0.5 + 0.5, 0.0, 1.0);
    v_fog = vec4(mix(u_fogBottom.rgb, u_fogTop.rgb, y) * f, 1.0 - f);
#endif
}
)";

// Key light + ambient + a rim term: flat faces at different angles get clearly different
// shades, and the rim keeps silhouettes readable against a sky of similar colour. Shine trades
// some of the diffuse light for a tight highlight and a brighter rim: a metallic look.
// The full light adds: ambient tinted by the sky above and the ground below, a darkening toward the top
// and bottom edges of side faces (the groove where two blocks meet), a small highlight on every
// lit material, and fog toward the sky colour behind the fragment.
const char* kMeshFS = R"(
in vec3 v_normal;
in vec3 v_world;
in vec2 v_uv;
out vec4 o_color;
uniform vec4 u_color;
uniform sampler2D u_tex;
uniform float u_emission;
uniform float u_shine;
uniform int u_lit;
uniform vec3 u_lightDir;
uniform vec3 u_camPos;
#ifdef FULL
in float v_localY;
in vec3 v_ambient;
in vec4 v_fog;
uniform vec3 u_boundsY;      // local bottom, local top, world units per local unit
#endif
void main() {
    vec4 base = u_color * texture(u_tex, v_uv);
    vec3 rgb = base.rgb;
    if (u_lit == 1) {
        vec3 n = normalize(v_normal);
        if (!gl_FrontFacing) n = -n;
        float key = max(dot(n, u_lightDir), 0.0);
        vec3 v = normalize(u_camPos - v_world);
        float shine = clamp(u_shine, 0.0, 1.0);
#ifdef FULL
        // The same powers as the plain look's, by multiplication: llvmpipe works a pow out as
        // exp2(y * log2(x)), two polynomials per pixel, the dearest thing in the lit shader.
        float r1 = 1.0 - max(dot(n, v), 0.0);
        float rim = r1 * r1 * r1;
        float h1 = max(dot(n, normalize(u_lightDir + v)), 0.0);
        float h2 = h1 * h1, h4 = h2 * h2, h8 = h4 * h4;
        float highlight = h8 * h8 * h8 * h4;  // to the 28th
#else
        float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0);
        float highlight = pow(max(dot(n, normalize(u_lightDir + v)), 0.0), 28.0);
#endif
#ifdef FULL
        float edge = min(v_localY - u_boundsY.x, u_boundsY.y - v_localY) * u_boundsY.z;
        float groove = 1.0 - 0.38 * (1.0 - smoothstep(0.0, 0.12, edge)) * (1.0 - abs(n.y));
        vec3 lit = rgb * (v_ambient + 0.68 * key) * groove * (1.0 - 0.4 * shine) +
                   vec3(0.22) * rim * (1.0 + 2.0 * shine) +
                   mix(vec3(1.0), rgb, 0.3) * highlight * (0.12 + 1.4 * shine);
#else
        vec3 lit = rgb * (0.38 + 0.62 * key) * (1.0 - 0.4 * shine) + vec3(0.22) * rim * (1.0 + 2.0 * shine) +
                   mix(vec3(1.0), rgb, 0.3) * highlight * shine * 1.4;
#endif
        rgb = mix(lit, rgb, clamp(u_emission, 0.0, 1.0));
    }
#ifdef FULL
    rgb = rgb * v_fog.a + v_fog.rgb;
#endif
    o_color = vec4(min(rgb, vec3(1.0)), base.a);
}
)";

const char* kSkyVS = R"(
out vec2 v_uv;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    v_uv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The gradient runs along u_axis in view units (set once: up the view). Its input is read as
// the upscale program reads its own, both components, so that llvmpipe builds one triangle
// set-up function for the two programs rather than one each (some 7 ms at every start).
const char* kSkyFS = R"(
in vec2 v_uv;
out vec4 o_color;
uniform vec4 u_bottom;
uniform vec4 u_top;
uniform vec2 u_axis;
void main() { o_color = mix(u_bottom, u_top, clamp(dot(v_uv, u_axis), 0.0, 1.0)); }
)";

// The 3D scene drawn smaller, scaled up over the view: a plain textured quad in view units
// (the sprite vertices; their colour is not used).
const char* kUpscaleVS = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
out vec2 v_uv;
void main() {
    v_uv = a_uv;
    gl_Position = vec4(a_pos.xy * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kUpscaleFS = R"(
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_tex;
void main() { o_color = texture(u_tex, v_uv); }
)";

const char* kSpriteVS = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_mvp;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_mvp * vec4(a_pos, 1.0);
}
)";

const char* kSpriteFS = R"(
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
uniform sampler2D u_tex;
void main() { o_color = v_color * texture(u_tex, v_uv); }
)";

struct SpriteVertex {
    Vec3 pos;
    Vec2 uv;
    Vec4 color;
};

struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
};

void destroyTarget(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = {};
}

// Deleted buffers stay alive while the driver's state still points at them (the framebuffer
// last drawn into, until the next draw elsewhere) and while frames drawn into them are not done.
// A clear of a one-texel picture moves that state on, and the wait lets the frames finish: the
// buffers are gone before anything new is allocated.
void letGoOfDeleted() {
    GLuint tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    glViewport(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
}

// `gles`: the GLES dialect. Desktop GL stores pictures blue-first (an unsized format with BGRA
// data lets the driver pick the matching layout): that is the layout of llvmpipe's fast paths,
// and of the window a picture is copied to.
bool createTarget(Target& t, int w, int h, int depthBits, bool gles) {
    destroyTarget(t);
    t.width = w;
    t.height = h;
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    if (gles)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    if (depthBits > 0) {
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, depthBits > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // A new picture starts transparent, not with whatever the driver left in the memory.
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | (depthBits > 0 ? GL_DEPTH_BUFFER_BIT : 0));
    if (!complete) {
        logLine("render: framebuffer " + std::to_string(w) + "x" + std::to_string(h) + " is incomplete");
        destroyTarget(t);
    }
    return complete;
}

}  // namespace

struct GLRenderer::Impl {
    std::unique_ptr<Window> ownWindow;  // first member: its context outlives every GL object below
    Window* window = nullptr;
    bool ok = false;
    bool gles = false;
    bool offscreen = false;  // our own hidden window: fixed size, nothing presented
    // Mesa's software rasteriser (llvmpipe): it starts on a frame's pixels only at a flush, so
    // the view's draws are handed over in parts (see drawCamera). A GPU gets no extra flushes.
    bool softwareRaster = false;
    int width = 0, height = 0;
    std::string version;

    struct MeshProgram {
        GLuint id = 0;
        GLint model, viewProj, normalMat, color, tex, emission, shine, lit, lightDir, camPos;
        // The full light's own (-1 in the plain program: setting them does nothing there).
        GLint ambSky, ambGround, boundsY, fog, fogBottom, fogTop;
    } mesh, meshFull;
    struct SkyProgram {
        GLuint id = 0;
        GLint bottom, top;
    } sky;
    GLuint cloudTex = 0;  // a soft round blob: clouds are a few of them side by side
    // The full light's shadows: a soft dark blob for each caster near the view, laid on the
    // surface behind it along the key light (the first one that casts none: the column's
    // blocks), all in one draw that darkens what is under it.
    GLuint blobTex = 0;
    unsigned long long shadowFrame = 0; // frames + 1 of the frame that drew them last
    struct Footprint {
        Vec3 lo, hi;
    };
    static Footprint boxIn(const Mat4& m, Vec3 lo, Vec3 hi);
    struct Receiver {
        const DrawItem* item;
        Footprint box;  // in the world
    };
    std::vector<Receiver> receivers;
    std::vector<SpriteVertex> blobs;
    bool fullLight = true, shadows = true;
    // The screen cameras' 3D scene when it is drawn smaller than the view (render scale).
    Target scene3d;
    RenderScale scale;
    float share = 1;          // in use now
    float autoCap = 0;        // the automatic share's upper bound for this view size
    int autoFrames = 0;       // frames measured since the last change
    std::vector<float> frameMs;
    int sceneW = 0, sceneH = 0;
    struct SpriteProgram {
        GLuint id = 0;
        GLint mvp, tex;
    } sprite;
    struct UpscaleProgram {
        GLuint id = 0;
        GLint tex;
    } upscale;
    GLuint emptyVao = 0, spriteVao = 0, spriteVbo = 0, spriteIbo = 0;
    size_t spriteQuadCapacity = 0;
    GLuint whiteTex = 0, dotTex = 0;
    // The view's picture. In a window that is the window's own framebuffer (`screen`, fbo 0):
    // a picture of our own beside it would be a second full-size colour buffer (8 MB at
    // 1080 x 1920) copied into the window every frame. Only the hidden window of an offscreen
    // renderer, which presents nothing, draws into `main`.
    Target main;
    Target screen;
    Target* view = &main;
    bool holdSwap = false;  // drawing the last frame again to read it back: no swap

    struct GpuMesh {
        std::weak_ptr<const Mesh> source;
        uint64_t version = 0;
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
        float minY = 0, maxY = 0;  // the vertices' local height range
        Vec3 lo{0}, hi{0};         // and their local box
    };
    struct GpuTexture {
        std::weak_ptr<const Image2D> source;
        uint64_t version = 0;
        GLuint tex = 0;
    };
    struct GpuTarget {
        std::weak_ptr<RenderTexture> source;
        uint64_t version = 0;
        Target target;
    };
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Image2D*, GpuTexture> textures;
    std::unordered_map<const RenderTexture*, GpuTarget> targets;
    std::vector<SpriteVertex> sprites;
    CameraDrawList drawList;
    std::vector<Camera*> cameras;
    unsigned long long frames = 0;

    ~Impl() { release(); }

    bool start(Window* w);
    void release();
    // full: 0 the plain look, 1 the full light.
    GLuint compile(const char* vs, const char* fs, const char* name, int full = 0);
    bool compileMesh(MeshProgram& p, int full);
    // Slow clouds under a bright sky, twinkling stars under a dark one.
    void drawSkyLife(const Material& skyMat, Camera& cam, int& calls);
    GLuint meshVao(const std::shared_ptr<Mesh>& m, GLsizei& count, const GpuMesh** info = nullptr);
    // The blobs of the casters in `opaque` near the camera, into `blobs`.
    void collectBlobs(const std::vector<DrawItem>& opaque, const Camera& cam, Vec3 light);
    // A blob's outline as it is cut to the faces it lies on: a quad less what is cut off.
    struct BlobPolygon {
        static constexpr int kMax = 8;
        SpriteVertex v[kMax];
        int n = 0;
    };
    // The part of `in` where dot(axis, p) >= min.
    static BlobPolygon clipBlob(const BlobPolygon& in, Vec3 axis, float min);
    void pushBlob(const BlobPolygon& p);
    // The outward normal of the face of r's mesh beyond this face's edge dot(out, p) == edge.
    static bool neighbourFace(const Receiver& r, Vec3 nrm, Vec3 onFace, Vec3 out, float edge, Vec3& n2);
    void updateShare(bool measure);
    GLuint texture(const std::shared_ptr<const Image2D>& img);
    Target* target(const std::shared_ptr<RenderTexture>& rt);
    void sweep();
    // `rowScale`: rows of `t` per row of the camera's screen (the render scale of the 3D scene).
    int drawCamera(const Scene& scene, Camera& cam, Target& t, float rowScale = 1);
    int drawOverlay(const OverlayList& overlay, size_t from = 0);
    void drawSprites(const SpriteVertex* v, size_t quads);
};

GLuint GLRenderer::Impl::compile(const char* vsSrc, const char* fsSrc, const char* name, int full) {
    std::string head = gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    if (full) head += "#define FULL 1\n";
    auto stage = [&](GLenum type, const char* src) -> GLuint {
        GLuint s = glCreateShader(type);
        std::string full = head + src;
        const char* p = full.c_str();
        glShaderSource(s, 1, &p, nullptr);
        glCompileShader(s);
        GLint okc = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &okc);
        if (!okc) {
            char buf[1024] = {};
            glGetShaderInfoLog(s, sizeof buf - 1, nullptr, buf);
            logLine(std::string("render: ") + name + " shader does not compile: " + buf);
            glDeleteShader(s);
            return 0;
        }
        return s;
    };
    GLuint vs = stage(GL_VERTEX_SHADER, vsSrc), fs = stage(GL_FRAGMENT_SHADER, fsSrc);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &linked);
    if (!linked) {
        char buf[1024] = {};
        glGetProgramInfoLog(p, sizeof buf - 1, nullptr, buf);
        logLine(std::string("render: ") + name + " program does not link: " + buf);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

bool GLRenderer::Impl::start(Window* w) {
    window = w;
    if (!w || !w->isOpen() || !w->glContext()) {
        logLine("render: no OpenGL context, the GL renderer draws nothing");
        return false;
    }
    gles = w->isGLES();
    const char* ver = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* rend = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    version = std::string(ver ? ver : "?") + " on " + (rend ? rend : "?");
    const std::string renderer = rend ? rend : "";
    softwareRaster = renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos;

    sprite.id = compile(kSpriteVS, kSpriteFS, "sprite");
    sky.id = compile(kSkyVS, kSkyFS, "sky");
    upscale.id = compile(kUpscaleVS, kUpscaleFS, "upscale");
    if (!compileMesh(mesh, 0) || !sky.id || !sprite.id || !upscale.id) return false;
    upscale.tex = glGetUniformLocation(upscale.id, "u_tex");
    sky.bottom = glGetUniformLocation(sky.id, "u_bottom");
    sky.top = glGetUniformLocation(sky.id, "u_top");
    glUseProgram(sky.id);
    glUniform2f(glGetUniformLocation(sky.id, "u_axis"), 0.0f, 1.0f);
    glUseProgram(0);
    // Without the full light's programs the plain look is drawn.
    if (!compileMesh(meshFull, 1)) {
        logLine("render: the full light's shaders do not build; drawing the plain look");
        fullLight = false;
    }
    auto loc = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    sprite.mvp = loc(sprite.id, "u_mvp");
    sprite.tex = loc(sprite.id, "u_tex");

    glGenVertexArrays(1, &emptyVao);
    glGenVertexArrays(1, &spriteVao);
    glGenBuffers(1, &spriteVbo);
    glGenBuffers(1, &spriteIbo);
    glBindVertexArray(spriteVao);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), (void*)offsetof(SpriteVertex, pos));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), (void*)offsetof(SpriteVertex, uv));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), (void*)offsetof(SpriteVertex, color));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, spriteIbo);
    glBindVertexArray(0);

    auto makeTexture = [](int size, auto pixel) {
        std::vector<uint8_t> px(size_t(size) * size * 4);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                uint8_t a = pixel(x, y);
                uint8_t* p = &px[(size_t(y) * size + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = a;
            }
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return t;
    };
    whiteTex = makeTexture(1, [](int, int) { return uint8_t(255); });
    // Particles are soft round dots rather than hard squares.
    dotTex = makeTexture(32, [](int x, int y) {
        float dx = (x + 0.5f) / 16 - 1, dy = (y + 0.5f) / 16 - 1;
        float d = std::sqrt(dx * dx + dy * dy);
        float a = std::clamp((1 - d) * 3.0f, 0.0f, 1.0f);
        return uint8_t(a * 255 + 0.5f);
    });
    cloudTex = makeTexture(32, [](int x, int y) {
        float dx = (x + 0.5f) / 16 - 1, dy = (y + 0.5f) / 16 - 1;
        float d2 = dx * dx + dy * dy;
        return uint8_t(std::clamp(std::exp(-3.5f * d2) - 0.03f, 0.0f, 1.0f) * 255 + 0.5f);
    });
    // Dark in the middle, fading smoothly to nothing at the edge.
    blobTex = makeTexture(64, [](int x, int y) {
        float dx = (x + 0.5f) / 32 - 1, dy = (y + 0.5f) / 32 - 1;
        float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
        float a = 1 - d * d * (3 - 2 * d);
        return uint8_t(a * a * 255 + 0.5f);
    });
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) logLine("render: GL error " + std::to_string(err) + " while starting");
    return true;
}

bool GLRenderer::Impl::compileMesh(MeshProgram& p, int full) {
    p.id = compile(kMeshVS, kMeshFS, full ? "mesh (full light)" : "mesh", full);
    if (!p.id) return false;
    auto loc = [&](const char* n) { return glGetUniformLocation(p.id, n); };
    p.model = loc("u_model");
    p.viewProj = loc("u_viewProj");
    p.normalMat = loc("u_normalMat");
    p.color = loc("u_color");
    p.tex = loc("u_tex");
    p.emission = loc("u_emission");
    p.shine = loc("u_shine");
    p.lit = loc("u_lit");
    p.lightDir = loc("u_lightDir");
    p.camPos = loc("u_camPos");
    p.ambSky = loc("u_ambSky");
    p.ambGround = loc("u_ambGround");
    p.boundsY = loc("u_boundsY");
    p.fog = loc("u_fog");
    p.fogBottom = loc("u_fogBottom");
    p.fogTop = loc("u_fogTop");
    return true;
}

void GLRenderer::Impl::release() {
    if (!window || !window->glContext()) return;
    for (auto& [k, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    meshes.clear();
    for (auto& [k, t] : textures) glDeleteTextures(1, &t.tex);
    textures.clear();
    for (auto& [k, t] : targets) destroyTarget(t.target);
    targets.clear();
    destroyTarget(main);
    destroyTarget(scene3d);
    for (GLuint p : {mesh.id, meshFull.id, sky.id, upscale.id, sprite.id})
        if (p) glDeleteProgram(p);
    mesh.id = meshFull.id = sky.id = upscale.id = sprite.id = 0;
    if (cloudTex) glDeleteTextures(1, &cloudTex);
    cloudTex = 0;
    if (blobTex) glDeleteTextures(1, &blobTex);
    blobTex = 0;
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
    if (spriteVao) glDeleteVertexArrays(1, &spriteVao);
    if (spriteVbo) glDeleteBuffers(1, &spriteVbo);
    if (spriteIbo) glDeleteBuffers(1, &spriteIbo);
    if (whiteTex) glDeleteTextures(1, &whiteTex);
    if (dotTex) glDeleteTextures(1, &dotTex);
    emptyVao = spriteVao = spriteVbo = spriteIbo = whiteTex = dotTex = 0;
}

GLuint GLRenderer::Impl::meshVao(const std::shared_ptr<Mesh>& m, GLsizei& count, const GpuMesh** info) {
    GpuMesh& g = meshes[m.get()];
    if (info) *info = &g;
    // A different mesh at a reused address shows as an expired (or different) weak pointer.
    bool same = !g.source.expired() && g.source.lock() == m;
    if (same && g.version == m->version) {
        count = g.count;
        return g.vao;
    }
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    g.source = m;
    g.version = m->version;
    g.count = 0;
    const size_t n = m->positions.size();
    for (uint32_t i : m->indices)
        if (i >= n) {
            logLine("render: mesh index " + std::to_string(i) + " out of range (" + std::to_string(n) +
                    " vertices); mesh not drawn");
            count = 0;
            return g.vao;
        }
    // Interleaved: position, normal, uv. Missing normals or uvs read as up and zero.
    std::vector<float> data;
    data.reserve(n * 8);
    g.lo = g.hi = n ? m->positions[0] : Vec3(0);
    for (size_t i = 0; i < n; ++i) {
        Vec3 p = m->positions[i];
        g.lo = glm::min(g.lo, p);
        g.hi = glm::max(g.hi, p);
        Vec3 nn = i < m->normals.size() ? m->normals[i] : Vec3(0, 1, 0);
        Vec2 uv = i < m->uvs.size() ? m->uvs[i] : Vec2(0);
        data.insert(data.end(), {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y});
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, data.size() * sizeof(float), data.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), (void*)0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), (void*)(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), (void*)(6 * sizeof(float)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, m->indices.size() * sizeof(uint32_t), m->indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    g.minY = g.lo.y;
    g.maxY = g.hi.y;
    g.count = static_cast<GLsizei>(m->indices.size() / 3 * 3);
    count = g.count;
    return g.vao;
}

GLuint GLRenderer::Impl::texture(const std::shared_ptr<const Image2D>& img) {
    if (!img) return whiteTex;
    GpuTexture& g = textures[img.get()];
    bool same = !g.source.expired() && g.source.lock() == img;
    if (same && g.version == img->version) return g.tex ? g.tex : whiteTex;
    g.source = img;
    g.version = img->version;
    if (img->width <= 0 || img->height <= 0 ||
        img->rgba.size() < size_t(img->width) * size_t(img->height) * 4) {
        logLine("render: picture " + std::to_string(img->width) + "x" + std::to_string(img->height) +
                " has " + std::to_string(img->rgba.size()) + " bytes; drawn white");
        if (g.tex) glDeleteTextures(1, &g.tex);
        g.tex = 0;
        return whiteTex;
    }
    if (!g.tex) glGenTextures(1, &g.tex);
    glBindTexture(GL_TEXTURE_2D, g.tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img->rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return g.tex;
}

Target* GLRenderer::Impl::target(const std::shared_ptr<RenderTexture>& rt) {
    GpuTarget& g = targets[rt.get()];
    bool same = !g.source.expired() && g.source.lock() == rt;
    if (!same || g.version != rt->version() || !g.target.fbo) {
        g.source = rt;
        g.version = rt->version();
        if (!createTarget(g.target, rt->width(), rt->height(), rt->depthBits(), gles)) return nullptr;
    }
    return &g.target;
}

void GLRenderer::Impl::sweep() {
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.source.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.source.expired()) {
            if (it->second.tex) glDeleteTextures(1, &it->second.tex);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = targets.begin(); it != targets.end();) {
        if (it->second.source.expired()) {
            destroyTarget(it->second.target);
            it = targets.erase(it);
        } else {
            ++it;
        }
    }
}

void GLRenderer::Impl::drawSprites(const SpriteVertex* v, size_t quads) {
    if (quads == 0) return;
    glBindVertexArray(spriteVao);
    if (quads > spriteQuadCapacity) {
        // Two triangles per quad, the same index pattern for every batch.
        size_t cap = std::max<size_t>(quads, spriteQuadCapacity * 2);
        std::vector<uint32_t> idx(cap * 6);
        for (size_t q = 0; q < cap; ++q) {
            uint32_t b = static_cast<uint32_t>(q * 4);
            uint32_t* p = &idx[q * 6];
            p[0] = b; p[1] = b + 1; p[2] = b + 2; p[3] = b; p[4] = b + 2; p[5] = b + 3;
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, spriteIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * sizeof(uint32_t), idx.data(), GL_STATIC_DRAW);
        spriteQuadCapacity = cap;
    }
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
    glBufferData(GL_ARRAY_BUFFER, quads * 4 * sizeof(SpriteVertex), v, GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

namespace {

// The hue of a colour at unit lightness, a third of the way from white: ambient light tinted by
// the sky without making the scene lighter or darker.
Vec3 ambientTint(Color c) {
    Vec3 rgb(c.x, c.y, c.z);
    const float l = std::max(0.05f, 0.30f * rgb.x + 0.59f * rgb.y + 0.11f * rgb.z);
    return glm::mix(Vec3(1), glm::clamp(rgb / l, Vec3(0), Vec3(2)), 0.35f);
}

}  // namespace

// The box round the local box lo..hi carried by the affine matrix m.
GLRenderer::Impl::Footprint GLRenderer::Impl::boxIn(const Mat4& m, Vec3 lo, Vec3 hi) {
    const Vec3 c = Vec3(m * Vec4((lo + hi) * 0.5f, 1.0f));
    const Vec3 e = (hi - lo) * 0.5f;
    const Vec3 r = glm::abs(Vec3(m[0])) * e.x + glm::abs(Vec3(m[1])) * e.y + glm::abs(Vec3(m[2])) * e.z;
    return {c - r, c + r};
}

void GLRenderer::Impl::collectBlobs(const std::vector<DrawItem>& opaque, const Camera& cam, Vec3 light) {
    blobs.clear();
    receivers.clear();
    for (const DrawItem& it : opaque) {
        if (it.material->shader != ShaderKind::Lit || it.renderer->castShadows) continue;
        GLsizei count = 0;
        const GpuMesh* info = nullptr;
        meshVao(it.renderer->mesh, count, &info);  // checks the indices, keeps the bounds
        if (count) receivers.push_back({&it, boxIn(it.model, info->lo, info->hi)});
    }
    if (receivers.empty()) return;
    // The casters round the near part of the view, where the ball and the column it climbs are.
    const Vec3 eye = cam.gameObject().position();
    const float reach = std::min(cam.farClip, 14.0f) + 2.0f;
    const Vec3 dir = -light;
    for (const DrawItem& it : opaque) {
        if (it.material->shader != ShaderKind::Lit || !it.renderer->castShadows) continue;
        GLsizei count = 0;
        const GpuMesh* info = nullptr;
        meshVao(it.renderer->mesh, count, &info);
        if (!count) continue;
        const Footprint box = boxIn(it.model, info->lo, info->hi);
        const Vec3 o = (box.lo + box.hi) * 0.5f;
        const Vec3 e = (box.hi - box.lo) * 0.5f;
        const float radius = std::max(e.x, std::max(e.y, e.z));
        if (radius <= 0 || glm::length(o - eye) > reach + radius) continue;
        // The nearest receiving triangle along the light from the caster's middle.
        float best = 1e30f;
        Vec3 normal(0);
        const Receiver* hit = nullptr;
        Vec3 hitTri[3];
        for (const Receiver& r : receivers) {
            // Into the receiver's box at all, nearer than the best hit so far?
            float t0 = 0, t1 = best;
            for (int k = 0; k < 3 && t0 <= t1; ++k) {
                if (std::abs(dir[k]) < 1e-6f) {
                    if (o[k] < r.box.lo[k] || o[k] > r.box.hi[k]) t0 = t1 + 1;
                    continue;
                }
                float a = (r.box.lo[k] - o[k]) / dir[k], b = (r.box.hi[k] - o[k]) / dir[k];
                if (a > b) std::swap(a, b);
                t0 = std::max(t0, a);
                t1 = std::min(t1, b);
            }
            if (t0 > t1) continue;
            const Mesh& m = *r.item->renderer->mesh;
            const Mat4& w = r.item->model;
            const size_t n = m.indices.size() / 3 * 3;
            for (size_t i = 0; i < n; i += 3) {
                const Vec3 p0 = Vec3(w * Vec4(m.positions[m.indices[i]], 1.0f));
                const Vec3 p1 = Vec3(w * Vec4(m.positions[m.indices[i + 1]], 1.0f));
                const Vec3 p2 = Vec3(w * Vec4(m.positions[m.indices[i + 2]], 1.0f));
                const Vec3 e1 = p1 - p0, e2 = p2 - p0;
                const Vec3 pv = glm::cross(dir, e2);
                const float det = glm::dot(e1, pv);
                if (std::abs(det) < 1e-9f) continue;
                const float inv = 1 / det;
                const Vec3 tv = o - p0;
                const float u = glm::dot(tv, pv) * inv;
                if (u < 0 || u > 1) continue;
                const Vec3 qv = glm::cross(tv, e1);
                const float v = glm::dot(dir, qv) * inv;
                if (v < 0 || u + v > 1) continue;
                const float t = glm::dot(e2, qv) * inv;
                if (t <= 0 || t >= best) continue;
                best = t;
                normal = glm::cross(e1, e2);
                hit = &r;
                hitTri[0] = p0, hitTri[1] = p1, hitTri[2] = p2;
            }
        }
        if (best >= 1e30f) continue;
        const float nl = glm::length(normal);
        if (nl <= 0) continue;
        Vec3 nrm = normal / nl;
        float facing = glm::dot(nrm, light);
        if (facing < 0) nrm = -nrm, facing = -facing;
        if (facing < 0.12f) continue;  // the light grazes the surface: no shadow to speak of
        // Softer and wider the further it falls, fainter on a surface the light grazes.
        const float spread = radius * (1.1f + 0.22f * best / radius * 0.5f);
        const float fade = std::clamp(1 - best / (4 * radius + 3), 0.0f, 1.0f) *
                           std::clamp((facing - 0.12f) / 0.25f, 0.0f, 1.0f);
        if (fade <= 0) continue;
        // In the surface's plane: long along the light's way across it.
        Vec3 along = light - nrm * facing;
        const float al = glm::length(along);
        along = al > 1e-4f ? along / al : glm::normalize(glm::cross(nrm, std::abs(nrm.y) < 0.9f ? kUp : kRight));
        const Vec3 side = glm::cross(nrm, along);
        const Vec3 c = o + dir * best + nrm * 0.004f;
        const Vec3 a = along * (spread / std::max(facing, 0.35f)), s2 = side * spread;
        const Color col(0, 0, 0, 0.55f * fade);
        BlobPolygon quad;
        quad.v[0] = {c - a - s2, {0, 0}, col};
        quad.v[1] = {c + a - s2, {1, 0}, col};
        quad.v[2] = {c + a + s2, {1, 1}, col};
        quad.v[3] = {c - a + s2, {0, 1}, col};
        quad.n = 4;
        if (std::abs(nrm.y) > 0.7f) {  // a floor or a cap: no side edges to keep to
            pushBlob(quad);
            continue;
        }
        // A side face ends at its left and right edges; the blob keeps to the face and what
        // reaches past an edge goes on over the face beyond it, if the light reaches that one,
        // instead of hanging in the air past the column's outline.
        const Vec3 h = glm::normalize(glm::cross(kUp, nrm));
        float lo = 1e30f, hi = -1e30f;
        for (const Vec3& q : hitTri) lo = std::min(lo, glm::dot(h, q)), hi = std::max(hi, glm::dot(h, q));
        pushBlob(clipBlob(clipBlob(quad, h, lo), -h, -hi));
        for (int side = 0; side < 2; ++side) {
            const Vec3 out = side ? h : -h;
            const float edge = side ? hi : -lo;  // past the edge: dot(out, p) > edge
            BlobPolygon beyond = clipBlob(quad, out, edge);
            if (beyond.n < 3) continue;
            Vec3 n2;
            if (!neighbourFace(*hit, nrm, hitTri[0], out, edge, n2)) continue;
            float facing2 = glm::dot(n2, light);
            if (facing2 < 0.12f) continue;
            const float denom = glm::dot(n2, dir);
            if (std::abs(denom) < 1e-3f) continue;
            // Onto the face beyond along the light, from the edge's line it shares with this one.
            const Vec3 onEdge = hitTri[0] + h * ((side ? hi : lo) - glm::dot(h, hitTri[0]));
            const float fade2 = std::clamp((facing2 - 0.12f) / 0.25f, 0.0f, 1.0f);
            for (int i = 0; i < beyond.n; ++i) {
                SpriteVertex& v = beyond.v[i];
                const Vec3 p0 = v.pos - nrm * 0.004f;
                v.pos = p0 + dir * (glm::dot(n2, onEdge - p0) / denom) + n2 * 0.004f;
                v.color.w *= fade2;
            }
            pushBlob(beyond);
        }
    }
}

GLRenderer::Impl::BlobPolygon GLRenderer::Impl::clipBlob(const BlobPolygon& in, Vec3 axis, float min) {
    BlobPolygon out;
    for (int i = 0; i < in.n; ++i) {
        const SpriteVertex& a = in.v[i];
        const SpriteVertex& b = in.v[(i + 1) % in.n];
        const float da = glm::dot(axis, a.pos) - min, db = glm::dot(axis, b.pos) - min;
        if (da >= 0 && out.n < BlobPolygon::kMax) out.v[out.n++] = a;
        if ((da >= 0) != (db >= 0) && out.n < BlobPolygon::kMax) {
            const float t = da / (da - db);
            out.v[out.n++] = {glm::mix(a.pos, b.pos, t), glm::mix(a.uv, b.uv, t), glm::mix(a.color, b.color, t)};
        }
    }
    return out;
}

void GLRenderer::Impl::pushBlob(const BlobPolygon& p) {
    // A fan of up to six corners as two quads (drawSprites draws each as the fan 0-1-2, 0-2-3);
    // a corner repeated makes a quad a triangle.
    if (p.n < 3) return;
    auto at = [&](int i) { return p.v[std::min(i, p.n - 1)]; };
    blobs.push_back(at(0));
    blobs.push_back(at(1));
    blobs.push_back(at(2));
    blobs.push_back(at(3));
    if (p.n <= 4) return;
    blobs.push_back(at(0));
    blobs.push_back(at(3));
    blobs.push_back(at(4));
    blobs.push_back(at(5));
}

bool GLRenderer::Impl::neighbourFace(const Receiver& r, Vec3 nrm, Vec3 onFace, Vec3 out, float edge, Vec3& n2) {
    // A triangle of the same mesh, turned from this face, with two corners on the edge's line.
    const Mesh& m = *r.item->renderer->mesh;
    const Mat4& w = r.item->model;
    const float tol = 1e-3f;
    const size_t n = m.indices.size() / 3 * 3;
    for (size_t i = 0; i < n; i += 3) {
        Vec3 p[3];
        int onEdge = 0;
        for (int k = 0; k < 3; ++k) {
            p[k] = Vec3(w * Vec4(m.positions[m.indices[i + k]], 1.0f));
            onEdge += std::abs(glm::dot(out, p[k]) - edge) < tol && std::abs(glm::dot(nrm, p[k] - onFace)) < tol;
        }
        if (onEdge < 2) continue;
        Vec3 c = glm::cross(p[1] - p[0], p[2] - p[0]);
        const float len = glm::length(c);
        if (len <= 0) continue;
        c /= len;
        if (glm::dot(c, nrm) < 0) c = -c;  // outward like this face's
        if (glm::dot(c, nrm) > 0.999f || std::abs(c.y) > 0.7f) continue;  // this face again, or a cap
        // Beyond the edge, not back across this face.
        if (glm::dot(c, out) <= 0) continue;
        n2 = c;
        return true;
    }
    return false;
}

void GLRenderer::Impl::drawSkyLife(const Material& skyMat, Camera& cam, int& calls) {
    // In view units: x from 0 to the aspect, y from 0 (bottom) to 1, at the far plane. Every
    // cloud and star has its own fixed random numbers; time moves the clouds sideways and the
    // stars' twinkle, the camera's height moves both down a little as it climbs.
    auto lum = [](Color c) { return 0.30f * c.x + 0.59f * c.y + 0.11f * c.z; };
    auto hash = [](uint32_t i, uint32_t salt) {
        uint32_t h = i * 374761393u + salt * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return float((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
    };
    const float night = 1 - std::clamp((lum(skyMat.colorTop) - 0.10f) / 0.20f, 0.0f, 1.0f);
    const float aspect = cam.aspect();
    const float t = std::fmod(Time::time(), 3600.0f);
    const float climb = cam.gameObject().position().y * 0.004f;
    auto wrap = [](float v) { return v - std::floor(v); };
    sprites.clear();
    auto quad = [&](float cx, float cy, float hw, float hh, Color c) {
        sprites.push_back({{cx - hw, cy - hh, -1}, {0, 0}, c});
        sprites.push_back({{cx + hw, cy - hh, -1}, {1, 0}, c});
        sprites.push_back({{cx + hw, cy + hh, -1}, {1, 1}, c});
        sprites.push_back({{cx - hw, cy + hh, -1}, {0, 1}, c});
    };
    size_t clouds = 0;
    if (night < 1) {
        // Four clouds of two blobs each, light against the gradient, fainter near the bottom.
        for (uint32_t i = 0; i < 4; ++i) {
            const float span = aspect + 1.0f;
            const float x = wrap(hash(i, 1) + t * (0.004f + 0.004f * hash(i, 2))) * span - 0.5f;
            const float y = 0.2f + 0.8f * wrap(hash(i, 3) - climb);
            const float w = 0.11f + 0.07f * hash(i, 4);
            const float a = (1 - night) * (0.10f + 0.22f * y);
            const Color c(1, 1, 1, a);
            quad(x, y, w, w * 0.3f, c);
            quad(x + w * (hash(i, 10) - 0.5f) * 1.2f, y - w * 0.08f, w * 0.7f, w * 0.2f, c);
        }
        clouds = sprites.size() / 4;
    }
    if (night > 0) {
        for (uint32_t i = 0; i < 90; ++i) {
            const float x = hash(i, 5) * aspect, y = wrap(hash(i, 6) - climb * 0.5f);
            const float r = 0.0022f + 0.0035f * hash(i, 7);
            const float twinkle = 0.55f + 0.45f * std::sin(t * (1.2f + hash(i, 8)) + 6.2832f * hash(i, 9));
            quad(x, y, r, r, Color(1, 1, 0.92f, night * twinkle * (0.35f + 0.65f * y)));
        }
    }
    if (sprites.empty()) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glUseProgram(sprite.id);
    const Mat4 ortho = glm::ortho(0.0f, aspect, 0.0f, 1.0f, -1.0f, 1.0f);
    glUniformMatrix4fv(sprite.mvp, 1, GL_FALSE, &ortho[0][0]);
    glUniform1i(sprite.tex, 0);
    glActiveTexture(GL_TEXTURE0);
    const size_t total = sprites.size() / 4;
    if (clouds > 0) {
        glBindTexture(GL_TEXTURE_2D, cloudTex);
        drawSprites(sprites.data(), clouds);
        ++calls;
    }
    if (total > clouds) {
        glBindTexture(GL_TEXTURE_2D, dotTex);
        drawSprites(sprites.data() + clouds * 4, total - clouds);
        ++calls;
    }
    glDisable(GL_BLEND);
}

int GLRenderer::Impl::drawCamera(const Scene& scene, Camera& cam, Target& t, float rowScale) {
    int calls = 0;
    // Kept from frame to frame (and camera to camera): a frame allocates nothing once it has grown.
    CameraDrawList& list = drawList;
    collectDrawList(scene, cam, list);
    const bool full = fullLight && meshFull.id;
    const bool screen = !cam.targetTexture;
    // The key light: fixed in the world, from above and in front, a little to the screen's
    // right for a camera on +z, so that each face of a turning octagon gets its own shade. The
    // full light's comes from higher up so that shadows fall on the column below what casts them.
    const Vec3 light = full ? glm::normalize(Vec3(-0.3f, 0.62f, 0.72f)) : glm::normalize(Vec3(-0.25f, 0.5f, 0.85f));
    // Only the first screen camera of a frame has shadows.
    int uncounted = 0;
    const bool owner = full && shadows && blobTex && screen && !cam.orthographic && shadowFrame != frames + 1;
    if (owner) shadowFrame = frames + 1;
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    // A screen camera draws in the view above the platform's bottom strip; clears keep to it too.
    const int y0 = std::clamp(int(std::lround(cam.pixelOffsetY() * rowScale)), 0, std::max(0, t.height - 1));
    glViewport(0, y0, t.width, t.height - y0);
    // The scene's own picture at the view's size is copied texel for pixel from row y0 up, so
    // what lies below is never read and the clear needs no scissor (llvmpipe draws a scissored
    // clear as a quad of its own). Scaled, the copy's filter reads the row below y0 as well.
    if (y0 > 0 && !(&t == &scene3d && t.width == width && t.height == height)) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, y0, t.width, t.height - y0);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    glDepthMask(GL_TRUE);
    if (cam.clearColor) {
        Color c = cam.backgroundColor;
        glClearColor(c.x, c.y, c.z, c.w);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    const Vec3 eye = cam.gameObject().position();
    // The sky: the plain look paints it first, under everything; the full light paints it after
    // the opaque meshes, at the far plane, so that the pixels they cover are not shaded twice.
    auto drawSky = [&]() {
        glDisable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glUseProgram(sky.id);
        glUniform4fv(sky.bottom, 1, &list.sky->color[0]);
        glUniform4fv(sky.top, 1, &list.sky->colorTop[0]);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++calls;
        // Like the shadows', these calls stay out of the count: it is the draw list's, the
        // same on every backend.
        if (full) drawSkyLife(*list.sky, cam, uncounted);
    };
    if (list.sky && !full) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);  // whatever the frame before left: the sky's triangle is not culled
        drawSky();
    }
    // The view mirrors z (local +z looks into the screen), so outside faces wind clockwise.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    const Mat4 viewProj = cam.projectionMatrix() * cam.viewMatrix();
    auto setUp = [&](const MeshProgram& mp) {
        glUseProgram(mp.id);
        glUniformMatrix4fv(mp.viewProj, 1, GL_FALSE, &viewProj[0][0]);
        glUniform3fv(mp.lightDir, 1, &light[0]);
        glUniform3fv(mp.camPos, 1, &eye[0]);
        glUniform1i(mp.tex, 0);
        if (!full) return;
        Vec3 ambSky(1), ambGround(1);
        if (list.sky) {
            ambSky = 1.12f * ambientTint(glm::mix(list.sky->colorTop, list.sky->color, 0.5f));
            ambGround = 0.72f * ambientTint(list.sky->color);
        }
        glUniform3fv(mp.ambSky, 1, &ambSky[0]);
        glUniform3fv(mp.ambGround, 1, &ambGround[0]);
        // Fog toward the sky behind: only where there is a sky, and not in orthographic views.
        const bool fog = list.sky && !cam.orthographic;
        const float fogParams[4] = {14.0f, 40.0f, 0.5f, fog ? 1.0f : 0.0f};
        const Color none(0);
        glUniform4fv(mp.fog, 1, fogParams);
        glUniform4fv(mp.fogBottom, 1, list.sky ? &list.sky->color[0] : &none[0]);
        glUniform4fv(mp.fogTop, 1, list.sky ? &list.sky->colorTop[0] : &none[0]);
    };
    const MeshProgram* current = full ? &meshFull : &mesh;
    setUp(*current);
    glActiveTexture(GL_TEXTURE0);
    // A mirrored object (a negative scale) turns its faces' winding round.
    bool mirrored = false;
    auto drawItem = [&](const DrawItem& it) {
        GLsizei count = 0;
        const GpuMesh* info = nullptr;
        GLuint vao = meshVao(it.renderer->mesh, count, &info);
        if (!count) return;
        const glm::mat3 m3(it.model);
        const bool flip = glm::determinant(m3) < 0;
        if (flip != mirrored) {
            glFrontFace(flip ? GL_CCW : GL_CW);
            mirrored = flip;
        }
        const MeshProgram* want = full ? &meshFull : &mesh;
        if (want != current) {
            current = want;
            glUseProgram(current->id);
        }
        const MeshProgram& mp = *current;
        glm::mat3 nm = glm::transpose(glm::inverse(m3));
        const Material& m = *it.material;
        bool lit = m.shader == ShaderKind::Lit || m.shader == ShaderKind::Transparent;
        glUniformMatrix4fv(mp.model, 1, GL_FALSE, &it.model[0][0]);
        glUniformMatrix3fv(mp.normalMat, 1, GL_FALSE, &nm[0][0]);
        glUniform4fv(mp.color, 1, &m.color[0]);
        glUniform1f(mp.emission, m.emission);
        glUniform1f(mp.shine, m.shine);
        glUniform1i(mp.lit, lit ? 1 : 0);
        if (full) {
            // The groove along the edges, for meshes tall enough to be a block's side.
            const float perUnit = glm::length(Vec3(it.model[1]));
            const bool tall = (info->maxY - info->minY) * perUnit >= 0.5f;
            glUniform3f(mp.boundsY, info->minY, info->maxY, tall ? perUnit : 1e4f);
        }
        glBindTexture(GL_TEXTURE_2D, texture(m.texture));
        glBindVertexArray(vao);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
        ++calls;
    };
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // On llvmpipe the screen's opaque meshes go to the rasteriser's threads in parts of some
    // sixteen draws: they shade the first parts while this thread still runs the vertex work
    // and binning of the next (about half a millisecond of a 1080 x 1920 level frame). The parts
    // follow one another in order, so the picture is the same.
    const bool handOver = softwareRaster && screen;
    size_t drawn = 0;
    for (const DrawItem& it : list.opaque) {
        drawItem(it);
        if (handOver && ++drawn % 16 == 0) glFlush();
    }
    if (handOver) glFlush();
    // The blobs are worked out on this thread while the rasteriser shades what was handed over.
    if (owner) collectBlobs(list.opaque, cam, light);
    if (list.sky && full) {
        if (mirrored) glFrontFace(GL_CW);
        mirrored = false;
        glDisable(GL_CULL_FACE);
        drawSky();
        glEnable(GL_CULL_FACE);
        glUseProgram(current->id);
    }
    if (owner && !blobs.empty()) {
        // Over the opaque meshes, each blob darkening what lies under it; pulled a little toward
        // the camera against the surface it lies on. Outside the draw list's count like the sky's extras.
        if (mirrored) glFrontFace(GL_CW);
        mirrored = false;
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -4.0f);
        glUseProgram(sprite.id);
        glUniformMatrix4fv(sprite.mvp, 1, GL_FALSE, &viewProj[0][0]);
        glUniform1i(sprite.tex, 0);
        glBindTexture(GL_TEXTURE_2D, blobTex);
        drawSprites(blobs.data(), blobs.size() / 4);
        ++uncounted;
        glDisable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_CULL_FACE);
        glUseProgram(current->id);
    }
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const DrawItem& it : list.transparent) drawItem(it);
    if (mirrored) glFrontFace(GL_CW);
    if (!list.particles.empty()) {
        glDisable(GL_CULL_FACE);
        glUseProgram(sprite.id);
        glUniformMatrix4fv(sprite.mvp, 1, GL_FALSE, &viewProj[0][0]);
        glUniform1i(sprite.tex, 0);
        glBindTexture(GL_TEXTURE_2D, dotTex);
        Quat rot = cam.gameObject().rotation();
        Vec3 right = rot * kRight, up = rot * kUp;
        for (ParticleSystem* ps : list.particles) {
            sprites.clear();
            for (const auto& p : ps->particles()) {
                Vec3 c = ps->worldPositionOf(p);
                float h = ps->sizeOf(p) * 0.5f;
                Color col = ps->colorOf(p);
                Vec3 r = right * h, u = up * h;
                sprites.push_back({c - r - u, {0, 0}, col});
                sprites.push_back({c + r - u, {1, 0}, col});
                sprites.push_back({c + r + u, {1, 1}, col});
                sprites.push_back({c - r + u, {0, 1}, col});
            }
            drawSprites(sprites.data(), sprites.size() / 4);
            ++calls;
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    return calls;
}

int GLRenderer::Impl::drawOverlay(const OverlayList& overlay, size_t from) {
    const auto& quads = overlay.quads();
    if (quads.empty()) return 0;
    int calls = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, view->fbo);
    glViewport(0, 0, view->width, view->height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(sprite.id);
    Mat4 ortho = glm::ortho(0.0f, float(view->width), 0.0f, float(view->height), -1.0f, 1.0f);
    glUniformMatrix4fv(sprite.mvp, 1, GL_FALSE, &ortho[0][0]);
    glUniform1i(sprite.tex, 0);
    glActiveTexture(GL_TEXTURE0);
    static std::vector<OverlayBatch> batches;  // main thread only; kept so a frame allocates nothing
    batchOverlay(quads, batches, from);
    for (const OverlayBatch& b : batches) {
        const OverlayQuad& first = quads[b.first];
        GLuint tex = whiteTex;
        if (first.renderTexture) {
            Target* t = target(first.renderTexture);
            tex = t ? t->color : whiteTex;
            glBindFramebuffer(GL_FRAMEBUFFER, view->fbo);  // target() may have bound a new one
        } else if (first.image) {
            tex = texture(first.image);
        }
        bool clip = first.clipMin.x <= first.clipMax.x && first.clipMin.y <= first.clipMax.y;
        if (clip) {
            glEnable(GL_SCISSOR_TEST);
            int x0 = int(std::floor(first.clipMin.x)), y0 = int(std::floor(first.clipMin.y));
            int x1 = int(std::ceil(first.clipMax.x)), y1 = int(std::ceil(first.clipMax.y));
            glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        sprites.clear();
        for (size_t i = b.first; i < b.first + b.count; ++i) {
            const OverlayQuad& q = quads[i];
            const Vec4& uv = q.uv;
            sprites.push_back({{q.min.x, q.min.y, 0}, {uv.x, uv.y}, q.color});
            sprites.push_back({{q.max.x, q.min.y, 0}, {uv.z, uv.y}, q.color});
            sprites.push_back({{q.max.x, q.max.y, 0}, {uv.z, uv.w}, q.color});
            sprites.push_back({{q.min.x, q.max.y, 0}, {uv.x, uv.w}, q.color});
        }
        glBindTexture(GL_TEXTURE_2D, tex);
        drawSprites(sprites.data(), b.count);
        ++calls;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    return calls;
}

namespace {
RenderScale& defaultScale() {
    static RenderScale s;
    return s;
}
}  // namespace

GLRenderer::GLRenderer(Window& window) : impl_(std::make_unique<Impl>()) {
    impl_->scale = defaultScale();
    impl_->ok = impl_->start(&window);
}

GLRenderer::GLRenderer(int width, int height) : impl_(std::make_unique<Impl>()) {
    impl_->ownWindow = std::make_unique<Window>();
    impl_->scale = defaultScale();
    Window::Options o;
    o.width = std::max(1, width);
    o.height = std::max(1, height);
    o.hidden = true;
    o.vsync = false;
    o.resizable = false;
    o.title = "Zellik (off-screen)";
    impl_->offscreen = true;
    impl_->width = o.width;
    impl_->height = o.height;
    if (impl_->ownWindow->open(o)) {
        impl_->ok = impl_->start(impl_->ownWindow.get());
    } else {
        logLine("render: no window for off-screen drawing, the GL renderer draws nothing");
    }
    if (Engine::hasCurrent()) Engine::current().input().setScreenSize(o.width, o.height);
}

GLRenderer::~GLRenderer() = default;

void GLRenderer::setDefaultRenderScale(RenderScale s) { defaultScale() = s; }
RenderScale GLRenderer::defaultRenderScale() { return defaultScale(); }

void GLRenderer::setRenderScale(RenderScale s) {
    s.share = std::clamp(std::isfinite(s.share) ? s.share : 1.0f, RenderScale::kMinShare, 1.0f);
    impl_->scale = s;
    impl_->autoCap = 0;  // the automatic share starts again from its cap
    impl_->updateShare(false);
}

void GLRenderer::finish() {
    if (impl_->ok) glFinish();
}

float GLRenderer::renderShare() const { return impl_->share; }
int GLRenderer::sceneWidth() const { return impl_->sceneW; }
int GLRenderer::sceneHeight() const { return impl_->sceneH; }

void GLRenderer::setLighting(bool full, bool shadows) {
    impl_->fullLight = full;
    impl_->shadows = shadows;
}

void GLRenderer::Impl::updateShare(bool measure) {
    if (!scale.automatic) {
        share = std::clamp(std::isfinite(scale.share) ? scale.share : 1.0f, RenderScale::kMinShare, 1.0f);
        return;
    }
    // Off-screen (screenshots, tests) there is no frame time to follow: full size.
    const float cap = offscreen ? 1.0f : std::min(1.0f, float(RenderScale::kAutoRows) / float(std::max(1, height)));
    if (cap != autoCap) {
        // A new view size (or the first frame): start at the cap, measure afresh.
        autoCap = cap;
        share = cap;
        autoFrames = 0;
        frameMs.clear();
    }
    if (!measure) return;
    // The frame time of the last 60 frames (after 30 frames to settle): their median above
    // 20 ms steps down by 15 % per side, under 12 ms up again; the cost follows the pixel count,
    // so one step down from 20 ms lands near 14.5 ms and does not step back up.
    if (++autoFrames <= 30) return;
    frameMs.push_back(Time::unscaledDeltaTime() * 1000.0f);
    if (frameMs.size() < 60) return;
    std::nth_element(frameMs.begin(), frameMs.begin() + 30, frameMs.end());
    const float median = frameMs[30];
    const float floor = std::min(cap, RenderScale::kAutoMinShare);
    float next = share;
    if (median > 20.0f) next = std::max(floor, share * 0.85f);
    else if (median < 12.0f) next = std::min(cap, share / 0.85f);
    if (next != share) logLine("render: frames take " + std::to_string(int(median + 0.5f)) + " ms; the 3D scene now at " +
                               std::to_string(int(next * 100 + 0.5f)) + " % of the view's size");
    share = next;
    autoFrames = 0;
    frameMs.clear();
}

bool GLRenderer::ok() const { return impl_->ok; }
int GLRenderer::width() const { return impl_->ok ? impl_->width : Renderer::width(); }
int GLRenderer::height() const { return impl_->ok ? impl_->height : Renderer::height(); }
std::string GLRenderer::glVersion() const { return impl_->version; }

void GLRenderer::drawFrame() {
    Impl& g = *impl_;
    if (!g.ok) return;
    Window* w = g.window;
    if (!g.offscreen) {
        g.width = std::max(1, w->width());
        g.height = std::max(1, w->height());
    } else if (Engine::current().input().screenWidth() != g.width ||
               Engine::current().input().screenHeight() != g.height) {
        Engine::current().input().setScreenSize(g.width, g.height);
    }
    // A full-screen panel on top hides every screen camera's picture: those are not drawn.
    const size_t cover = coveringQuad(overlay_.quads(), g.width, g.height);
    const bool covered = cover < overlay_.quads().size();
    bool screenCleared = covered;
    // The screen cameras draw into the smaller scene picture when the render scale asks for one;
    // it is scaled up into the view before the overlay is drawn over it.
    g.updateShare(!g.offscreen && !covered && !g.holdSwap);
    const int sw = std::max(1, int(std::lround(g.width * g.share)));
    const int sh = std::max(1, int(std::lround(g.height * g.share)));
    const bool scaled = sw < g.width || sh < g.height;
    // In a window the 3D scene always has a picture of its own (the window's has no depth
    // buffer) and is copied into the window's; offscreen it is drawn into the view's picture
    // when not scaled.
    const bool apart = scaled || !g.offscreen;
    if (!g.offscreen) {
        if (g.main.fbo) destroyTarget(g.main);
        g.screen.width = g.width;
        g.screen.height = g.height;
        g.view = &g.screen;
    } else {
        g.view = &g.main;
        // The view's picture has a depth buffer only when the 3D scene is drawn into it: the UI
        // needs none, and without one the upscale stays on llvmpipe's fast path.
        if (g.main.width != g.width || g.main.height != g.height || !g.main.fbo || (g.main.depth != 0) == scaled) {
            if (!createTarget(g.main, g.width, g.height, scaled ? 0 : 24, g.gles)) return;
        }
    }
    Target& view = *g.view;
    const Scene& scene = Engine::current().scene();
    // The platform's strip below the view starts black; whatever it shows is drawn over it.
    // With the scene drawn apart the view's picture has no depth buffer, and the strip is
    // filled by the sky's program, black to black: llvmpipe carries out a clear cut by a
    // scissor as a quad drawn with shaders and a triangle set-up of its own, built afresh at
    // every start (some 15 ms before the first frame), where the sky's are built anyway (and
    // clearing the whole window instead costs a full-size fill every frame).
    if (const int strip = Engine::current().input().viewInsetBottom(); strip > 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, view.fbo);
        const int rows = std::min(strip, view.height);
        if (apart) {
            glViewport(0, 0, view.width, rows);
            glDisable(GL_SCISSOR_TEST);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            glDisable(GL_CULL_FACE);
            glUseProgram(g.sky.id);
            glUniform4f(g.sky.bottom, 0, 0, 0, 1);
            glUniform4f(g.sky.top, 0, 0, 0, 1);
            glBindVertexArray(g.emptyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glBindVertexArray(0);
        } else {
            glViewport(0, 0, view.width, view.height);
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, view.width, rows);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        }
    }
    if (apart && (g.scene3d.width != sw || g.scene3d.height != sh || !g.scene3d.fbo)) {
        // A new size (the render scale stepping): the old picture is let go of first rather
        // than held beside the new one (at 1080 x 1920 some 5 MB more at the step).
        if (g.scene3d.fbo) {
            destroyTarget(g.scene3d);
            letGoOfDeleted();
        }
        if (!createTarget(g.scene3d, sw, sh, 24, g.gles)) return;
    } else if (!apart && g.scene3d.fbo) {
        destroyTarget(g.scene3d);
    }
    g.sceneW = apart ? sw : g.width;
    g.sceneH = apart ? sh : g.height;
    bool sceneDrawn = false;
    camerasInDrawOrder(scene, g.cameras);
    for (Camera* cam : g.cameras) {
        if (covered && !cam->targetTexture) continue;
        Target* t = apart ? &g.scene3d : &g.main;
        if (cam->targetTexture) {
            t = g.target(cam->targetTexture);
            if (!t) continue;
            cam->targetTexture->lastRenderedFrame = Time::frameCount();
        } else {
            screenCleared = true;
            sceneDrawn = true;
        }
        drawCalls_ += g.drawCamera(scene, *cam, *t, t == &g.scene3d ? float(sh) / g.height : 1.0f);
    }
    if (apart && sceneDrawn) {
        // Above the platform's bottom strip only: the strip keeps what was drawn for it.
        const int strip = std::clamp(Engine::current().input().viewInsetBottom(), 0, g.height - 1);
        const int stripScaled = std::clamp(int(std::lround(strip * float(sh) / g.height)), 0, sh - 1);
        // One quad over the view, a plain texture read and no blending: filtered when scaled up,
        // texel for pixel when the sizes match. With the view's picture stored blue-first and no
        // depth buffer beside it, llvmpipe draws such a quad on its fast path for plain textured
        // rectangles: about half the time of the general one (which an oversized triangle or a
        // depth buffer sends it down). A framebuffer blit would copy the same, but llvmpipe
        // carries it out with shaders of its own built afresh at every start (some 50 ms before
        // the first frame shows), where the upscale program's come from the driver's cache.
        const GLint filter = scaled ? GL_LINEAR : GL_NEAREST;
        glBindFramebuffer(GL_FRAMEBUFFER, view.fbo);
        glViewport(0, strip, g.width, g.height - strip);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glUseProgram(g.upscale.id);
        glUniform1i(g.upscale.tex, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, g.scene3d.color);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        const float v0 = float(stripScaled) / sh;
        const Color white(1);
        const SpriteVertex quad[4] = {{{0, 0, 0}, {0, v0}, white},
                                      {{1, 0, 0}, {1, v0}, white},
                                      {{1, 1, 0}, {1, 1}, white},
                                      {{0, 1, 0}, {0, 1}, white}};
        g.drawSprites(quad, 1);
        glViewport(0, 0, g.width, g.height);
    }
    if (!screenCleared) {
        // No screen camera: show black, not the last frame.
        glBindFramebuffer(GL_FRAMEBUFFER, view.fbo);
        glViewport(0, 0, view.width, view.height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    drawCalls_ += g.drawOverlay(overlay_, covered ? cover : 0);
    if (!g.offscreen && !g.holdSwap) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        w->swap();
    }
    if (++g.frames % 120 == 0) g.sweep();
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        static int reported = 0;
        if (reported++ < 5) logLine("render: GL error " + std::to_string(err) + " in a frame");
    }
}

bool GLRenderer::readPixels(const RenderTexture* rt, Image2D& out) {
    Impl& g = *impl_;
    if (!g.ok) return false;
    if (!rt && !g.offscreen) {
        // The window's picture: what a swap leaves in it is undefined, so the last frame is
        // drawn again (the scene has not moved since) and read before any swap.
        if (!g.frames || !Engine::hasCurrent()) return false;
        const int calls = drawCalls_;
        g.holdSwap = true;
        drawFrame();
        g.holdSwap = false;
        drawCalls_ = calls;
    }
    const Target* t = g.view;
    if (rt) {
        auto it = g.targets.find(rt);
        if (it == g.targets.end() || it->second.source.expired() || !it->second.target.fbo) return false;
        t = &it->second.target;
    }
    if (!t->fbo && t != &g.screen) return false;
    out.width = t->width;
    out.height = t->height;
    out.rgba.assign(size_t(t->width) * t->height * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t->fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    ++out.version;
    return glGetError() == GL_NO_ERROR;
}

bool GLRenderer::screenshot(const std::string& pngPath) {
    Image2D img;
    if (!readPixels(nullptr, img)) {
        logLine("screenshot: no frame drawn yet, nothing written to " + pngPath);
        return false;
    }
    return writePng(pngPath, img);
}

}  // namespace zk
