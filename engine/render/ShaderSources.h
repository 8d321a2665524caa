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
    "uniform float uTile;\n"  // metres one repeat of the texture covers (0: the mesh's own uv)
    BW_SHADER_BEND
    "out vec3 vNormal;\n"
    "out vec2 vUv;\n"
    "out vec4 vColor;\n"
    "out float vDistance;\n"
    "out float vRim;\n"
    "void main() {\n"
    "  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);\n"
    "  float c = cos(uYaw), s = sin(uYaw);\n"
    "  mat3 yaw = mat3(c, 0.0, -s, 0.0, 1.0, 0.0, s, 0.0, c);\n"
    "  vec4 eye = uView * (model * vec4(yaw * aPosition, 1.0));\n"
    "  vDistance = -eye.z;\n"
    "  gl_Position = uProjection * Bend(eye);\n"
    "  vNormal = transpose(inverse(mat3(model))) * (yaw * aNormal);\n"
    // Tiled textures are laid on each face in metres of the part, whatever its size,
    // from the face's own plane: a long wall repeats its bricks rather than stretching one.
    "  vUv = aUv;\n"
    "  if (uTile > 0.0) {\n"
    "    vec3 p = aPosition * vec3(length(iModel0.xyz), length(iModel1.xyz), length(iModel2.xyz));\n"
    "    vec3 an = abs(aNormal);\n"
    "    vUv = (an.y >= max(an.x, an.z) ? p.xz : (an.x >= an.z ? p.zy : p.xy)) / uTile;\n"
    "  }\n"
    // Where a surface turns away from the eye: a light rim there keeps round shapes
    // (heroes, boards, the chaser) standing out from what is behind them.
    "  vec3 toEye = uProjection[3][3] > 0.5 ? vec3(0.0, 0.0, 1.0) : normalize(-eye.xyz);\n"  // flat or in perspective
    "  vRim = pow(1.0 - abs(dot(normalize(mat3(uView) * vNormal), toEye)), 3.0);\n"
    "  vColor = iColor;\n"
    "}\n";

inline constexpr const char* kModelFragment =
    "in vec3 vNormal;\n"
    "in vec2 vUv;\n"
    "in vec4 vColor;\n"
    "in float vDistance;\n"
    "in float vRim;\n"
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
    // Ambient light from the sky above, less from the ground below; the sun on top.
    "  vec3 ambient = uAmbient * (1.0 + 0.25 * n.y);\n"
    "  rgb *= ambient + uLightColor * max(dot(n, -uLightDirection), 0.0);\n"
    "#if !TEXTURED\n"
    "  rgb += uLightColor * vRim * 0.3;\n"
    "#endif\n"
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

// The sky behind the scene: from the fog's colour at the horizon (where the far track
// fades into it) up to the camera's background colour overhead. Drawn after the opaque
// models at the far plane, so only the pixels they left are shaded. A ray's direction
// is linear across the screen, so it is found at the corners and interpolated.
inline constexpr const char* kSkyVertex =
    "uniform mat4 uInverse;\n"  // of projection times view
    "uniform vec3 uEye;\n"
    "out vec3 vDirection;\n"
    "void main() {\n"
    "  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));\n"
    "  vec4 far = uInverse * vec4(p, 1.0, 1.0);\n"
    "  vDirection = far.xyz / far.w - uEye;\n"
    "  gl_Position = vec4(p, 1.0, 1.0);\n"
    "}\n";

inline constexpr const char* kSkyFragment =
    "in vec3 vDirection;\n"
    "uniform vec3 uHorizon;\n"
    "uniform vec3 uZenith;\n"
    "out vec4 oColor;\n"
    "void main() {\n"
    "  float up = clamp(normalize(vDirection).y, 0.0, 1.0);\n"
    "  float down = (1.0 - up) * (1.0 - up) * (1.0 - up);\n"
    "  float t = 1.0 - down * down;\n"
    "  oColor = vec4(mix(uHorizon, uZenith, clamp(t * 1.15, 0.0, 1.0)), 1.0);\n"
    "}\n";

// One triangle over the whole viewport, from the vertex's number alone.
inline constexpr const char* kPostVertex =
    "out vec2 vUv;\n"
    "void main() {\n"
    "  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));\n"
    "  vUv = p * 0.5 + vec2(0.5);\n"
    "  gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n";

inline constexpr const char* kCopyFragment =
    "in vec2 vUv;\n"
    "uniform sampler2D uTexture;\n"
    "out vec4 oColor;\n"
    "void main() { oColor = vec4(texture(uTexture, vUv).rgb, 1.0); }\n";

// FXAA, in its cheap form for a software rasteriser, where every texture read of a
// full-screen pass costs a fraction of a millisecond and a branch saves nothing: the
// pixel and its four neighbours, read whole (no filtering). Their brightness says whether
// the pixel sits on an edge, which way it runs (the stronger second difference across
// rows or columns) and on which side it is steepest; the pixel is blended towards that
// neighbour by how far it stands out from the neighbourhood, so the steps of a slanted
// edge become a ramp and thin lines keep their colour.
inline constexpr const char* kFxaaFragment =
    "uniform sampler2D uTexture;\n"
    "uniform ivec4 uArea;\n"  // the picture's origin in the window, and its last pixel
    "out vec4 oColor;\n"
    "const vec3 kLuma = vec3(0.299, 0.587, 0.114);\n"
    "void main() {\n"
    "  ivec2 p = ivec2(gl_FragCoord.xy) - uArea.xy;\n"
    "  ivec2 lo = max(p - ivec2(1), ivec2(0)), hi = min(p + ivec2(1), uArea.zw);\n"
    "  vec3 m = texelFetch(uTexture, p, 0).rgb;\n"
    "  vec3 n = texelFetch(uTexture, ivec2(p.x, hi.y), 0).rgb;\n"
    "  vec3 s = texelFetch(uTexture, ivec2(p.x, lo.y), 0).rgb;\n"
    "  vec3 e = texelFetch(uTexture, ivec2(hi.x, p.y), 0).rgb;\n"
    "  vec3 w = texelFetch(uTexture, ivec2(lo.x, p.y), 0).rgb;\n"
    "  float lm = dot(m, kLuma), ln = dot(n, kLuma), ls = dot(s, kLuma), le = dot(e, kLuma), lw = dot(w, kLuma);\n"
    "  float range = max(max(max(ln, ls), max(le, lw)), lm) - min(min(min(ln, ls), min(le, lw)), lm);\n"
    "  float sub = clamp(abs(0.25 * (ln + ls + le + lw) - lm) / max(range, 1e-4), 0.0, 1.0);\n"
    "  sub = sub * sub * (3.0 - 2.0 * sub);\n"
    "  float amount = sub * step(max(0.04, 0.1 * lm), range);\n"
    "  bool rows = abs(ln + ls - 2.0 * lm) >= abs(le + lw - 2.0 * lm);\n"
    "  vec3 across = rows ? (abs(ln - lm) >= abs(ls - lm) ? n : s) : (abs(le - lm) >= abs(lw - lm) ? e : w);\n"
    "  oColor = vec4(mix(m, across, 0.5 * amount), 1.0);\n"
    "}\n";

#undef BW_SHADER_BEND
#undef BW_SHADER_FOG

}  // namespace bw::shaders
