#pragma once
// Materials and render textures named in content ("Material:road",
// "RenderTexture:raceView") come from small JSON files in the content folder:
//
//   materials/<name>.json:       {"color": "#RRGGBB(AA)" or [r,g,b(,a)],
//                                 "texture": "Texture:name" or null,
//                                 "shading": "Lit" | "Unlit" | "BlobShadow" (or 0..2),
//                                 "blend": "Opaque" | "Transparent" | "Additive" (or 0..2),
//                                 "renderQueue": 0,
//                                 "floats": {"_Rotation": 0}, "colors": {"_Glow": "#FFFFFF"}}
//   rendertextures/<name>.json:  {"width": 60, "height": 80}
//
// Every key is optional; unknown keys and wrong values are errors. The loaders are
// registered with the asset registry when the program starts.
#include <memory>
#include <string>
#include <string_view>

#include "engine/graphics/Material.h"
#include "engine/image/RenderTexture.h"

namespace bw {

// The material described by that JSON text, or null with the reason.
std::shared_ptr<Material> ParseMaterial(std::string_view name, std::string_view json, std::string& error);
// The render texture described by that JSON text (sides 1..4096), or null with the reason.
std::shared_ptr<RenderTexture> ParseRenderTexture(std::string_view name, std::string_view json, std::string& error);

}  // namespace bw
