#pragma once
// Builds a board on screen from a board template: a child "Content" holding the row
// template "Item", whose children are "Avatar" (image), "Name", "Score" and "Index"
// (texts). Row 0 is "Item" itself, later rows are copies of it under "Content"; odd
// rows take the list-line colour. Names come from other players and are shown plain.
#include <string>
#include <vector>

#include "engine/scene/Object.h"

namespace bw {
class GameObject;
class Image;
}  // namespace bw

namespace online {

struct BoardLine {
  std::string name;
  std::string score;
  std::string index;
};

struct BuiltBoard {
  bw::Handle<bw::GameObject> board;
  std::vector<bw::Handle<bw::Image>> avatars;  // one per line, none when the row has no "Avatar"
};

// A copy of `boardTemplate` (not parented) filled with `lines`.
BuiltBoard BuildBoard(const bw::GameObject& boardTemplate, const std::vector<BoardLine>& lines);

// Sets a text child of `row` by name, plainly; nothing when there is none.
void SetRowText(bw::GameObject& row, const char* child, const std::string& text);

}  // namespace online
