/*
 * Copies the board template and fills a row for each line. The avatars come back in the order of
 * the lines, so pictures can be put in later by row index.
 */
#include "game/online/BoardView.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"

namespace online {
namespace {
const bw::Color kTextOnListLine{0.10f, 0.14f, 0.30f, 1};
}  // namespace

void SetRowText(bw::GameObject& row, const char* child, const std::string& text) {
  if (auto* object = row.FindChild(child)) {
    if (auto* t = object->GetComponent<bw::Text>()) t->SetPlainText(text);
  }
}

BuiltBoard BuildBoard(const bw::GameObject& boardTemplate, const std::vector<BoardLine>& lines) {
  BuiltBoard built;
  bw::GameObject* board = boardTemplate.world().Instantiate(boardTemplate);
  board->SetActive(true);
  built.board = board;
  bw::GameObject* content = board->FindDescendant("Content");
  bw::GameObject* item = content ? content->FindChild("Item") : nullptr;
  // Without "Content" or "Item" the board is still returned, but avatars is empty, so its size
  // must be checked before indexing.
  if (!item) return built;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bw::GameObject* row = i == 0 ? item : board->world().Instantiate(*item, content);
    row->SetName("Item");
    if (i % 2 == 1) {
      if (auto* background = row->GetComponent<bw::Image>()) background->color = Modules::colorListLine;
      // The list line is light: its texts turn dark, so they read on it.
      for (const char* part : {"Name", "Score", "Index"})
        if (bw::GameObject* o = row->FindChild(part))
          if (auto* t = o->GetComponent<bw::Text>()) t->color = kTextOnListLine;
    }
    SetRowText(*row, "Name", lines[i].name);
    SetRowText(*row, "Score", lines[i].score);
    SetRowText(*row, "Index", lines[i].index);
    bw::GameObject* avatar = row->FindChild("Avatar");
    // A missing picture still takes a place, keeping indexes in step with the lines.
    built.avatars.emplace_back(avatar ? avatar->GetComponent<bw::Image>() : nullptr);
  }
  return built;
}

}  // namespace online
