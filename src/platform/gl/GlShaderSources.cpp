/*
 * Holds the GLSL of the fixed-function emulation as four constant strings that are joined in
 * order: versionLine, then the variant's macro definitions, then vertexShader for the vertex
 * stage, or fragmentHead, an optional pixelEffect and fragmentMain for the fragment stage. The
 * bodies use macros defined nowhere here (PRETRANSFORMED, LIGHT_COUNT, STAGES, COLOUR_OP and the
 * rest), so none compiles on its own. The two stages pass values through vColour, vFlatColour,
 * vTex0, vTex1 and vFog, whose names, types and the flat qualifier must match on both sides.
 */
#include "platform/gl/GlShaderSources.h"

namespace platform::glsl {

// GLSL accepts no token before #version, so this line is kept apart from the bodies to let the
// macro block sit between them.
const char* versionLine() { return "#version 330 core\n"; }

// On the pretransformed path x and y are pixels inside uViewport. With a 640 x 480 viewport at
// 0,0, x = 320 maps to 0 and y = 0 maps to +1. Scaling the whole vector by 1/aPosition.w makes
// clip.w equal that, so the divide gives the same device coordinates back while interpolation
// stays perspective-correct. A w of 0 is taken as 1. Such vertices skip lighting and fog, so vFog
// stays 1.
const char* vertexShader() {
    // Light type 3 shines along the negated direction. Any other type is handled as a point light,
    // skipped beyond its range and weakened by 1 / (a0 + a1 d + a2 d²), or by 1 when that sum is
    // not positive. The lit colour takes its alpha from the diffuse source alone. Linear fog gives
    // (end - d) / (end - start): with start 10, end 50 and d 30 that is 0.5. A zero span turns it
    // into a step at the end. The depth remap sends z = 0 to -w and z = w to +w, with the bias
    // added in the Direct3D range first.
    return R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec2 aTex0;
layout(location = 4) in vec2 aTex1;

uniform mat4 uWorldView;
uniform mat4 uProjection;
uniform mat4 uNormalMatrix;
const bool uPretransformed = PRETRANSFORMED;
const bool uHasNormal = HAS_NORMAL;
const bool uHasDiffuse = HAS_DIFFUSE;
uniform vec4 uViewport;      // x, y, width, height in pixels
uniform vec2 uPixelOffset;   // half a pixel in GL device units
uniform float uDepthBias;

const bool uLighting = LIGHTING;
const bool uNormalizeNormals = NORMALIZE_NORMALS;
const bool uColorVertex = COLOR_VERTEX;
const ivec3 uMaterialSource = MATERIAL_SOURCE;  // diffuse, ambient, emissive: 0 material, 1 vertex colour
uniform vec4 uMaterialDiffuse;
uniform vec4 uMaterialAmbient;
uniform vec4 uMaterialEmissive;
uniform vec4 uGlobalAmbient;
const int uLightCount = LIGHT_COUNT;
const int uLightType[8] = LIGHT_TYPES;  // 1 point, 3 directional
uniform vec3 uLightPosition[8];     // view space
uniform vec3 uLightDirection[8];    // view space, the way the light travels
uniform vec4 uLightDiffuse[8];
uniform vec4 uLightAmbient[8];
uniform vec4 uLightAttenuation[8];  // a0, a1, a2, range

const bool uFog = FOG;
const bool uRangeFog = RANGE_FOG;
uniform float uFogStart;
uniform float uFogEnd;

out vec4 vColour;
flat out vec4 vFlatColour;
out vec2 vTex0;
out vec2 vTex1;
out float vFog;

void main() {
    vec4 vertexColour = uHasDiffuse ? aDiffuse : vec4(1.0);
    vec4 clip;
    vFog = 1.0;
    if (uPretransformed) {
        float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
        vec2 ndc = vec2((aPosition.x - uViewport.x) / uViewport.z * 2.0 - 1.0,
                        1.0 - (aPosition.y - uViewport.y) / uViewport.w * 2.0);
        clip = vec4(ndc, aPosition.z, 1.0) * w;
        vColour = vertexColour;
    } else {
        vec4 viewPosition = uWorldView * vec4(aPosition.xyz, 1.0);
        clip = uProjection * viewPosition;
        if (uLighting) {
            bool fromVertex = uColorVertex && uHasDiffuse;
            vec4 md = (fromVertex && uMaterialSource.x == 1) ? aDiffuse : uMaterialDiffuse;
            vec4 ma = (fromVertex && uMaterialSource.y == 1) ? aDiffuse : uMaterialAmbient;
            vec4 me = (fromVertex && uMaterialSource.z == 1) ? aDiffuse : uMaterialEmissive;
            vec3 n = uHasNormal ? (uNormalMatrix * vec4(aNormal, 0.0)).xyz : vec3(0.0);
            if (uNormalizeNormals && dot(n, n) > 0.0) n = normalize(n);
            vec3 ambient = uGlobalAmbient.rgb;
            vec3 diffuse = vec3(0.0);
            for (int i = 0; i < uLightCount; ++i) {
                vec3 l;
                float attenuation = 1.0;
                if (uLightType[i] == 3) {
                    l = -uLightDirection[i];
                } else {
                    vec3 d = uLightPosition[i] - viewPosition.xyz;
                    float dist = length(d);
                    if (dist > uLightAttenuation[i].w) continue;
                    l = dist > 0.0 ? d / dist : vec3(0.0);
                    float denominator = uLightAttenuation[i].x + uLightAttenuation[i].y * dist
                                        + uLightAttenuation[i].z * dist * dist;
                    attenuation = denominator > 0.0 ? 1.0 / denominator : 1.0;
                }
                ambient += attenuation * uLightAmbient[i].rgb;
                diffuse += attenuation * uLightDiffuse[i].rgb * max(dot(n, l), 0.0);
            }
            vColour = vec4(clamp(me.rgb + ma.rgb * ambient + md.rgb * diffuse, 0.0, 1.0), clamp(md.a, 0.0, 1.0));
        } else {
            vColour = vertexColour;
        }
        if (uFog) {
            float d = uRangeFog ? length(viewPosition.xyz) : viewPosition.z;
            float span = uFogEnd - uFogStart;
            vFog = span != 0.0 ? clamp((uFogEnd - d) / span, 0.0, 1.0) : (d < uFogEnd ? 1.0 : 0.0);
        }
    }
    vFlatColour = vColour;
    vTex0 = aTex0;
    vTex1 = aTex1;
    // Direct3D clip space (depth 0..w) to GL's (depth -w..w). Every target is stored with
    // its top row first, so y turns over here; the blit to the window turns it back.
    clip.z += uDepthBias * clip.w;
    clip.z = clip.z * 2.0 - clip.w;
    clip.y = -clip.y;
    clip.xy += uPixelOffset * clip.w;
    gl_Position = clip;
}
)";
}

// The const values come from the variant's macros, so every branch on them folds at compile time.
// The ivec4 members hold one entry per stage, 0 to 3, and stage i always samples uTexture i.
const char* fragmentHead() {
    return R"(
in vec4 vColour;
flat in vec4 vFlatColour;
in vec2 vTex0;
in vec2 vTex1;
in float vFog;

uniform sampler2D uTexture0;
uniform sampler2D uTexture1;
uniform sampler2D uTexture2;
uniform sampler2D uTexture3;
const bool uFlat = FLAT;
const ivec4 uColourOp = COLOUR_OP;
const ivec4 uColourArg1 = COLOUR_ARG1;
const ivec4 uColourArg2 = COLOUR_ARG2;
const ivec4 uAlphaOp = ALPHA_OP;
const ivec4 uAlphaArg1 = ALPHA_ARG1;
const ivec4 uAlphaArg2 = ALPHA_ARG2;
const ivec4 uTexCoordIndex = TEX_COORD_INDEX;
uniform vec4 uTextureFactor;
const bool uAlphaTest = ALPHA_TEST;
const int uAlphaFunc = ALPHA_FUNC;
uniform float uAlphaRef;
const bool uFog = FOG;
uniform vec3 uFogColour;
// A variant whose stages take no texture (the GUI's fills and lines) still reads the first
// coordinates, weighed by a uniform never set (so 0), so that its inputs are those of the
// textured draws: Mesa's software driver compiles a triangle set-up function for each set of
// fragment inputs and keeps none between runs, 4 to 9 ms each at the game's start. The
// coordinates are only compared, so any value, not-a-number too, adds nothing.
const bool uReadsNoTexture = READS_NO_TEXTURE;
uniform float uUnsetWeight;

out vec4 fragColour;
)";
}

// Stages run in order, each one's result becoming the next one's current colour. The pixel effect
// sees the colour after the last stage and before the alpha test and fog. An argument code other
// than 0, 2 or 3 reads current, and an operation other than 2 or 3 modulates. Alpha operation 1
// keeps the incoming alpha unchanged.
const char* fragmentMain() {
    // The alpha test compares the alpha on a 0 to 255 scale, rounded: 0.5 gives floor(128.0) = 128
    // against uAlphaRef. Function 1 rejects every fragment, and any code outside 1 to 7 lets all
    // pass. Fog mixes toward uFogColour as vFog falls: 1 keeps the colour and 0 replaces it. Since
    // uUnsetWeight is 0, the last addition leaves alpha unchanged.
    return R"(
vec4 sampleStage(int i) {
    vec2 uv = uTexCoordIndex[i] == 1 ? vTex1 : vTex0;
    if (i == 0) return texture(uTexture0, uv);
    if (i == 1) return texture(uTexture1, uv);
    if (i == 2) return texture(uTexture2, uv);
    return texture(uTexture3, uv);
}

// Texture arguments: 0 diffuse, 1 current, 2 texture, 3 texture factor.
vec4 stageArg(int a, vec4 diffuse, vec4 current, vec4 tex) {
    if (a == 0) return diffuse;
    if (a == 2) return tex;
    if (a == 3) return uTextureFactor;
    return current;
}

// Operations: 2 select the first argument, 3 select the second, 4 modulate.
vec4 stageOp(int op, vec4 a, vec4 b) {
    if (op == 2) return a;
    if (op == 3) return b;
    return a * b;
}

vec4 runStage(int i, vec4 diffuse, vec4 current) {
    vec4 tex = sampleStage(i);
    vec4 c = stageOp(uColourOp[i], stageArg(uColourArg1[i], diffuse, current, tex),
                     stageArg(uColourArg2[i], diffuse, current, tex));
    float a = current.a;
    if (uAlphaOp[i] != 1)
        a = stageOp(uAlphaOp[i], stageArg(uAlphaArg1[i], diffuse, current, tex),
                    stageArg(uAlphaArg2[i], diffuse, current, tex)).a;
    return vec4(c.rgb, a);
}

bool alphaPasses(int f, float a, float r) {
    if (f == 1) return false;
    if (f == 2) return a < r;
    if (f == 3) return a == r;
    if (f == 4) return a <= r;
    if (f == 5) return a > r;
    if (f == 6) return a != r;
    if (f == 7) return a >= r;
    return true;
}

void main() {
    vec4 diffuse = uFlat ? vFlatColour : vColour;
    vec4 current = diffuse;
    // The stages before the first disabled one, written out: with the operations constant,
    // a stage reads its texture only when an argument names it.
#if STAGES > 0
    current = runStage(0, diffuse, current);
#endif
#if STAGES > 1
    current = runStage(1, diffuse, current);
#endif
#if STAGES > 2
    current = runStage(2, diffuse, current);
#endif
#if STAGES > 3
    current = runStage(3, diffuse, current);
#endif
#ifdef PIXEL_EFFECT
    current = pixelEffect(current);
#endif
    if (uAlphaTest && !alphaPasses(uAlphaFunc, floor(current.a * 255.0 + 0.5), uAlphaRef)) discard;
    if (uFog) current.rgb = mix(uFogColour, current.rgb, vFog);
    if (uReadsNoTexture) current.a += uUnsetWeight * float(vTex0.x < vTex0.y);
    fragColour = current;
}
)";
}

} // namespace platform::glsl
