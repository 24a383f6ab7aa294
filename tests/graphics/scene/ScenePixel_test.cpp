// A small scene drawn through the view's layers on the GL device (under the test display):
// a textured model, a sprite, and a second sprite behind it by its z offset only; each
// shows its texture where it stands, the front sprite wins where they overlap, and the
// clear colour stays elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/Options.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "platform/DirectXErrors.h"
#include "platform/gl/GlRenderDevice.h"
#include "graphics/scene/ModelSceneNode.h"
#include "graphics/scene/SpriteSceneNode.h"
#include "support/TestMods.h"

namespace {

// A one-colour 8 x 8 picture (bytes blue, green, red, alpha).
void fillTexture(platform::RenderDevice& device, LoadedTexture& record, uint8_t red, uint8_t green, uint8_t blue) {
    // Creates an 8 x 8 texture with a single mip level in the A8R8G8B8 format and the managed
    // pool, then fills level 0 by hand.
    ASSERT_EQ(device.createTexture(8, 8, 1, 0, platform::PixelFormat::A8R8G8B8, platform::Pool::Managed,
                                   record.texture),
              platform::D3D_OK);
    platform::LockedRect rect;
    ASSERT_EQ(device.lockTexture(record.texture, 0, rect, 0), platform::D3D_OK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Rows are stepped by the pitch the lock returns, not by 8 * 4, because a row may be
            // padded. For example, texel (3, 2) starts at 2 * pitch + 12.
            uint8_t* p = rect.bits + y * rect.pitch + x * 4;
            // Read as a little-endian 0xAARRGGBB word, A8R8G8B8 keeps blue in the lowest byte, so
            // the bytes go blue, green, red, then an opaque alpha of 255.
            p[0] = blue;
            p[1] = green;
            p[2] = red;
            p[3] = 255;
        }
    device.unlockTexture(record.texture, 0);
    record.width = record.height = 8;
    // Every texture made here is marked as having alpha. In fast mode this is what makes a model
    // take the two-pass path that the second test counts.
    record.hasAlpha = true;
}

// Unpacks a 0xAARRGGBB pixel and ignores alpha. For example, the clear colour 0xff0d0f14 gives red
// 0x0d, green 0x0f and blue 0x14.
void expectPixelColour(uint32_t argb, int red, int green, int blue, int tolerance) {
    EXPECT_NEAR(static_cast<int>((argb >> 16) & 0xff), red, tolerance);
    EXPECT_NEAR(static_cast<int>((argb >> 8) & 0xff), green, tolerance);
    EXPECT_NEAR(static_cast<int>(argb & 0xff), blue, tolerance);
}

TEST(ScenePixels, AModelASpriteAndOneBehindItByItsZOffsetShowTheirTextures) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // The window size set here is the 160 x 120 that the read-back frame is checked against.
    testsupport::useSmallWindowForTests(160, 120);
    {
        View view;
        ASSERT_TRUE(view.ready);
        // The global view pointer refers to this stack view only inside this block, and it is
        // reset to null before the view is destroyed.
        theView = &view;
        platform::RenderDevice& device = *view.device;
        // The camera sits 25 units in front of the origin on the z axis and looks at it, so
        // everything drawn lies in the plane z = 0 facing it.
        view.setCamera({0.0f, 0.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);

        LoadedTexture red, green, blue;
        fillTexture(device, red, 255, 0, 0);
        fillTexture(device, green, 0, 255, 0);
        fillTexture(device, blue, 0, 0, 255);
        // A square of two triangles in the plane z = 0.
        PreloadedModel square;
        square.vertices.resize(4);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 4; ++i) {
            square.vertices[i].x = corners[i][0];
            square.vertices[i].y = corners[i][1];
            // Texture coordinates map the corners from [-1, 1] onto [0, 1]. Corner (-1, -1) gets
            // (0, 0) and corner (1, 1) gets (1, 1).
            square.vertices[i].u = (corners[i][0] + 1) / 2;
            square.vertices[i].v = (corners[i][1] + 1) / 2;
            square.boundingSphere.addPoint(corners[i][0], corners[i][1], 0.0f);
        }
        // The two triangles 0-1-2 and 0-2-3 share the diagonal from corner 0 to corner 2 and
        // together cover the square.
        square.indices = {0, 1, 2, 0, 2, 3};

        {
            SpriteSceneNode sprite(&device, false, nullptr, false, false);
            sprite.setTexture(&red);
            // Fixed full-white light and no backface culling let each texture's own colour reach
            // the frame whichever way the quad faces.
            sprite.setFixedLight(true, 1.0f, 1.0f, 1.0f);
            sprite.setBackfaceCulling(false);
            sprite.setLocalMatrix(vmath::scaling(4, 4, 4));
            view.renderLayers[1].addChild(&sprite);
            ModelSceneNode model(&device, nullptr, &square);
            model.setTexture(&green);
            model.setFixedLight(true, 1.0f, 1.0f, 1.0f);
            model.setBackfaceCulling(false);
            // The checks below expect this model's centre at world (-7, 0, 0), left of the red
            // sprite.
            model.setLocalMatrix(vmath::scaling(1.5f, 1.5f, 1.5f) * vmath::translation(-7.0f, 0.0f, 0.0f));
            view.renderLayers[1].addChild(&model);
            // In the same plane, half under the red one, behind it only by its z offset.
            SpriteSceneNode behind(&device, false, nullptr, false, false);
            behind.setTexture(&blue);
            behind.setFixedLight(true, 1.0f, 1.0f, 1.0f);
            behind.setBackfaceCulling(false);
            // The blue sprite's depth differs from the red one's only by this offset, so the red
            // sprite must win where they overlap.
            behind.setZOffset(1.0f);
            behind.setLocalMatrix(vmath::scaling(4, 4, 4) * vmath::translation(4.0f, 0.0f, 0.0f));
            view.renderLayers[1].addChild(&behind);

            // Two full frames are drawn, and only the pixels of the last presented one are read.
            for (int frame = 0; frame < 2; ++frame) {
                // Depth is cleared to 1.0 each frame, so the first fragment drawn at any pixel
                // passes the depth test.
                device.clear({}, platform::ClearTarget | platform::ClearZBuffer, 0xff0d0f14u, 1.0f, 0);
                device.beginScene();
                view.renderScene(0.016f);
                device.endScene();
                device.present();
            }
            std::vector<uint32_t> argb;
            int w = 0, h = 0;
            // The frame arrives row by row, so pixel (x, y) sits at index y * w + x.
            ASSERT_TRUE(device.readPresentedFrame(argb, w, h));
            ASSERT_EQ(w, 160);
            ASSERT_EQ(h, 120);
            SCOPED_TRACE("sprite at the centre");
            // The centre pixel is argb[60 * 160 + 80], which is argb[9680], and it lies on the red
            // sprite at the origin.
            expectPixelColour(argb[static_cast<size_t>(h / 2) * w + w / 2], 255, 0, 0, 8);
            // worldToScreen returns fractions of the screen, and these are scaled to pixels and
            // truncated. The bounds asserts keep the index inside the frame.
            const ScreenPoint at = view.worldToScreen(vmath::Vector3{-7.0f, 0.0f, 0.0f});
            const int mx = static_cast<int>(at.x * static_cast<float>(w));
            const int my = static_cast<int>(at.y * static_cast<float>(h));
            ASSERT_GE(mx, 0);
            ASSERT_LT(mx, w);
            ASSERT_GE(my, 0);
            ASSERT_LT(my, h);
            SCOPED_TRACE("model at its pixel");
            expectPixelColour(argb[static_cast<size_t>(my) * w + mx], 0, 255, 0, 8);
            // Projects a point on the world x axis in the plane z = 0 and truncates it to the
            // pixel it lands on.
            const auto pixelAt = [&](float x) {
                const ScreenPoint p = view.worldToScreen(vmath::Vector3{x, 0.0f, 0.0f});
                return argb[static_cast<size_t>(p.y * static_cast<float>(h)) * w +
                            static_cast<size_t>(p.x * static_cast<float>(w))];
            };
            {
                SCOPED_TRACE("the front sprite where they overlap");
                // World x 2 lies inside both sprites, red centred at 0 and blue centred at 4.
                expectPixelColour(pixelAt(2.0f), 255, 0, 0, 8);
            }
            {
                SCOPED_TRACE("the sprite behind beside it");
                // World x 6 is past the red sprite but still on the blue one.
                expectPixelColour(pixelAt(6.0f), 0, 0, 255, 8);
            }
            SCOPED_TRACE("a corner keeps the clear colour");
            expectPixelColour(argb[0], 0x0d, 0x0f, 0x14, 2);
            // The nodes are locals of this block, so they are taken out of the layer before the
            // block's end destroys them.
            view.renderLayers[1].removeChild(&sprite);
            view.renderLayers[1].removeChild(&model);
            view.renderLayers[1].removeChild(&behind);
        }
        // The model buffers and textures are released while the view, and with it the device,
        // still exists.
        releaseModelBuffers(square);
        device.release(red.texture);
        device.release(green.texture);
        device.release(blue.texture);
        theView = nullptr;
    }
}

// In fast mode a model with an alpha texture draws twice (opaque texels first, then the
// whole mesh); both passes read the mesh from its device buffers, so after its first frame
// the model sends the card nothing more than an empty scene does, also after the context
// was lost and the buffers went up once again.
TEST(ScenePixels, AModelsMeshGoesToTheCardOnceThoughFastModeDrawsItTwice) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    testsupport::useSmallWindowForTests(160, 120);
    // Fast mode is a global switch, so its old value is restored once the view is gone.
    const bool savedFastMode = sceneFastMode;
    sceneFastMode = true;
    {
        View view;
        ASSERT_TRUE(view.ready);
        theView = &view;
        // Only the GL device exposes upload counters and a way to simulate context loss, so the
        // test stops here under any other device.
        auto* gl = dynamic_cast<platform::GlRenderDevice*>(view.device);
        ASSERT_NE(gl, nullptr);
        platform::RenderDevice& device = *view.device;
        view.setCamera({0.0f, 0.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
        LoadedTexture green;
        fillTexture(device, green, 0, 255, 0);
        PreloadedModel square;
        square.vertices.resize(4);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 4; ++i) {
            square.vertices[i].x = corners[i][0];
            square.vertices[i].y = corners[i][1];
            square.vertices[i].u = (corners[i][0] + 1) / 2;
            square.vertices[i].v = (corners[i][1] + 1) / 2;
            square.boundingSphere.addPoint(corners[i][0], corners[i][1], 0.0f);
        }
        square.indices = {0, 1, 2, 0, 2, 3};
        // What one frame sends to the card.
        auto frameUploads = [&] {
            const platform::GlRenderDevice::Uploads before = gl->uploads();
            device.clear({}, platform::ClearTarget | platform::ClearZBuffer, 0xff0d0f14u, 1.0f, 0);
            device.beginScene();
            view.renderScene(0.016f);
            device.endScene();
            device.present();
            return std::pair<uint64_t, uint64_t>{gl->uploads().streamed - before.streamed,
                                                 gl->uploads().buffers - before.buffers};
        };
        // The first frame's counts are thrown away, and the second empty frame is the baseline
        // that later frames must match.
        frameUploads();
        const auto empty = frameUploads();
        {
            ModelSceneNode model(&device, nullptr, &square);
            model.setTexture(&green);
            model.setFixedLight(true, 1.0f, 1.0f, 1.0f);
            model.setBackfaceCulling(false);
            model.setLocalMatrix(vmath::scaling(4.0f, 4.0f, 4.0f));
            view.renderLayers[1].addChild(&model);
            // The node counter must rise by exactly one even though fast mode draws the mesh in
            // two passes.
            const uint64_t before = sceneNodeDrawCount;
            const auto first = frameUploads();
            EXPECT_EQ(sceneNodeDrawCount, before + 1) << "the model was drawn";
            // The model's first frame must upload at least two buffers more than an empty frame,
            // one for its vertices and one for its indices.
            EXPECT_GE(first.second, empty.second + 2) << "its vertices and indices went up";
            // From the second frame on, the model adds nothing to what an empty scene sends.
            EXPECT_EQ(frameUploads(), empty);
            EXPECT_EQ(frameUploads(), empty);

            // After a simulated loss the device is reset with the view's own present parameters.
            gl->simulateContextLoss();
            ASSERT_EQ(device.reset(view.presentParameters), platform::D3D_OK);
            // The first frame after the reset uploads the buffers again and is not checked. The
            // frame after it must match the empty baseline.
            frameUploads();
            EXPECT_EQ(frameUploads(), empty) << "after the context came back";

            std::vector<uint32_t> argb;
            int w = 0, h = 0;
            ASSERT_TRUE(device.readPresentedFrame(argb, w, h));
            // The model is scaled by 4 at the origin, so the centre pixel shows its green texture.
            expectPixelColour(argb[static_cast<size_t>(h / 2) * w + w / 2], 0, 255, 0, 8);
            view.renderLayers[1].removeChild(&model);
        }
        releaseModelBuffers(square);
        device.release(green.texture);
        theView = nullptr;
    }
    sceneFastMode = savedFastMode;
}

} // namespace
