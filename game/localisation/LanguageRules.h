#pragma once
// Rules the game relies on in the language table, beyond its shape (which the loader
// checks): markup that opens and closes, the same markup and line breaks as English in
// every language, and the few texts that code reads back or fills in.
#include <string>
#include <string_view>
#include <vector>

struct LanguageProblem {
  std::string key;  // "menuApply", or "heroInfoHero/3"
  int language = 0;
  std::string message;
};

// True when every <color>, <b>, <i> and <size> tag is closed in the order opened.
bool MarkupBalanced(std::string_view text);

// The problems of the table held in AllLanguages (after it has loaded).
std::vector<LanguageProblem> CheckLanguageRules();
