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
//   models/<name>.json:          {"parts": [{"name": "Body", "shape": "Box" (or 0..5),
//                                  "color": "#RRGGBB", "position": [x,y,z], "rotation": [x,y,z],
//                                  "scale": [x,y,z], "parent": -1, "parentName": "Torso"}]}
//
// Every key is optional; unknown keys and wrong values are errors. The loaders are
// registered with the asset registry when the program starts.
#include <memory>
#include <string>
#include <string_view>

#include "engine/graphics/Material.h"
#include "engine/image/RenderTexture.h"
#include "engine/model/ModelDescription.h"

namespace bw {

// The material described by that JSON text, or null with the reason.
std::shared_ptr<Material> ParseMaterial(std::string_view name, std::string_view json, std::string& error);
// The render texture described by that JSON text (sides 1..4096), or null with the reason.
std::shared_ptr<RenderTexture> ParseRenderTexture(std::string_view name, std::string_view json, std::string& error);

// The model described by that JSON text (at most 256 parts), or null with the reason.
std::shared_ptr<ModelDescription> ParseModel(std::string_view name, std::string_view json, std::string& error);

}  // namespace bw
