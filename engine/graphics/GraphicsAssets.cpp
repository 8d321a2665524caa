/*
 * Loads materials, render textures and model descriptions from small JSON files. At start-up
 * kLoaders registers one loader per kind; a loader checks the name, reads the file under the
 * content folder and hands the text to the matching Parse function. The parsers are strict: an
 * unknown key or a wrong value gives null with a message in error, and the half-filled asset is
 * dropped. A material that names a texture goes back through the registry, so parsing one can load
 * another asset.
 */
#include "engine/graphics/GraphicsAssets.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/base/Paths.h"
#include "engine/content/AssetRegistry.h"
#include "engine/content/ContentLibrary.h"

namespace bw {
namespace {

using json = nlohmann::json;
// The limit is inclusive: a file of exactly 262144 bytes is still read.
constexpr std::uintmax_t kMaxFileBytes = 256 * 1024;
constexpr int kMaxTextureSide = 4096;

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts "#rrggbb", "#rrggbbaa", or a list of three or four numbers; alpha is 1 when left out.
// List values are taken as they are, neither scaled nor clamped. The output is written only once
// the whole value has been read.
bool ReadColor(const json& v, Color& out) {
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    float ch[4] = {1, 1, 1, 1};
    // The length check above keeps s[i + 1] in range and k below 4. "#ff8000" is read at i = 1, 3
    // and 5 and gives 1, 128 / 255 (about 0.502) and 0.
    for (std::size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
      const int hi = Hex(s[i]), lo = Hex(s[i + 1]);
      if (hi < 0 || lo < 0) return false;
      ch[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
  }
  if (!v.is_array() || v.size() < 3 || v.size() > 4) return false;
  float ch[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) return false;
    ch[i] = v[i].get<float>();
  }
  out = {ch[0], ch[1], ch[2], ch[3]};
  return true;
}

// Accepts a name, matched with exact case, or its index. The index is cast straight to E, so the
// names must be listed in the order of the enum's values, counting from 0; with three names, 0 to
// 2 are valid. On failure the output is left alone.
template <class E>
bool ReadEnum(const json& v, std::initializer_list<const char*> names, E& out) {
  int i = 0;
  if (v.is_number_integer()) {
    const auto n = v.get<long long>();
    if (n < 0 || n >= static_cast<long long>(names.size())) return false;
    out = static_cast<E>(n);
    return true;
  }
  if (!v.is_string()) return false;
  for (const char* n : names) {
    if (v.get_ref<const std::string&>() == n) {
      out = static_cast<E>(i);
      return true;
    }
    ++i;
  }
  return false;
}

// Components before a bad one are already written when this returns false, so the caller must
// discard the target, as ParseModel does with its part.
bool ReadVec3(const json& v, Vec3& out) {
  if (!v.is_array() || v.size() != 3) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!v[i].is_number()) return false;
    out[static_cast<int>(i)] = v[i].get<float>();
  }
  return true;
}

bool Parse(std::string_view text, json& out, std::string& error) {
  // The false turns off exceptions: malformed text gives a discarded value, which is tested next.
  out = json::parse(text, nullptr, false);
  if (out.is_discarded()) {
    error = "not JSON";
    return false;
  }
  if (!out.is_object()) {
    error = "expected an object";
    return false;
  }
  return true;
}

bool ReadFile(const std::filesystem::path& file, std::string& text, std::string& error) {
  std::error_code ec;
  // The size is checked before reading, so an oversized file is never pulled into memory.
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = "no file " + file.string();
    return false;
  }
  if (size > kMaxFileBytes) {
    error = file.string() + " is larger than " + std::to_string(kMaxFileBytes) + " bytes";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  // A file that cannot be opened has its fail bit set without end-of-file and is caught here. An
  // empty file passes with empty text, which Parse then reports as not JSON.
  if (!in && !in.eof()) {
    error = "cannot read " + file.string();
    return false;
  }
  text = ss.str();
  return true;
}

// A loader for "<kind>:<name>" from <content>/<folder>/<name>.json.
template <class Parser>
AssetRegistry::Loader FileLoader(const char* folder, Parser parse) {
  // The lambda outlives this call and copies only the folder pointer, not its characters, so
  // folder must be a string literal or live as long as the loader.
  return [folder, parse](std::string_view name, std::string& error) -> std::shared_ptr<Asset> {
    // The name becomes part of a path below, so it is checked first.
    if (!IsValidContentName(name)) {
      error = "not a valid name";
      return nullptr;
    }
    const auto file = ContentFolder() / folder / (std::string(name) + ".json");
    std::string text;
    if (!ReadFile(file, text, error)) return nullptr;
    auto asset = parse(name, text, error);
    // Only parser messages get the file name added; those from ReadFile already contain it.
    if (!asset) error = file.string() + ": " + error;
    return asset;
  };
}

const bool kLoaders = [] {
  AssetRegistry::Get().AddLoader(Material::kAssetKind, FileLoader("materials", ParseMaterial));
  AssetRegistry::Get().AddLoader(RenderTexture::kAssetKind, FileLoader("rendertextures", ParseRenderTexture));
  AssetRegistry::Get().AddLoader(ModelDescription::kAssetKind, FileLoader("models", ParseModel));
  return true;
}();

}  // namespace

// Every key is optional, and one that is absent keeps what Material::Create set. Keys are visited
// in the JSON library's sorted order, not the file's, so with several mistakes the one reported
// may not be the first in the text.
std::shared_ptr<Material> ParseMaterial(std::string_view name, std::string_view text, std::string& error) {
  json doc;
  if (!Parse(text, doc, error)) return nullptr;
  auto m = Material::Create(std::string(name));
  for (const auto& [key, v] : doc.items()) {
    bool ok = true;
    if (key == "color") {
      ok = ReadColor(v, m->color);
    } else if (key == "texture") {
      if (v.is_null()) {
        m->mainTexture = nullptr;
      } else if (!v.is_string() || v.get_ref<const std::string&>().rfind("Texture:", 0) != 0) {
        ok = false;
      } else {
        std::string why;
        // The 8 skips "Texture:", so "Texture:grass" looks up "grass".
        auto asset = AssetRegistry::Get().Find(Texture::kAssetKind, v.get_ref<const std::string&>().substr(8), &why);
        // The cast gives null both for a failed lookup and for an asset of another type, so one
        // test covers the two; why may then be empty.
        m->mainTexture = std::dynamic_pointer_cast<Texture>(asset);
        if (!m->mainTexture) {
          error = "texture " + v.dump() + " not found" + (why.empty() ? "" : ": " + why);
          return nullptr;
        }
      }
    } else if (key == "shading") {
      ok = ReadEnum(v, {"Lit", "Unlit", "BlobShadow"}, m->shading);
    } else if (key == "blend") {
      ok = ReadEnum(v, {"Opaque", "Transparent", "Additive"}, m->blend);
    } else if (key == "renderQueue") {
      ok = v.is_number_integer();
      if (ok) m->renderQueue = v.get<int>();
    } else if (key == "floats" || key == "colors") {
      ok = v.is_object();
      // When the value is not an object the loop starts at its end and is skipped, because key()
      // throws on anything else; the general message further down reports it.
      for (auto it = ok ? v.begin() : v.end(); ok && it != v.end(); ++it) {
        if (key == "floats") {
          ok = it.value().is_number();
          if (ok) m->SetFloat(it.key(), it.value().get<float>());
        } else {
          Color c;
          ok = ReadColor(it.value(), c);
          if (ok) m->SetColor(it.key(), c);
        }
        if (!ok) {
          // Returns here so that the message names the inner entry, such as "floats/gloss", rather
          // than the whole object.
          error = "wrong value at " + key + "/" + it.key() + ": " + it.value().dump();
          return nullptr;
        }
      }
    } else {
      error = "unknown key \"" + key + "\"";
      return nullptr;
    }
    if (!ok) {
      error = "wrong value at " + key + ": " + v.dump();
      return nullptr;
    }
  }
  return m;
}

std::shared_ptr<RenderTexture> ParseRenderTexture(std::string_view name, std::string_view text, std::string& error) {
  json doc;
  if (!Parse(text, doc, error)) return nullptr;
  int side[2] = {0, 0};
  const char* keys[2] = {"width", "height"};
  // Unknown keys are refused before the required ones are looked up, so a misspelt "widht" is
  // reported by its own name and not as a missing width.
  for (const auto& [key, v] : doc.items())
    if (key != keys[0] && key != keys[1]) {
      error = "unknown key \"" + key + "\"";
      return nullptr;
    }
  for (int i = 0; i < 2; ++i) {
    const auto it = doc.find(keys[i]);
    // The range is tested as long long before narrowing: 4294967297 would otherwise become 1 as an
    // int and pass. Both 1 and 4096 are allowed.
    if (it == doc.end() || !it->is_number_integer() || it->get<long long>() < 1 || it->get<long long>() > kMaxTextureSide) {
      error = std::string("expected \"") + keys[i] + "\" as a whole number from 1 to " + std::to_string(kMaxTextureSide);
      return nullptr;
    }
    side[i] = it->get<int>();
  }
  auto t = std::make_shared<RenderTexture>(side[0], side[1]);
  t->name = std::string(name);
  return t;
}

// Unlike a material's keys, "parts" is required, though the list may be empty. One bad part
// rejects the whole model.
std::shared_ptr<ModelDescription> ParseModel(std::string_view name, std::string_view text, std::string& error) {
  constexpr std::size_t kMaxParts = 256;
  json doc;
  if (!Parse(text, doc, error)) return nullptr;
  for (const auto& [key, v] : doc.items())
    if (key != "parts") {
      error = "unknown key \"" + key + "\"";
      return nullptr;
    }
  const auto parts = doc.find("parts");
  if (parts == doc.end() || !parts->is_array() || parts->size() > kMaxParts) {
    error = "expected \"parts\" as a list of at most " + std::to_string(kMaxParts) + " parts";
    return nullptr;
  }
  auto m = ModelDescription::Create(std::string(name));
  for (std::size_t i = 0; i < parts->size(); ++i) {
    const json& p = (*parts)[i];
    // Parts are appended in list order, so "parts/2" in a message is also m->parts[2] in the
    // result.
    const std::string where = "parts/" + std::to_string(i);
    if (!p.is_object()) {
      error = "expected an object at " + where;
      return nullptr;
    }
    // A fresh part for each entry: keys left out keep ModelPart's defaults and nothing carries
    // over from the previous one.
    ModelPart part;
    for (const auto& [key, v] : p.items()) {
      bool ok = true;
      if (key == "name") {
        ok = v.is_string();
        if (ok) part.name = v.get<std::string>();
      } else if (key == "shape") {
        ok = ReadEnum(v, {"Box", "Cylinder", "Sphere", "Capsule", "Plane", "Quad"}, part.shape);
      } else if (key == "color") {
        ok = ReadColor(v, part.color);
      } else if (key == "position") {
        ok = ReadVec3(v, part.position);
      } else if (key == "rotation") {
        ok = ReadVec3(v, part.rotation);
      } else if (key == "scale") {
        ok = ReadVec3(v, part.scale);
      } else if (key == "parent") {
        ok = v.is_number_integer();
        if (ok) part.parent = v.get<int>();
      } else if (key == "parentName") {
        ok = v.is_string();
        if (ok) part.parentName = v.get<std::string>();
      } else {
        error = "unknown key \"" + key + "\" at " + where;
        return nullptr;
      }
      if (!ok) {
        error = "wrong value at " + where + "/" + key + ": " + v.dump();
        return nullptr;
      }
    }
    m->parts.push_back(std::move(part));
  }
  return m;
}

}  // namespace bw
