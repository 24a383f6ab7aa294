#pragma once
// GLSL of the fixed-function emulation: one vertex shader (transforms, lighting, fog) and a
// fragment shader (texture stages, pixel effect, alpha test, fog colour). A pixel effect's
// `vec4 pixelEffect(vec4 colour)` goes between the fragment head and its main.

namespace platform::glsl {

const char* vertexShader();
const char* fragmentHead();
const char* fragmentMain();

} // namespace platform::glsl
