// The GUI draw list and its renderer on the recording device: the layers' arrays, the
// pass's steps and states, each kind's draws, the image alpha states, the tooltip and
// failed draws.
#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <tuple>

#include "engine/Profiler.h"
#include "graphics/GuiFixture.h"
#include "platform/DirectXErrors.h"

namespace {

using guitest::GuiFixture;
using platform::PrimitiveType;
using platform::RenderState;

// An empty subclass, so these tests share GuiFixture's view, device and frame() under their own
// suite name.
class GuiDrawList : public GuiFixture {};

// A circle command as the widgets queue it: centre and radius (a fraction of the width).
void queueCircle(View& view, float x, float y, float radius, uint32_t colour) {
    // The command is filled field by field and handed to addDrawCommand. The radius rides in
    // points[1].x, and points[1].y is left at 0.
    GuiDrawCommand command;
    command.kind = GuiDrawKind::Circle;
    command.points[0] = {x, y};
    command.points[1] = {radius, 0.0f};
    command.color = colour;
    view.addDrawCommand(command);
}

// Covers three things: queueing copies the command, the layer's array starts at 50 entries and
// holds 100 once a 51st arrives, and after a frame the same storage is refilled.
TEST_F(GuiDrawList, CommandsAreCopiedIntoTheCurrentLayerWhoseArrayGrowsByFiftyAndIsReused) {
    GuiDrawCommand command;
    command.kind = GuiDrawKind::Text;
    command.text = "first";
    // Layer 1 is chosen so that layer 0 staying empty shows the command went to the current layer
    // only.
    view->drawLayer = 1;
    view->addDrawCommand(command);
    // Changing the local after queueing must not reach the stored entry, which proves a copy was
    // taken.
    command.text = "changed after queueing";
    const GuiDrawLayer& layer = view->drawLayerForTests(1);
    ASSERT_EQ(layer.count, 1);
    EXPECT_EQ(layer.commands[0].text, "first");
    EXPECT_EQ(layer.commands.capacity(), 50u);
    EXPECT_EQ(view->drawLayerForTests(0).count, 0);

    // Fifty more commands make 51, one past the first block of 50.
    for (int i = 1; i < 51; ++i) view->addDrawCommand(command);
    EXPECT_EQ(layer.count, 51);
    EXPECT_EQ(layer.commands.capacity(), 100u);
    // The buffer address is kept so the refill after the frame can be checked against it.
    const GuiDrawCommand* storage = layer.commands.data();

    // Drawn and emptied; the next frame fills the same entries.
    frame();
    // The frame sets count back to 0 but keeps the array's entries and capacity.
    EXPECT_EQ(layer.count, 0);
    EXPECT_EQ(view->drawLayer, 0);
    // frame() left drawLayer at 0, so layer 1 has to be chosen again.
    view->drawLayer = 1;
    // Sixty commands fit in the 100 entries already held, so no new buffer is needed and data()
    // must stay at the saved address.
    for (int i = 0; i < 60; ++i) view->addDrawCommand(command);
    EXPECT_EQ(layer.commands.data(), storage);
    EXPECT_EQ(layer.commands.capacity(), 100u);
    EXPECT_EQ(layer.count, 60);
}

// The profiler sections of the pass in the order they open, nested ones included.
std::vector<std::string>* openedSections = nullptr;
// Serves as the profiler's tick source. Each read with a section on top of the stack toggles that
// (depth, id) pair in the set: the first read counts as the section opening and the next as it
// closing. Only names beginning with render_GUI are recorded, and the returned tick is always 0.
uint32_t recordSection() {
    // Static, so open pairs persist across every call for the life of the process.
    static std::set<std::pair<int, int>> open;
    Profiler& profiler = getProfiler();
    const ProfilerNode* node = profiler.stackEntry(profiler.depth() - 1);
    if (!node || !openedSections) return 0;
    const std::pair<int, int> key{profiler.depth(), node->id};
    // A pair already in the set is a second read, so it is removed and nothing is recorded.
    if (open.erase(key)) return 0;  // the section ends
    open.insert(key);
    const std::string name = getProfilerSectionName(node->id);
    // rfind from position 0 matches only at the start, which makes this a prefix test.
    if (name.rfind("render_GUI", 0) == 0) openedSections->push_back(name);
    return 0;
}

// Checks the four top-level sections of the GUI pass and their order, the device state the pass
// sets, and the drawing of layers by index, with the tooltip last.
TEST_F(GuiDrawList, RenderGuiRunsItsStepsInOrderAndLeavesLayerZero) {
    std::vector<std::string> sections;
    openedSections = &sections;
    getProfiler().setTickSource(&recordSection);

    // An empty frame still runs every step.
    view->setFog(true, 0xFF102030u, 1.0f, 2.0f);
    // A nonzero layer before the frame shows that the pass itself returns drawLayer to 0.
    view->drawLayer = 1;
    frame();
    // Even with nothing queued, all four top-level sections open in this order.
    EXPECT_EQ(sections, (std::vector<std::string>{"render_GUI_1", "render_GUI_2", "render_GUI_EditBox", "render_GUI_3"}));
    EXPECT_TRUE(device->draws().empty());
    EXPECT_EQ(view->drawLayer, 0);
    EXPECT_EQ(view->lastDrawKind, 5);
    // Pixel transforms, no depth, no lighting, clamped sampling; fog back on afterwards.
    EXPECT_EQ(device->getRenderState(RenderState::Lighting), 0u);
    EXPECT_EQ(device->getRenderState(RenderState::ZEnable), 0u);
    EXPECT_EQ(device->getRenderState(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(device->getRenderState(RenderState::FogEnable), 1u);
    EXPECT_EQ(device->getSamplerState(0, platform::SamplerState::AddressU), platform::rs(platform::TextureAddress::Clamp));
    EXPECT_EQ(device->getSamplerState(0, platform::SamplerState::AddressV), platform::rs(platform::TextureAddress::Clamp));
    const vmath::Matrix4 world = device->getTransform(platform::TransformKind::World);
    // The world transform moves the origin to the screen centre, half of 1024 by 768. For example,
    // pixel x 1024 becomes 512, and 512 × 2/1024 gives 1.
    EXPECT_EQ(world.m[3][0], -512.0f);
    EXPECT_EQ(world.m[3][1], -384.0f);
    const vmath::Matrix4 projection = device->getTransform(platform::TransformKind::Projection);
    // These scales map the centred pixels onto -1..1 in each axis.
    EXPECT_FLOAT_EQ(projection.m[0][0], 2.0f / 1024);
    EXPECT_FLOAT_EQ(projection.m[1][1], 2.0f / 768);
    EXPECT_FLOAT_EQ(projection.m[2][2], 0.1f);
    EXPECT_EQ(projection.m[3][0], 0.0f);

    // Layers 0, 1, 2 in order (each inside its kind's section, within render_GUI_2); the
    // tooltip over layer 2, which runs again after it.
    sections.clear();
    // Layers are filled in the order 2, 0, 1, so the draw order below can only come from the layer
    // index.
    view->drawLayer = 2;
    view->drawRect(0.1f, 0.1f, 0.2f, 0.2f, 0, 0xFF000002u);
    view->drawLayer = 0;
    view->drawRect(0.1f, 0.1f, 0.2f, 0.2f, 0, 0xFF000000u);
    view->drawLayer = 1;
    view->drawText(0.3f, 0.3f, "label", 0, false, false, 0xFFFFFFFFu, 0);
    view->tooltip = "tip";
    // Expected sections: layer 0's rect, layer 1's text and layer 2's rect each open their kind's
    // section under render_GUI_2. The tooltip's box and outline share one Rect section, then its
    // text follows under render_GUI_3.
    frame();
    // The tick source and the recording target are cleared so later tests record nothing.
    getProfiler().setTickSource(nullptr);
    openedSections = nullptr;
    EXPECT_EQ(sections, (std::vector<std::string>{"render_GUI_1", "render_GUI_2", "render_GUI_Rect", "render_GUI_Text",
                                                  "render_GUI_Rect", "render_GUI_EditBox", "render_GUI_3",
                                                  "render_GUI_Rect", "render_GUI_Text"}));
    // Six draws: one per layer (0, 1, 2), then three for the tooltip.
    ASSERT_EQ(device->draws().size(), 6u);
    EXPECT_EQ(device->draws()[0].diffuse(0), 0xFF000000u);
    // The text draw carries texture coordinates, unlike the untextured rects around it.
    EXPECT_EQ(device->draws()[1].fvf, platform::Fvf::Xyz | platform::Fvf::Diffuse | platform::Fvf::Tex1);
    EXPECT_EQ(device->draws()[2].diffuse(0), 0xFF000002u);
    EXPECT_EQ(device->draws()[3].diffuse(0), 0xFF000000u);  // the tooltip's opaque box
    EXPECT_EQ(device->draws()[4].diffuse(0), 0xFF808080u);  // and its outline
    EXPECT_EQ(device->draws()[5].diffuse(0), 0xFFC8C8C8u);  // and its text
    // Fog and lighting are off during every GUI draw, though fog reads 1 again once the pass ends.
    for (const platform::RecordedDraw& draw : device->draws()) {
        EXPECT_EQ(draw.states.get(RenderState::FogEnable), 0u);
        EXPECT_EQ(draw.states.get(RenderState::Lighting), 0u);
    }
    // The tooltip is consumed by the frame and must be set again to show next time.
    EXPECT_TRUE(view->tooltip.empty());
    EXPECT_EQ(view->drawLayer, 0);
    // lastDrawKind follows the last draw made, which here is the tooltip's text.
    EXPECT_EQ(view->lastDrawKind, static_cast<int>(GuiDrawKind::Text));
}

// The sections open whenever the GUI reads its tick (the floating texts read it first).
std::vector<int32_t> sectionsAtGuiTicks;
// Notes the id of the section on top whenever the GUI reads its tick. A stack no deeper than one
// entry is noted as 0. The fixed return of 1000 serves as the tick.
uint32_t noteSectionAtGuiTick() {
    Profiler& profiler = getProfiler();
    const ProfilerNode* node = profiler.depth() > 1 ? profiler.stackEntry(profiler.depth() - 1) : nullptr;
    sectionsAtGuiTicks.push_back(node ? node->id : 0);
    return 1000;
}

// The first GUI tick read in a frame must already fall inside render_GUI_1.
TEST_F(GuiDrawList, FloatingTextsAreDrawnInsideTheFirstSection) {
    sectionsAtGuiTicks.clear();
    setGuiTickSourceForTests(&noteSectionAtGuiTick);
    view->addFloatingText("hit", {0.5f, 0.5f, 0.0f}, 0xFFFFFFFFu, 0.5f, 3.0f, true);
    frame();
    // The GUI tick source is reset so other tests are not affected.
    setGuiTickSourceForTests(nullptr);
    ASSERT_FALSE(sectionsAtGuiTicks.empty());
    EXPECT_STREQ(getProfilerSectionName(sectionsAtGuiTicks[0]), "render_GUI_1");
}

// One row per kind: what is queued, and the draws it gives.
struct ExpectedDraw {
    PrimitiveType type;
    uint32_t primitives;
    bool indexed;
    // Only the listed points are compared, which can be fewer than the draw's vertices.
    std::vector<std::pair<float, float>> corners;  // pixels, y up
    // Every vertex of the draw must carry this colour.
    uint32_t colour;
};

// Each case queues one shape, runs a frame and compares primitive type, count, indexing, vertex
// format, positions, colours and indices.
TEST_F(GuiDrawList, EachKindDrawsItsPrimitivesAtTruncatedPixels) {
    // Screen aspect, about 1.333. It scales the circle's y offsets, so a radius given as a
    // fraction of the width stays round in pixels.
    const float a = 1024.0f / 768.0f;
    // A horizontal line 0.002 thick: the quad's corners lie 0.002 above and below it.
    const float lineY = 0.5f;
    // With 24 segments and 25 points, six steps make a quarter turn. For point 6, cos is about 0
    // and sin about 1.
    const float angle6 = 6 * 0.2617993950843811f;
    struct Case {
        const char* name;
        std::function<void(View&)> queue;
        std::vector<ExpectedDraw> draws;
    };
    const Case cases[] = {
        // A rectangle holds the pixels its clicks answer: columns 103 (102.4) to 307 (307.2),
        // rows 154 (153.6) to 307 (307.2) from the top, so 614 to 461 up from the bottom. The
        // fill's edges lie half a pixel outside them, the outline on their centres.
        {"rect fill and outline",
         [](View& v) { v.drawRect(0.3f, 0.4f, 0.1f, 0.2f, 0xFF00FF00u, 0x80FF0000u); },
         {{PrimitiveType::TriangleList, 2, true, {{102.5f, 614.5f}, {307.5f, 614.5f}, {307.5f, 460.5f}, {102.5f, 460.5f}}, 0x80FF0000u},
          {PrimitiveType::LineStrip, 4, false, {{103.0f, 614.0f}, {307.0f, 614.0f}, {307.0f, 461.0f}, {103.0f, 461.0f}, {103.0f, 614.0f}}, 0xFF00FF00u}}},
        {"rect outline only",
         [](View& v) { v.drawRect(0.1f, 0.2f, 0.3f, 0.4f, 0xFF00FF00u, 0); },
         {{PrimitiveType::LineStrip, 4, false, {{103.0f, 614.0f}}, 0xFF00FF00u}}},
        {"rect between two pixel centres",
         [](View& v) { v.drawRect(0.1f, 0.2f, 0.1003f, 0.2004f, 0xFF00FF00u, 0x80FF0000u); },
         {}},
        {"triangle fill and outline",
         [](View& v) { v.drawTriangle(0.5f, 0.5f, 0.25f, 0.75f, 0.25f, 0.25f, 0xFF0000FFu, 0x500000FFu); },
         {{PrimitiveType::TriangleList, 1, true, {{px(0.5f), py(0.5f)}, {px(0.25f), py(0.75f)}, {px(0.25f), py(0.25f)}}, 0x500000FFu},
          {PrimitiveType::LineStrip, 3, false, {{px(0.5f), py(0.5f)}, {px(0.25f), py(0.75f)}, {px(0.25f), py(0.25f)}, {px(0.5f), py(0.5f)}}, 0xFF0000FFu}}},
        {"triangle fill only",
         [](View& v) { v.drawTriangle(0.5f, 0.5f, 0.25f, 0.75f, 0.25f, 0.25f, 0, 0x500000FFu); },
         {{PrimitiveType::TriangleList, 1, true, {{px(0.5f), py(0.5f)}}, 0x500000FFu}}},
        {"line of width 0",
         [](View& v) { v.drawLine(0.1f, 0.1f, 0.9f, 0.6f, 0xFFFFFF00u, 0.0f); },
         {{PrimitiveType::LineList, 1, false, {{px(0.1f), py(0.1f)}, {px(0.9f), py(0.6f)}}, 0xFFFFFF00u}}},
        {"thick horizontal line",
         [&](View& v) { v.drawLine(0.2f, lineY, 0.8f, lineY, 0xFFFFFF00u, 0.002f); },
         {{PrimitiveType::TriangleList, 2, true,
           {{px(0.2f), py(lineY - 0.002f)}, {px(0.8f), py(lineY - 0.002f)}, {px(0.8f), py(lineY + 0.002f)}, {px(0.2f), py(lineY + 0.002f)}},
           0xFFFFFF00u}}},
        {"circle",
         [](View& v) { queueCircle(v, 0.5f, 0.5f, 0.1f, 0xFF00FFFFu); },
         {{PrimitiveType::LineStrip, 24, false,
           {{px(0.6f), py(0.5f)}}, 0xFF00FFFFu}}},
    };
    // frame() is run after each case, so every case starts with an empty queue and a fresh record
    // of draws.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.queue(*view);
        frame();
        ASSERT_EQ(device->draws().size(), c.draws.size());
        for (size_t i = 0; i < c.draws.size(); ++i) {
            SCOPED_TRACE(i);
            const platform::RecordedDraw& draw = device->draws()[i];
            const ExpectedDraw& e = c.draws[i];
            EXPECT_EQ(draw.type, e.type);
            EXPECT_EQ(draw.primitiveCount, e.primitives);
            EXPECT_EQ(draw.indexed, e.indexed);
            // Every untextured shape is drawn from user memory as xyz plus diffuse. The stride is
            // 3 floats plus a 4-byte colour, which makes 16 bytes.
            EXPECT_TRUE(draw.fromMemory);
            EXPECT_EQ(draw.fvf, platform::Fvf::Xyz | platform::Fvf::Diffuse);
            EXPECT_EQ(draw.stride, 16u);
            EXPECT_FALSE(draw.states.textures[0]);
            for (size_t k = 0; k < e.corners.size(); ++k) {
                EXPECT_EQ(draw.position(static_cast<uint32_t>(k)).x, e.corners[k].first) << k;
                EXPECT_EQ(draw.position(static_cast<uint32_t>(k)).y, e.corners[k].second) << k;
                EXPECT_EQ(draw.position(static_cast<uint32_t>(k)).z, 0.0f) << k;
            }
            for (uint32_t k = 0; k < draw.vertexCount(); ++k) EXPECT_EQ(draw.diffuse(k), e.colour);
            if (e.indexed) {
                // Two triangles share the quad's diagonal 0–2. One triangle uses its three
                // vertices in order.
                const std::vector<uint32_t> indices =
                    e.primitives == 2 ? std::vector<uint32_t>{0, 1, 2, 0, 2, 3} : std::vector<uint32_t>{0, 1, 2};
                EXPECT_EQ(draw.indices, indices);
            }
        }
    }
    // The circle's 25 points, a quarter turn on: the aspect stretches y.
    queueCircle(*view, 0.5f, 0.5f, 0.1f, 0xFF00FFFFu);
    frame();
    ASSERT_EQ(device->draws().size(), 1u);
    EXPECT_EQ(device->draws()[0].vertexCount(), 25u);
    // The expected point is truncated to whole pixels. x is (≈0 × 0.1 + 0.5) × 1024, about 512. y
    // is (1.333 × 0.1 + 0.5) × 768 ≈ 486.4, which truncates to 486. The y offset of 102.4 pixels
    // equals 0.1 × 1024.
    EXPECT_EQ(device->draws()[0].position(6).x,
              static_cast<float>(static_cast<int>((std::cos(angle6) * 0.1f + 0.5f) * 1024)));
    EXPECT_EQ(device->draws()[0].position(6).y,
              static_cast<float>(static_cast<int>((a * std::sin(angle6) * 0.1f + 0.5f) * 768)));
    // A thick horizontal line is 2 x width x H pixels thick.
    view->drawLine(0.2f, lineY, 0.8f, lineY, 0xFFFFFF00u, 0.002f);
    frame();
    // 2 × 0.002 × 768 ≈ 3.07 pixels, allowed to differ by one pixel through truncation.
    EXPECT_NEAR(device->draws()[0].position(0).y - device->draws()[0].position(3).y, 2 * 0.002f * 768, 1.0f);
    // Rects and triangles use the colour-only blend; lines and circles the GUI alpha state.
    view->drawRect(0.1f, 0.1f, 0.2f, 0.2f, 0, 0xFF000000u);
    view->drawLine(0.1f, 0.1f, 0.2f, 0.2f, 0xFF000000u, 0.0f);
    frame();
    ASSERT_EQ(device->draws().size(), 2u);
    // The rect takes its colour straight from the vertices. The line modulates it and sets the
    // texture factor to 0xFF000000.
    EXPECT_EQ(device->draws()[0].states.get(0, platform::TextureStageState::ColorOp), platform::rs(platform::TextureOp::SelectArg1));
    EXPECT_EQ(device->draws()[1].states.get(0, platform::TextureStageState::ColorOp), platform::rs(platform::TextureOp::Modulate));
    EXPECT_EQ(device->draws()[1].states.get(RenderState::TextureFactor), 0xFF000000u);
}

// Each case draws one image rect and checks its draws, blend factors, corners and UVs, and the
// imageAlphaMode left afterwards.
TEST_F(GuiDrawList, ImagesDrawTexturedQuadsWithTheirBlendStates) {
    LoadedTexture* picture = makeTexture(16, 16, 0xFF3366CCu);
    LoadedTexture* second = makeTexture(16, 16, 0xFF000000u);
    LoadedTexture* broken = brokenTexture();
    using platform::Blend;
    struct Case {
        const char* name;
        LoadedTexture* texture;
        LoadedTexture* secondTexture;
        bool snap;
        // Per draw: the texture bound, source and destination blend.
        std::vector<std::tuple<platform::TextureHandle, Blend, Blend>> draws;
        // The value imageAlphaMode must hold after the case is drawn.
        int alphaMode;
    };
    const Case cases[] = {
        {"textured", picture, nullptr, false, {{picture->texture, Blend::SrcAlpha, Blend::InvSrcAlpha}}, 2},
        {"snapped", picture, nullptr, true, {{picture->texture, Blend::SrcAlpha, Blend::InvSrcAlpha}}, 2},
        {"no texture", nullptr, nullptr, false, {}, -1},
        {"failed texture", broken, nullptr, false, {{platform::TextureHandle{}, Blend::SrcAlpha, Blend::InvSrcAlpha}}, 2},
        {"darken then screen", picture, second, false,
         {{second->texture, Blend::Zero, Blend::InvSrcColor}, {picture->texture, Blend::One, Blend::InvSrcColor}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The coordinates are off-pixel on purpose. For example, 0.1003 × 1024 ≈ 102.71 snaps to
        // floor + 0.5 = 102.5 but stays 102.71 unsnapped.
        view->drawImageRect(0.1003f, 0.2007f, 0.3001f, 0.4009f, c.texture, 0xFFFFFF80u, 1.0f, c.secondTexture, c.snap);
        frame();
        ASSERT_EQ(device->draws().size(), c.draws.size());
        for (size_t i = 0; i < c.draws.size(); ++i) {
            const platform::RecordedDraw& draw = device->draws()[i];
            EXPECT_EQ(draw.type, PrimitiveType::TriangleStrip);
            EXPECT_EQ(draw.primitiveCount, 2u);
            // The 24-byte stride is the 16 bytes of position and colour plus two floats of UV.
            EXPECT_EQ(draw.stride, 24u);
            EXPECT_EQ(draw.fvf, platform::Fvf::Xyz | platform::Fvf::Diffuse | platform::Fvf::Tex1);
            EXPECT_EQ(draw.states.textures[0], std::get<0>(c.draws[i]));
            EXPECT_EQ(draw.states.get(RenderState::SrcBlend), platform::rs(std::get<1>(c.draws[i])));
            EXPECT_EQ(draw.states.get(RenderState::DestBlend), platform::rs(std::get<2>(c.draws[i])));
            // Corners top-left, top-right, bottom-left, bottom-right; y up.
            const float xs[4] = {0.1003f * 1024, 0.3001f * 1024, 0.1003f * 1024, 0.3001f * 1024};
            const float ys[4] = {(1 - 0.2007f) * 768, (1 - 0.2007f) * 768, (1 - 0.4009f) * 768, (1 - 0.4009f) * 768};
            for (uint32_t k = 0; k < 4; ++k) {
                const float x = c.snap ? std::floor(xs[k]) + 0.5f : xs[k];
                const float y = c.snap ? std::floor(ys[k]) + 0.5f : ys[k];
                EXPECT_NEAR(draw.position(k).x, x, 1e-3f);
                EXPECT_NEAR(draw.position(k).y, y, 1e-3f);
                EXPECT_EQ(draw.diffuse(k), 0xFFFFFF80u);
            }
            float uv[2];
            // Vertex 3 (bottom-right) starts at byte 72, and its UV sits 16 bytes in. That corner
            // must map to (1, 1).
            std::memcpy(uv, draw.vertices.data() + 24 * 3 + 16, 8);
            EXPECT_EQ(uv[0], 1.0f);
            EXPECT_EQ(uv[1], 1.0f);
        }
        EXPECT_EQ(view->imageAlphaMode, c.alphaMode);
    }
}

// A state block is applied only when the image state changes. The expected order of
// applyStateBlock and draw calls checks this: a repeat with the same state applies nothing, while
// a texture-less image, another kind or a new alpha forces a reapply.
TEST_F(GuiDrawList, RepeatedImageStatesAreSkippedAndReappliedAfterAnImageWithoutTexture) {
    LoadedTexture* picture = makeTexture(8, 8, 0xFFFFFFFFu);
    auto image = [&](LoadedTexture* t, float alpha) {
        // Snapping is on and there is no second texture, so every image uses the single-texture
        // path.
        view->drawImageRect(0.1f, 0.1f, 0.2f, 0.2f, t, 0xFFFFFFFFu, alpha, nullptr, true);
    };
    image(picture, 1.0f);
    image(picture, 1.0f);   // same state: nothing applied
    image(nullptr, 1.0f);   // nothing drawn, the state forgotten
    image(picture, 1.0f);
    view->drawRect(0.1f, 0.1f, 0.2f, 0.2f, 0, 0xFF000000u);
    image(picture, 1.0f);   // after another kind
    image(picture, 0.5f);   // translucent: each with its own alpha
    image(picture, 0.25f);
    frame();
    std::vector<std::string> sequence;
    for (const std::string& call : device->calls())
        if (call == "applyStateBlock" || call.rfind("draw", 0) == 0) sequence.push_back(call);
    EXPECT_EQ(sequence, (std::vector<std::string>{"applyStateBlock", "drawPrimitiveUP", "drawPrimitiveUP",
                                                  "applyStateBlock", "drawPrimitiveUP", "drawIndexedPrimitiveUP",
                                                  "applyStateBlock", "drawPrimitiveUP", "applyStateBlock",
                                                  "drawPrimitiveUP", "applyStateBlock", "drawPrimitiveUP"}));
    // Seven draws: three images before the rect, the rect, then three images. The null image draws
    // nothing.
    const auto& draws = device->draws();
    ASSERT_EQ(draws.size(), 7u);
    using platform::TextureStageState;
    EXPECT_EQ(draws[4].states.get(RenderState::TextureFactor), 0xFF000000u);
    EXPECT_EQ(draws[4].states.get(0, TextureStageState::AlphaArg2), platform::rs(platform::TextureArg::Current));
    // 0.5 × 255 = 127.5, truncated to 127. 0.25 gives 63.75, truncated to 63.
    EXPECT_EQ(draws[5].states.get(RenderState::TextureFactor), 127u << 24);
    EXPECT_EQ(draws[5].states.get(0, TextureStageState::AlphaArg2), platform::rs(platform::TextureArg::TFactor));
    EXPECT_EQ(draws[6].states.get(RenderState::TextureFactor), 63u << 24);
}

// Places the tooltip next to the pointer or the control, within the screen, and checks where its
// box lands in pixels.
TEST_F(GuiDrawList, TheTooltipStandsClearOfThePointerAndItsControlInsideTheScreen) {
    const std::string text = "A tooltip";
    const float w = view->getTextWidth(text, 3);
    // Its lines and the tails its letters hang below the last one.
    const float h = view->getTextHeight(text, 3, w) + view->getFontRowHeight(3) - view->getFontHeight(3);
    ASSERT_GT(w, 0.0f);
    struct Case {
        const char* name;
        int mouseX, mouseY;
        bool control;      // a check box from (0.1, 0.2) to (0.3, 0.25) with its label
        float left, top;   // the text's corner
    };
    const float W = 1024, H = 768;
    const Case cases[] = {
        // 4 pixels of box around the text, 4 between the box and what it keeps clear of,
        // the pointer 20 pixels high.
        {"below the pointer", 100, 300, false, 104 / W, 328 / H},
        {"kept inside at the right edge", 1010, 300, false, 1 - w - 4 / W, 328 / H},
        {"above the pointer at the bottom", 100, 766, false, 104 / W, 758 / H - h},
        {"below the pointer at the top", 100, 0, false, 104 / W, 28 / H},
        {"below the control and its label", 120, 160, true, 124 / W, 0.25f + 8 / H},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setMouseForTests(c.mouseX, c.mouseY);
        view->drawLayer = 2;
        // A full-screen rect on layer 2 shows the tooltip is drawn over that layer.
        view->drawRect(0.0f, 0.0f, 1.0f, 1.0f, 0, 0xFF123456u);  // layer 2, below the tooltip
        if (c.control) {
            view->setTooltip(text, 0.1f, 0.2f, 0.3f, 0.25f);
        } else {
            view->tooltip = text;
        }
        frame();
        // Four draws: the backdrop rect, then the tooltip's box, outline and text.
        ASSERT_EQ(device->draws().size(), 4u);
        EXPECT_EQ(device->draws()[0].diffuse(0), 0xFF123456u);
        // Drawn on whole pixels, the fill's edges half a pixel outside their centres: within
        // one and a half of where it is placed.
        const platform::RecordedDraw& box = device->draws()[1];
        EXPECT_EQ(box.diffuse(0), 0xFF000000u);
        // position(0) and position(2) are opposite corners of the box fill.
        EXPECT_NEAR(box.position(0).x, px(c.left - 4 / W), 1.5f);
        EXPECT_NEAR(box.position(0).y, py(c.top - 4 / H), 1.5f);
        EXPECT_NEAR(box.position(2).x, px(c.left + w + 4 / W), 1.5f);
        EXPECT_NEAR(box.position(2).y, py(c.top + h + 4 / H), 1.5f);
        // y grows upward, so the bottom edge must not fall below the screen.
        EXPECT_GE(box.position(2).y, -0.5f);
        EXPECT_LE(box.position(2).x, W + 0.5f);
    }
    // A long text wraps at 280 pixels times the font scale.
    view->setMouseForTests(10, 300);
    // 200 letters, a space and 10 more, too long for a single line.
    view->tooltip = std::string(200, 'x').append(" ").append(10, 'y');
    frame();
    ASSERT_GE(device->draws().size(), 2u);
    // The box is the wrap width plus 4 pixels of box on each side.
    EXPECT_NEAR(device->draws()[0].position(1).x - device->draws()[0].position(0).x, 280 * view->getFontScale() + 8, 1.0f);
}

// The first draw is made to fail. The second rect must still be drawn, the failure logged with the
// error's name, and the view marked until its next scene render.
TEST_F(GuiDrawList, AFailedDrawIsReportedMarksTheDeviceObjectsAndThePassGoesOn) {
    view->drawRect(0.1f, 0.1f, 0.2f, 0.2f, 0, 0xFF000001u);
    view->drawRect(0.3f, 0.3f, 0.4f, 0.4f, 0, 0xFF000002u);
    // Only one draw is failed, so the second rect succeeds.
    device->failDraws(platform::D3DERR_INVALIDCALL, 1);
    frame();
    ASSERT_EQ(device->draws().size(), 1u);
    EXPECT_EQ(device->draws()[0].diffuse(0), 0xFF000002u);
    EXPECT_TRUE(view->deviceObjectsBroken);
    const std::string log = logText();
    EXPECT_NE(log.find("DirectX Error view("), std::string::npos) << log;
    EXPECT_NE(log.find(platform::directXErrorName(platform::D3DERR_INVALIDCALL)), std::string::npos);
    // The next scene render rebuilds the device objects.
    view->renderScene(0.016f);
    EXPECT_FALSE(view->deviceObjectsBroken);
}

TEST_F(GuiDrawList, TheSceneFrameDrawsTheGuiAfterTheScene) {
    view->drawRect(0.1f, 0.1f, 0.2f, 0.2f, 0, 0xFF000001u);
    // The record is cleared so only this frame's calls are searched.
    device->clearRecord();
    view->drawSceneFrame(0.016f);
    ASSERT_EQ(device->draws().size(), 1u);
    const std::vector<std::string>& calls = device->calls();
    const auto draw = std::find(calls.begin(), calls.end(), "drawIndexedPrimitiveUP");
    ASSERT_NE(draw, calls.end());
    // The GUI's rect must be drawn before the scene ends.
    EXPECT_LT(draw, std::find(calls.begin(), calls.end(), "endScene"));
    // The scene frame empties the GUI queue.
    EXPECT_EQ(view->queuedCountForTests(), 0);
}

} // namespace
