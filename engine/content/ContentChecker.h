#pragma once
// Loads every scene and prefab under a data folder (scenes/ and prefabs/, with their
// subfolders) into a world of its own, without waking anything, and reports every
// problem with its file and place. Game code adds its own rules, which run over the
// loaded objects afterwards.
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/ContentErrors.h"

namespace bw {

class ContentLibrary;
class GameObject;
class World;

struct LoadedContent {
  std::string name;                // "MainGame", "chunks/forest_01"
  std::string file;
  std::vector<GameObject*> roots;  // a scene's top-level objects, or a prefab's template
};

struct ContentContext {
  World& world;
  ContentLibrary& library;
  std::filesystem::path dataFolder;
  std::vector<LoadedContent> scenes;
  std::vector<LoadedContent> prefabs;
};

using ContentRule = std::function<void(const ContentContext&, ContentErrors&)>;

// A rule of that name replaces an earlier one.
void AddContentRule(std::string name, ContentRule rule);
void RemoveContentRule(std::string_view name);

// Every error into the list.
void CheckContent(const std::filesystem::path& dataFolder, ContentErrors& errors);
// Prints one line per error and a summary; returns the number of errors.
int CheckContent(const std::filesystem::path& dataFolder, std::ostream& out);

}  // namespace bw
