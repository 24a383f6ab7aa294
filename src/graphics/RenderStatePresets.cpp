/*
 * Four fixed-function blend presets share three helpers: begin switches off the texture stages
 * above 0 and sets the framebuffer blend factors, while colour and alpha set stage 0's operation
 * and its two arguments. Each preset calls begin first and then sets stage 0, so the draw that
 * follows uses stage 0 alone.
 */
#include "graphics/RenderStatePresets.h"

#include "platform/RenderDevice.h"

namespace {

using platform::Blend;
using platform::RenderState;
using platform::TextureArg;
using platform::TextureOp;
using platform::TextureStageState;
using platform::rs;

// Disabling both operations on stage 1 and every later stage keeps earlier draws' stage settings
// out of the result.
void begin(platform::RenderDevice& device, Blend source, Blend destination) {
    for (int stage = 1; stage < platform::MaxTextureStages; ++stage) {
        device.setTextureStageState(stage, TextureStageState::ColorOp, rs(TextureOp::Disable));
        device.setTextureStageState(stage, TextureStageState::AlphaOp, rs(TextureOp::Disable));
    }
    device.setRenderState(RenderState::AlphaBlendEnable, 1);
    device.setRenderState(RenderState::SrcBlend, rs(source));
    device.setRenderState(RenderState::DestBlend, rs(destination));
}

void colour(platform::RenderDevice& device, TextureOp op, TextureArg arg1, TextureArg arg2) {
    device.setTextureStageState(0, TextureStageState::ColorOp, rs(op));
    device.setTextureStageState(0, TextureStageState::ColorArg1, rs(arg1));
    device.setTextureStageState(0, TextureStageState::ColorArg2, rs(arg2));
}

void alpha(platform::RenderDevice& device, TextureOp op, TextureArg arg1, TextureArg arg2) {
    device.setTextureStageState(0, TextureStageState::AlphaOp, rs(op));
    device.setTextureStageState(0, TextureStageState::AlphaArg1, rs(arg1));
    device.setTextureStageState(0, TextureStageState::AlphaArg2, rs(arg2));
}

} // namespace

void setAlphaBlendStates(platform::RenderDevice& device) {
    begin(device, Blend::SrcAlpha, Blend::InvSrcAlpha);
    colour(device, TextureOp::Modulate, TextureArg::Texture, TextureArg::Diffuse);
    alpha(device, TextureOp::Modulate, TextureArg::Texture, TextureArg::Current);
    // Only this preset sets the texture factor; the others leave whatever value was last set.
    device.setRenderState(RenderState::TextureFactor, 0xff000000u);
}

void setDarkenBlendStates(platform::RenderDevice& device) {
    // The blend result is destination x (1 - source colour): a texel of 0.25 leaves 0.75 of the
    // destination, white turns it black and black leaves it unchanged.
    begin(device, Blend::Zero, Blend::InvSrcColor);
    colour(device, TextureOp::Modulate, TextureArg::Texture, TextureArg::Diffuse);
    device.setTextureStageState(0, TextureStageState::AlphaOp, rs(TextureOp::Disable));
}

void setScreenBlendStates(platform::RenderDevice& device) {
    // The blend result is source + destination x (1 - source): 0.5 over 0.5 gives 0.75, so this
    // preset only brightens.
    begin(device, Blend::One, Blend::InvSrcColor);
    colour(device, TextureOp::Modulate, TextureArg::Texture, TextureArg::Diffuse);
    alpha(device, TextureOp::SelectArg1, TextureArg::Diffuse, TextureArg::Current);
}

void setColorBlendStates(platform::RenderDevice& device) {
    begin(device, Blend::SrcAlpha, Blend::InvSrcAlpha);
    // The texture plays no part here: colour and alpha both come from the vertex diffuse, which is
    // still blended by its alpha.
    colour(device, TextureOp::SelectArg1, TextureArg::Diffuse, TextureArg::Current);
    alpha(device, TextureOp::SelectArg1, TextureArg::Diffuse, TextureArg::Current);
}
