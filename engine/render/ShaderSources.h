#pragma once
// The renderer's shaders, in the common subset of GLSL 3.30 and GLSL ES 3.00 (the
// version line is added by GlProgram). The bend and the fog follow CurvedOffset and
// FogAmount in engine/graphics/RenderSettings.h.

namespace bw::shaders {

#define BW_SHADER_BEND                                                  \
  "uniform vec4 uBend;\n" /* bend x, bend y, bias x, bias y */          \
  "vec4 Bend(vec4 eye) {\n"                                             \
  "  vec2 past = max(vec2(-eye.z) - uBend.zw, vec2(0.0));\n"            \
  "  eye.xy += uBend.xy * past * past / 1000.0;\n"                      \
  "  return eye;\n"                                                     \
  "}\n"

#define BW_SHADER_FOG                                                                     \
  "uniform vec4 uFog;\n" /* on, start, end, additive */                                   \
  "uniform vec3 uFogColor;\n"                                                             \
  "vec3 Fog(vec3 rgb, float distance) {\n"                                                \
  "  if (uFog.x < 0.5) return rgb;\n"                                                     \
  "  float span = uFog.z - uFog.y;\n"                                                     \
  "  float f = span > 0.0 ? clamp((distance - uFog.y) / span, 0.0, 1.0) : step(uFog.z, distance);\n" \
  "  return mix(rgb, uFog.w > 0.5 ? vec3(0.0) : uFogColor, f);\n"                         \
  "}\n"

inline constexpr const char* kModelVertex =
    "layout(location = 0) in vec3 aPosition;\n"
    "layout(location = 1) in vec3 aNormal;\n"
    "layout(location = 2) in vec2 aUv;\n"
    "layout(location = 3) in vec4 iModel0;\n"
    "layout(location = 4) in vec4 iModel1;\n"
    "layout(location = 5) in vec4 iModel2;\n"
    "layout(location = 6) in vec4 iModel3;\n"
    "layout(location = 7) in vec4 iColor;\n"
    "uniform mat4 uView;\n"
    "uniform mat4 uProjection;\n"
    "uniform float uYaw;\n"
    BW_SHADER_BEND
    "out vec3 vNormal;\n"
    "out vec2 vUv;\n"
    "out vec4 vColor;\n"
    "out float vDistance;\n"
    "void main() {\n"
    "  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);\n"
    "  float c = cos(uYaw), s = sin(uYaw);\n"
    "  mat3 yaw = mat3(c, 0.0, -s, 0.0, 1.0, 0.0, s, 0.0, c);\n"
    "  vec4 eye = uView * (model * vec4(yaw * aPosition, 1.0));\n"
    "  vDistance = -eye.z;\n"
    "  gl_Position = uProjection * Bend(eye);\n"
    "  vNormal = transpose(inverse(mat3(model))) * (yaw * aNormal);\n"
    "  vUv = aUv;\n"
    "  vColor = iColor;\n"
    "}\n";

inline constexpr const char* kModelFragment =
    "in vec3 vNormal;\n"
    "in vec2 vUv;\n"
    "in vec4 vColor;\n"
    "in float vDistance;\n"
    // SHADING (0 lit, 1 unlit, 2 blob shadow) and TEXTURED are defined for each
    // variant: a software rasteriser runs both sides of a branch, so each material
    // kind gets a program without the others' work.
    "uniform vec4 uColor;\n"
    "uniform sampler2D uTexture;\n"
    "uniform vec3 uLightDirection;\n"
    "uniform vec3 uLightColor;\n"
    "uniform vec3 uAmbient;\n"
    BW_SHADER_FOG
    "out vec4 oColor;\n"
    "void main() {\n"
    "  vec4 base = vColor * uColor;\n"
    "#if TEXTURED\n"
    "  base *= texture(uTexture, vUv);\n"
    "#endif\n"
    "  vec3 rgb = base.rgb;\n"
    "  float a = base.a;\n"
    "#if SHADING == 0\n"
    "  vec3 n = normalize(vNormal);\n"
    "  if (!gl_FrontFacing) n = -n;\n"
    "  rgb *= uAmbient + uLightColor * max(dot(n, -uLightDirection), 0.0);\n"
    "#elif SHADING == 2\n"
    "  a *= 1.0 - smoothstep(0.25, 1.0, length(vUv - vec2(0.5)) * 2.0);\n"
    "#endif\n"
    "  oColor = vec4(Fog(rgb, vDistance), a);\n"
    "}\n";

inline constexpr const char* kParticleVertex =
    "layout(location = 0) in vec2 aCorner;\n"
    "layout(location = 1) in vec4 iPositionSize;\n"
    "layout(location = 2) in vec4 iColor;\n"
    "uniform mat4 uView;\n"
    "uniform mat4 uProjection;\n"
    "uniform mat4 uEmitter;\n"
    BW_SHADER_BEND
    "out vec2 vUv;\n"
    "out vec4 vColor;\n"
    "out float vDistance;\n"
    "void main() {\n"
    "  vec4 eye = uView * (uEmitter * vec4(iPositionSize.xyz, 1.0));\n"
    "  vDistance = -eye.z;\n"
    "  eye.xy += aCorner * iPositionSize.w;\n"
    "  gl_Position = uProjection * Bend(eye);\n"
    "  vUv = aCorner + vec2(0.5);\n"
    "  vColor = iColor;\n"
    "}\n";

inline constexpr const char* kParticleFragment =
    "in vec2 vUv;\n"
    "in vec4 vColor;\n"
    "in float vDistance;\n"
    "uniform vec4 uColor;\n"
    "uniform int uHasTexture;\n"
    "uniform sampler2D uTexture;\n"
    BW_SHADER_FOG
    "out vec4 oColor;\n"
    "void main() {\n"
    "  vec4 base = vColor * uColor;\n"
    "  if (uHasTexture != 0) base *= texture(uTexture, vUv);\n"
    "  else base.a *= 1.0 - smoothstep(0.3, 0.5, length(vUv - vec2(0.5)));\n"
    "  oColor = vec4(Fog(base.rgb, vDistance), base.a);\n"
    "}\n";

inline constexpr const char* kUiVertex =
    "layout(location = 0) in vec2 aPosition;\n"  // pixels, origin bottom-left
    "layout(location = 1) in vec2 aUv;\n"
    "layout(location = 2) in vec2 aLocal;\n"     // 0..1 across the element
    "layout(location = 3) in vec4 aColor;\n"
    "uniform vec2 uScreen;\n"
    "out vec2 vUv;\n"
    "out vec2 vLocal;\n"
    "out vec4 vColor;\n"
    "void main() {\n"
    "  gl_Position = vec4(aPosition / uScreen * 2.0 - vec2(1.0), 0.0, 1.0);\n"
    "  vUv = aUv;\n"
    "  vLocal = aLocal;\n"
    "  vColor = aColor;\n"
    "}\n";

inline constexpr const char* kUiFragment =
    "in vec2 vUv;\n"
    "in vec2 vLocal;\n"
    "in vec4 vColor;\n"
    "uniform int uMode;\n"  // 0 colour, 1 picture, 2 glyph coverage in red
    "uniform sampler2D uTexture;\n"
    "out vec4 oColor;\n"
    "void main() {\n"
    "  vec4 c = vColor;\n"
    "  if (uMode == 1) c *= texture(uTexture, vUv);\n"
    "  else if (uMode == 2) c.a *= texture(uTexture, vUv).r;\n"
    "  oColor = c;\n"
    "}\n";

// Radial fills, as Image::IsFilledAt reads them; a program of their own, so the
// angle is worked out only for the few elements that need it.
inline constexpr const char* kUiRadialFragment =
    "in vec2 vUv;\n"
    "in vec2 vLocal;\n"
    "in vec4 vColor;\n"
    "uniform int uMode;\n"
    "uniform sampler2D uTexture;\n"
    "uniform vec4 uRadial;\n"      // centre x, centre y, start degrees, span degrees
    "uniform vec2 uRadialFill;\n"  // clockwise, amount
    "out vec4 oColor;\n"
    "void main() {\n"
    "  vec2 d = vLocal - uRadial.xy;\n"
    "  if (d.x != 0.0 || d.y != 0.0) {\n"
    "    float angle = degrees(atan(d.y, d.x));\n"
    "    float turned = mod(uRadialFill.x > 0.5 ? uRadial.z - angle : angle - uRadial.z, 360.0);\n"
    "    if (turned > uRadialFill.y * uRadial.w + 1e-3) discard;\n"
    "  }\n"
    "  vec4 c = vColor;\n"
    "  if (uMode == 1) c *= texture(uTexture, vUv);\n"
    "  oColor = c;\n"
    "}\n";

#undef BW_SHADER_BEND
#undef BW_SHADER_FOG

}  // namespace bw::shaders
