/*
 * Writes JSON values straight into the fields of live components. A class's Fields visit yields a
 * list of names and typed references; each JSON key is looked up in it, and the type held by the
 * reference picks the Read overload that checks and stores the value. Lists and records lead back
 * into the same path for their items, while object references are handed to the resolver for
 * later. A bad value adds an error at its own place and reading goes on with the next.
 */
#include "engine/content/loader/FieldDecoder.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <variant>

#include "engine/base/HexColour.h"
#include "engine/content/EnumNames.h"
#include "engine/content/loader/ReferenceResolver.h"
#include "engine/scene/Transform.h"

namespace bw::loader {

// Checks the range as a double before narrowing: 1e39 is a finite double but lies beyond FLT_MAX,
// and casting it would be undefined. On failure out is left as it was.
bool DecodeNumber(const Json& v, float& out) {
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
  out = static_cast<float>(d);
  return true;
}

// A failure part way leaves the earlier numbers written: [1, "x", 3] sets out[0] and then returns
// false. Callers therefore decode into a local array and copy it on success.
bool DecodeNumbers(const Json& v, std::size_t n, float* out) {
  if (!v.is_array() || v.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (!DecodeNumber(v[i], out[i])) return false;
  return true;
}

bool DecodeInt(const Json& v, int& out) {
  // Must come before the signed test, since is_number_integer() is also true for unsigned values.
  // Read as int64, 18446744073709551615 would turn into -1 and pass the range check.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT_MAX)) return false;
    out = static_cast<int>(u);
    return true;
  }
  if (v.is_number_integer()) {
    const auto i = v.get<std::int64_t>();
    if (i < INT_MIN || i > INT_MAX) return false;
    out = static_cast<int>(i);
    return true;
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // 3.0 passes and 3.5 does not. The range is tested before the cast, which is undefined for a
    // value an int cannot hold.
    if (!std::isfinite(d) || d != std::floor(d) || d < INT_MIN || d > INT_MAX) return false;
    out = static_cast<int>(d);
    return true;
  }
  return false;
}

bool DecodeHexColor(std::string_view s, Color& out) {
  return s.size() > 1 && s[0] == '#' && ParseHexColour(s.substr(1), out, false);
}

void FieldDecoder::ReadComponentFields(Component& c, const Json& v) {
  CollectFields fields;
  c.Fields(fields);
  ReadFieldObject(fields.fields, v, &c, c.type().name);
}

void FieldDecoder::ReadFieldObject(const std::vector<NamedField>& fields, const Json& v, Component* owner,
                                   const std::string& ownerName) {
  if (!v.is_object()) {
    doc_.Error(v, std::string("expected an object of fields, got ") + Describe(v));
    return;
  }
  // The JSON drives the loop, so a field it doesn't mention keeps the value the component already
  // had.
  for (auto it = v.begin(); it != v.end(); ++it) {
    // Plain names rather than a structured binding, which clang 14 cannot capture in a lambda.
    const std::string& key = it.key();
    const Json& value = *it;
    auto f = std::find_if(fields.begin(), fields.end(), [&key](const NamedField& nf) { return nf.name == key; });
    if (f == fields.end()) {
      doc_.Error(value, ownerName + " has no field " + Quote(key));
      continue;
    }
    ReadValue(f->ref, value, FieldContext{owner, f->name});
  }
}

void FieldDecoder::ReadValue(const FieldRef& ref, const Json& v, const FieldContext& ctx) {
  // The cast to the underlying variant gives std::visit a plain variant to work on. A new
  // alternative needs a fitting Read overload, or this line does not compile.
  std::visit([&](const auto& r) { Read(r, v, ctx); }, static_cast<const FieldRef::variant&>(ref));
}

void FieldDecoder::Read(int* p, const Json& v, const FieldContext&) {
  if (!DecodeInt(v, *p)) doc_.Error(v, std::string("expected a whole number, got ") + Describe(v));
}

// Two different failures share this branch: a value that is no number, and a number such as 1e39
// that a float cannot hold.
void FieldDecoder::Read(float* p, const Json& v, const FieldContext&) {
  if (!DecodeNumber(v, *p))
    doc_.Error(v, v.is_number() ? "number out of range" : std::string("expected a number, got ") + Describe(v));
}

void FieldDecoder::Read(bool* p, const Json& v, const FieldContext&) {
  if (!v.is_boolean())
    doc_.Error(v, std::string("expected true or false, got ") + Describe(v));
  else
    *p = v.get<bool>();
}

void FieldDecoder::Read(std::string* p, const Json& v, const FieldContext&) {
  if (!v.is_string())
    doc_.Error(v, std::string("expected a string, got ") + Describe(v));
  else if (v.get_ref<const std::string&>().size() > kMaxStringBytes)
    doc_.Error(v, "string longer than " + std::to_string(kMaxStringBytes) + " bytes");
  else
    *p = v.get<std::string>();
}

void FieldDecoder::Read(Vec2* p, const Json& v, const FieldContext&) {
  float f[2];
  if (!DecodeNumbers(v, 2, f))
    doc_.Error(v, "expected 2 numbers");
  else
    *p = Vec2(f[0], f[1]);
}

void FieldDecoder::Read(Vec3* p, const Json& v, const FieldContext&) {
  float f[3];
  if (!DecodeNumbers(v, 3, f))
    doc_.Error(v, "expected 3 numbers");
  else
    *p = Vec3(f[0], f[1], f[2]);
}

void FieldDecoder::Read(Vec4* p, const Json& v, const FieldContext&) {
  float f[4];
  if (!DecodeNumbers(v, 4, f))
    doc_.Error(v, "expected 4 numbers");
  else
    *p = Vec4(f[0], f[1], f[2], f[3]);
}

void FieldDecoder::Read(Color* p, const Json& v, const FieldContext&) {
  // Alpha starts at 1 and a list of three leaves it alone, so [0.5, 0, 0] is opaque. A list of
  // four fails the first attempt on its size, before anything is written, and is read by the
  // second.
  float f[4] = {1, 1, 1, 1};
  if (v.is_string() && DecodeHexColor(v.get_ref<const std::string&>(), *p)) return;
  if (v.is_array() && (DecodeNumbers(v, 3, f) || DecodeNumbers(v, 4, f))) {
    *p = {f[0], f[1], f[2], f[3]};
    return;
  }
  doc_.Error(v, "expected a colour: [r, g, b], [r, g, b, a] or \"#RRGGBB\", \"#RRGGBBAA\"");
}

void FieldDecoder::Read(glm::quat* p, const Json& v, const FieldContext&) {
  float f[4];
  // Only an object with "euler" as its sole key counts; a further key beside it makes the whole
  // value an error.
  if (v.is_object() && v.size() == 1 && v.contains("euler")) {
    if (DecodeNumbers(v["euler"], 3, f)) {
      *p = EulerToQuat(Vec3(f[0], f[1], f[2]));
      return;
    }
  } else if (DecodeNumbers(v, 4, f)) {
    // The file lists x, y, z, w, but this constructor takes w first.
    glm::quat q(f[3], f[0], f[1], f[2]);
    const float len = glm::length(q);
    // The rotation is stored at unit length: [0, 0, 0, 2] becomes [0, 0, 0, 1]. A length near zero
    // gives no direction to scale, and components around 1e30 overflow to an infinite length, so
    // both end in the error below.
    if (len > 1e-6f && std::isfinite(len)) {
      *p = q / len;
      return;
    }
  }
  doc_.Error(v, "expected a rotation: [x, y, z, w] (not all zero) or {\"euler\": [x, y, z]}");
}

void FieldDecoder::Read(const EnumRef& e, const Json& v, const FieldContext& ctx) {
  // The table is looked up by the component's type even inside a record or list, because the owner
  // is passed down unchanged; only the field name becomes that of the record's own field.
  const EnumNameTable* table = ctx.owner ? FindEnumNames(ctx.owner->type().name, ctx.field) : nullptr;
  // Dereferences the table, so call it only where the table is known to be there.
  auto choices = [&] {
    std::string s;
    for (auto& [n, _] : *table) s += (s.empty() ? "" : ", ") + n;
    return s;
  };
  int value = 0;
  if (v.is_string() && table) {
    const auto& name = v.get_ref<const std::string&>();
    auto it = std::find_if(table->begin(), table->end(), [&](auto& nv) { return nv.first == name; });
    if (it == table->end()) {
      doc_.Error(v, "no value " + Quote(name) + " (one of " + choices() + ")");
      return;
    }
    e.set(e.p, it->second);
  } else if (DecodeInt(v, value)) {
    // With a table, a number must be one of its values too: if it lists 0 and 1, then 5 is
    // refused. Without one, any whole number that fits an int is stored.
    if (table && std::none_of(table->begin(), table->end(), [&](auto& nv) { return nv.second == value; })) {
      doc_.Error(v, std::to_string(value) + " is not a value of this field (" + choices() + ")");
      return;
    }
    e.set(e.p, value);
  } else {
    doc_.Error(v, std::string(table ? "expected a value name or number, got " : "expected a whole number, got ") +
                      Describe(v));
  }
}

// Only deferred here, since the reference may name an object further down the file that isn't
// built yet.
void FieldDecoder::Read(const ObjectRefSlot& s, const Json& v, const FieldContext& ctx) { refs_.Defer(s, ctx.owner, v); }

void FieldDecoder::Read(const AssetSlot& s, const Json& v, const FieldContext&) { refs_.FillAsset(s, v); }

void FieldDecoder::Read(const ListRef& l, const Json& v, const FieldContext& ctx) {
  if (!v.is_array()) {
    doc_.Error(v, std::string("expected a list, got ") + Describe(v));
    return;
  }
  // Checked before the resize, so an oversized list is refused without making room for it; 10000
  // items pass, 10001 do not.
  if (v.size() > kMaxListItems) {
    doc_.Error(v, "more than " + std::to_string(kMaxListItems) + " items");
    return;
  }
  // Sized once, before any item's address is taken. A bad item adds its error and keeps its place,
  // so [1, "x", 3] still gives three items with 3 in the last.
  l.resize(l.p, v.size());
  for (std::size_t i = 0; i < v.size(); ++i) ReadValue(l.at(l.p, i), v[i], ctx);
}

void FieldDecoder::Read(const RecordRef& r, const Json& v, const FieldContext& ctx) {
  CollectFields fields;
  r.fields(r.p, fields);
  // The record's field name stands in for the type name in messages, while the owner stays the
  // component that holds the record.
  ReadFieldObject(fields.fields, v, ctx.owner, std::string(ctx.field));
}

}  // namespace bw::loader
