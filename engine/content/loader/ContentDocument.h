#pragma once
// One content file as the loader holds it: the parsed JSON and the error list its
// problems go to. A problem at a value is reported with the JSON pointer to that value,
// worked out only when there is one. Private to the loader's own units.
#include <concepts>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/content/ContentErrors.h"

namespace bw::loader {

using Json = nlohmann::json;

// What a value is, for messages: "a string", "a list", "true/false" ...
const char* Describe(const Json& v);
// A name in quotes for a message, cut short (the file is there to read the rest).
std::string Quote(std::string_view s);

class ContentDocument {
 public:
  ContentDocument(std::string file, ContentErrors& errors) : file_(std::move(file)), errors_(errors) {}
  ContentDocument(const ContentDocument&) = delete;
  ContentDocument& operator=(const ContentDocument&) = delete;

  const std::string& file() const { return file_; }
  ContentErrors& errors() { return errors_; }
  // The parsed file; it must not change once an error has been reported at a value.
  Json& root() { return root_; }
  const Json& root() const { return root_; }

  void ErrorAt(const std::string& where, std::string message) { errors_.Add(file_, where, std::move(message)); }
  // At a value of the document. Only a Json will do: a text would quietly become one
  // and be found nowhere in the document.
  template <class J>
    requires std::same_as<J, Json>
  void Error(const J& node, std::string message) {
    errors_.Add(file_, PathOf(node), std::move(message));
  }
  // The JSON pointer to a value of the document ("" for the root or a value not in it).
  std::string PathOf(const Json& node);
  // The same, asked later (the library reports at the place that asked for a prefab).
  PathOfError PlaceOf(const Json& node);

 private:
  // Each value's container and its key or index there; made at the first error.
  struct Up {
    const Json* container;
    const std::string* key;  // null in a list
    std::size_t index;
  };
  std::string file_;
  ContentErrors& errors_;
  Json root_;
  std::unordered_map<const Json*, Up> ups_;
};

}  // namespace bw::loader
