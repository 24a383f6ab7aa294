#pragma once
// The fixed render-state presets of the view. Each first disables the colour and alpha
// operations of texture stages 1 to 3 and turns alpha blending on:
//   setAlphaBlendStates   stage 0 colour texture x diffuse, alpha texture x current,
//                         source alpha / inverse source alpha, texture factor 0xff000000
//   setDarkenBlendStates  colour texture x diffuse, alpha off, zero / inverse source colour
//   setScreenBlendStates  colour texture x diffuse, alpha = diffuse, one / inverse source colour
//   setColorBlendStates   colour = diffuse, alpha = diffuse, source alpha / inverse source alpha
// Main thread only.
namespace platform {
class RenderDevice;
}

void setAlphaBlendStates(platform::RenderDevice& device);
void setDarkenBlendStates(platform::RenderDevice& device);
void setScreenBlendStates(platform::RenderDevice& device);
void setColorBlendStates(platform::RenderDevice& device);
