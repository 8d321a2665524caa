/*
 * Turns a value's address in the parsed tree into its JSON pointer for error messages. The first
 * request walks the whole tree and records each value's container and position there; later ones
 * reuse those records to climb from the value to the root. The records hold addresses, so the tree
 * must stay unchanged afterwards.
 */
#include "engine/content/loader/ContentDocument.h"

#include <vector>

namespace bw::loader {

const char* Describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "a list";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "true/false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    default: return "something else";
  }
}

std::string Quote(std::string_view s) {
  constexpr std::size_t kShown = 80;
  if (s.size() > kShown) return "'" + std::string(s.substr(0, kShown)) + "...'";
  return "'" + std::string(s) + "'";
}

std::string ContentDocument::PathOf(const Json& node) {
  if (ups_.empty()) {
    std::vector<const Json*> todo{&root_};
    while (!todo.empty()) {
      const Json* c = todo.back();
      todo.pop_back();
      if (c->is_object()) {
        for (auto it = c->begin(); it != c->end(); ++it) {
          ups_[&*it] = Up{c, &it.key(), 0};
          todo.push_back(&*it);
        }
      } else if (c->is_array()) {
        for (std::size_t i = 0; i < c->size(); ++i) {
          ups_[&(*c)[i]] = Up{c, nullptr, i};
          todo.push_back(&(*c)[i]);
        }
      }
    }
  }
  std::vector<const Up*> chain;
  // The root has no entry, so the climb stops there, and a value outside the document gives an
  // empty chain and so "". For /objects/2/name the chain is name, 2, objects, hence the reversed
  // loop below.
  for (auto it = ups_.find(&node); it != ups_.end(); it = ups_.find(it->second.container)) chain.push_back(&it->second);
  Json::json_pointer pointer;
  for (auto i = chain.rbegin(); i != chain.rend(); ++i) {
    if ((*i)->key)
      pointer /= *(*i)->key;
    else
      pointer /= (*i)->index;
  }
  return pointer.to_string();
}

PathOfError ContentDocument::PlaceOf(const Json& node) {
  // Captures this and the node by reference, so both must outlive the returned callable.
  return [this, &node] { return PathOf(node); };
}

}  // namespace bw::loader
