#pragma once
// Field values of components and records from their JSON, through each class's Fields
// visit: numbers, true/false, strings, vectors, colours, rotations, enums (by number or
// name), lists, records, and references (handed to the ReferenceResolver).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/loader/ContentDocument.h"
#include "engine/scene/Component.h"

namespace bw::loader {

class ReferenceResolver;

inline constexpr std::size_t kMaxListItems = 10000;
inline constexpr std::size_t kMaxStringBytes = 64 * 1024;

// A number that fits a float; false for anything else.
bool DecodeNumber(const Json& v, float& out);
// A list of exactly n such numbers.
bool DecodeNumbers(const Json& v, std::size_t n, float* out);
// A whole number that fits an int (written 3 or 3.0).
bool DecodeInt(const Json& v, int& out);
// "#RRGGBB" or "#RRGGBBAA".
bool DecodeHexColor(std::string_view s, Color& out);

class FieldDecoder {
 public:
  FieldDecoder(ContentDocument& doc, ReferenceResolver& refs) : doc_(doc), refs_(refs) {}
  FieldDecoder(const FieldDecoder&) = delete;
  FieldDecoder& operator=(const FieldDecoder&) = delete;

  // {"name": value, ...} into the component's fields; each bad value is an error of its
  // own, and the other fields are still read.
  void ReadComponentFields(Component& c, const Json& v);

 private:
  // Where a value is being read, for enum names and reference owners.
  struct FieldContext {
    Component* owner;
    std::string_view field;
  };
  void ReadFieldObject(const std::vector<NamedField>& fields, const Json& v, Component* owner,
                       const std::string& ownerName);
  void ReadValue(const FieldRef& ref, const Json& v, const FieldContext& ctx);
  void Read(int* p, const Json& v, const FieldContext&);
  void Read(float* p, const Json& v, const FieldContext&);
  void Read(bool* p, const Json& v, const FieldContext&);
  void Read(std::string* p, const Json& v, const FieldContext&);
  void Read(Vec2* p, const Json& v, const FieldContext&);
  void Read(Vec3* p, const Json& v, const FieldContext&);
  void Read(Vec4* p, const Json& v, const FieldContext&);
  void Read(Color* p, const Json& v, const FieldContext&);
  void Read(glm::quat* p, const Json& v, const FieldContext&);
  void Read(const EnumRef& e, const Json& v, const FieldContext& ctx);
  void Read(const ObjectRefSlot& s, const Json& v, const FieldContext& ctx);
  void Read(const AssetSlot& s, const Json& v, const FieldContext&);
  void Read(const ListRef& l, const Json& v, const FieldContext& ctx);
  void Read(const RecordRef& r, const Json& v, const FieldContext& ctx);

  ContentDocument& doc_;
  ReferenceResolver& refs_;
};

}  // namespace bw::loader
