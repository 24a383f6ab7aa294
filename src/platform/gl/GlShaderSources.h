#pragma once
// GLSL of the fixed-function emulation: one vertex shader (transforms, lighting, fog) and a
// fragment shader (texture stages, pixel effect, alpha test, fog colour). Both are built
// once per combination of the fixed-function states a draw uses (a variant): the states
// that choose what runs (vertex format, lighting and its light types, fog, shading, the
// texture stages' operations and arguments, the alpha test's function) are macros the
// device defines before the text, so the compiler drops every branch and texture read the
// variant does not need; the values a draw changes often (matrices, lights, colours, the
// alpha reference) stay uniforms. The sources leave out the `#version` line, which must
// come before the macros. A pixel effect's `vec4 pixelEffect(vec4 colour)` goes between
// the fragment head and its main.

namespace platform::glsl {

const char* versionLine();
const char* vertexShader();
const char* fragmentHead();
const char* fragmentMain();

} // namespace platform::glsl
