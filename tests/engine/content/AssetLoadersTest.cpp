#include "engine/content/AssetRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Note : bw::Asset {
  const char* AssetKind() const override { return "TestNote"; }
};

std::shared_ptr<bw::Asset> MakeNote(std::string_view name) {
  auto n = std::make_shared<Note>();
  n->name = std::string(name);
  return n;
}

// Two parts of a program serve one kind: the first that knows the name wins, and a
// name neither knows reports both reasons.
TEST(AssetLoaders, EveryLoaderOfAKindIsAskedInTurn) {
  auto& r = bw::AssetRegistry::Get();
  int fileAsks = 0;
  r.AddLoader("TestNote", [](std::string_view name, std::string& error) -> std::shared_ptr<bw::Asset> {
    if (name.rfind("code/", 0) == 0) return MakeNote(name);
    error = "not made in code";
    return nullptr;
  });
  r.AddLoader("TestNote", [&](std::string_view name, std::string& error) -> std::shared_ptr<bw::Asset> {
    ++fileAsks;
    if (name.rfind("file/", 0) == 0) return MakeNote(name);
    error = "no such file";
    return nullptr;
  });
  EXPECT_NE(r.Find("TestNote", "code/a"), nullptr);
  EXPECT_EQ(fileAsks, 0);
  EXPECT_NE(r.Find("TestNote", "file/b"), nullptr);
  std::string why;
  EXPECT_EQ(r.Find("TestNote", "other", &why), nullptr);
  EXPECT_EQ(why, "not made in code; no such file");
  r.RemoveLoader("TestNote");
  r.ForgetLoaded();
  EXPECT_FALSE(r.HasKind("TestNote"));
}

// Forgetting what was loaded makes the next look-up load again, but keeps what code added:
// nothing could make that again, and a later test or scene would find it gone.
TEST(AssetLoaders, ForgettingTheLoadedKeepsWhatCodeAdded) {
  auto& r = bw::AssetRegistry::Get();
  int loads = 0;
  r.AddLoader("TestNote", [&](std::string_view name, std::string&) -> std::shared_ptr<bw::Asset> {
    ++loads;
    return MakeNote(name);
  });
  r.Add(MakeNote("made"));
  ASSERT_NE(r.Find("TestNote", "loaded"), nullptr);
  r.ForgetLoaded();
  EXPECT_NE(r.Find("TestNote", "loaded"), nullptr);
  EXPECT_EQ(loads, 2);
  auto made = r.Find("TestNote", "made");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name, "made");
  EXPECT_EQ(loads, 2) << "the added one is found without a load";
  r.Remove("TestNote", "made");
  r.RemoveLoader("TestNote");
  r.ForgetLoaded();
  EXPECT_EQ(r.Find("TestNote", "made"), nullptr);
}

}  // namespace
