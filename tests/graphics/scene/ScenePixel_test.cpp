// A sprite drawn through the view's scene layers on the GL device (under the test
// display) shows its texture at the screen centre, in front of the clear colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/Options.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "platform/DirectXErrors.h"
#include "graphics/scene/SpriteSceneNode.h"

namespace {

TEST(ScenePixels, ASpriteInTheActorLayerShowsItsTextureAtTheScreenCentre) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    useScriptedViewForTests(std::nullopt);
    getOptions().windowed = true;
    getOptions().fullscreenWindowed = false;
    getOptions().screenWidth = 160;
    getOptions().screenHeight = 120;
    {
        View view;
        ASSERT_TRUE(view.ready);
        theView = &view;
        platform::RenderDevice& device = *view.device;
        view.setCamera({0.0f, 0.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);

        // An opaque red picture (bytes blue, green, red, alpha).
        LoadedTexture red;
        ASSERT_EQ(device.createTexture(8, 8, 1, 0, platform::PixelFormat::A8R8G8B8, platform::Pool::Managed,
                                       red.texture),
                  platform::D3D_OK);
        platform::LockedRect rect;
        ASSERT_EQ(device.lockTexture(red.texture, 0, rect, 0), platform::D3D_OK);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                uint8_t* p = rect.bits + y * rect.pitch + x * 4;
                p[0] = 0;
                p[1] = 0;
                p[2] = 255;
                p[3] = 255;
            }
        device.unlockTexture(red.texture, 0);
        red.width = red.height = 8;
        red.hasAlpha = true;

        {
            SpriteSceneNode sprite(&device, false, nullptr, false, false);
            sprite.setTexture(&red);
            sprite.setFixedLight(true, 1.0f, 1.0f, 1.0f);
            sprite.setBackfaceCulling(false);
            sprite.setLocalMatrix(vmath::scaling(4, 4, 4));
            view.renderLayers[1].addChild(&sprite);

            for (int frame = 0; frame < 2; ++frame) {
                device.clear({}, platform::ClearTarget | platform::ClearZBuffer, 0xff0d0f14u, 1.0f, 0);
                device.beginScene();
                view.renderScene(0.016f);
                device.endScene();
                device.present();
            }
            std::vector<uint32_t> argb;
            int w = 0, h = 0;
            ASSERT_TRUE(device.readPresentedFrame(argb, w, h));
            ASSERT_EQ(w, 160);
            ASSERT_EQ(h, 120);
            const uint32_t centre = argb[static_cast<size_t>(h / 2) * w + w / 2];
            EXPECT_NEAR(static_cast<int>((centre >> 16) & 0xff), 255, 8);
            EXPECT_NEAR(static_cast<int>((centre >> 8) & 0xff), 0, 8);
            EXPECT_NEAR(static_cast<int>(centre & 0xff), 0, 8);
            // A corner keeps the clear colour.
            const uint32_t corner = argb[0];
            EXPECT_NEAR(static_cast<int>((corner >> 16) & 0xff), 0x0d, 2);
            EXPECT_NEAR(static_cast<int>(corner & 0xff), 0x14, 2);
            view.renderLayers[1].removeChild(&sprite);
        }
        device.release(red.texture);
        theView = nullptr;
    }
}

} // namespace
