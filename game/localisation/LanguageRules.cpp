#include "game/localisation/LanguageRules.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "engine/content/ContentChecker.h"
#include "game/localisation/AllLanguages.h"

namespace {

struct Tag {
  std::string name;
  bool closing = false;
};

// The markup tags of a text in order; anything else between angle brackets is text.
std::vector<Tag> Tags(std::string_view text) {
  std::vector<Tag> tags;
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    const auto end = text.find('>', at);
    if (end == std::string_view::npos) break;
    std::string_view inner = text.substr(at + 1, end - at - 1);
    const bool closing = !inner.empty() && inner.front() == '/';
    if (closing) inner.remove_prefix(1);
    const auto name = inner.substr(0, inner.find('='));
    if (name == "color" || name == "b" || name == "i" || name == "size") tags.push_back({std::string(name), closing});
  }
  return tags;
}

std::string Shape(std::string_view text) {
  std::string shape;
  for (const auto& t : Tags(text)) shape += (t.closing ? "/" : "") + t.name + " ";
  shape += std::to_string(std::count(text.begin(), text.end(), '\n')) + " line breaks";
  return shape;
}

void CheckList(const std::string& key, const TextList& list, std::vector<LanguageProblem>& out) {
  const std::string english = Shape(list[0]);
  for (int lang = 0; lang < kLanguageCount; ++lang) {
    if (!MarkupBalanced(list[lang])) out.push_back({key, lang, "markup is not closed in order"});
    else if (Shape(list[lang]) != english)
      out.push_back({key, lang, "markup or line breaks differ from English (" + Shape(list[lang]) + " vs " + english + ")"});
  }
}

}  // namespace

bool MarkupBalanced(std::string_view text) {
  std::vector<std::string> open;
  for (const auto& t : Tags(text)) {
    if (!t.closing) {
      open.push_back(t.name);
    } else {
      if (open.empty() || open.back() != t.name) return false;
      open.pop_back();
    }
  }
  return open.empty();
}

std::vector<LanguageProblem> CheckLanguageRules() {
  std::vector<LanguageProblem> out;
#define BW_CHECK_TEXT(key) CheckList(#key, AllLanguages::key, out);
  BW_LANGUAGE_KEYS(BW_CHECK_TEXT)
#undef BW_CHECK_TEXT
#define BW_CHECK_ITEMS(key)                                                  \
  for (std::size_t i = 0; i < AllLanguages::key.size(); ++i)                 \
    CheckList(std::string(#key) + "/" + std::to_string(i), AllLanguages::key[i], out);
  BW_LANGUAGE_ITEM_LISTS(BW_CHECK_ITEMS)
#undef BW_CHECK_ITEMS

  // The missions box tells its two states apart by the caption: no "Cancel" in any
  // language may read as an "Apply".
  for (int c = 0; c < kLanguageCount; ++c)
    for (int a = 0; a < kLanguageCount; ++a)
      if (AllLanguages::menuCancel[c] == AllLanguages::menuApply[a])
        out.push_back({"menuCancel", c, "equals the \"Apply\" text of language " + std::to_string(a)});
  // The race result fills in its count where the "?" stands.
  for (int lang = 0; lang < kLanguageCount; ++lang)
    if (AllLanguages::playWinXTimes[lang].find('?') == std::string::npos)
      out.push_back({"playWinXTimes", lang, "has no \"?\" for the count"});
  // Every language promises the same number of coins per invitation.
  const std::string coins = std::to_string(AllLanguagesLoadOptions{}.coinBonusInvite);
  for (int lang = 0; lang < kLanguageCount; ++lang)
    if (AllLanguages::menuNoteInvite[lang].find(coins) == std::string::npos)
      out.push_back({"menuNoteInvite", lang, "does not carry the number " + coins});
  return out;
}

namespace {

// The checker loads the table of the folder it checks and reports by key and language.
const bool kRegistered = [] {
  bw::AddContentRule("language table", [](const bw::ContentContext& ctx, bw::ContentErrors& errors) {
    const auto file = ctx.dataFolder / "languages.json";
    // Folders of scenes alone (tools, tests) have no table to check.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    try {
      AllLanguages::Load(file);
    } catch (const std::exception& e) {
      errors.Add(file.generic_string(), "", e.what());
      return;
    }
    for (const auto& p : CheckLanguageRules())
      errors.Add(file.generic_string(), "/" + p.key + "/" + std::to_string(p.language), p.message);
  });
  return true;
}();

}  // namespace
