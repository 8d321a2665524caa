/*
 * Writes small prefabs and scenes into the test's data folder, runs bw::CheckContent over it and
 * compares the errors found. One form of the call prints to a stream and returns the error count,
 * the other fills a ContentErrors that the test can inspect. Extra rules are registered by name
 * and run on the content once it is loaded, adding to the same errors. Expected texts combine the
 * file's path with a place inside it, either a JSON pointer or a path of object names.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/base/Paths.h"
#include "engine/content/ContentChecker.h"
#include "engine/scene/GameObject.h"
#include "tests/engine/content/ContentFixture.h"

namespace ctest {
namespace {

class CheckerTest : public ContentFixture {
 protected:
  // A registered rule outlives the test that added it, and one here captures a local by reference,
  // so it must go before another check runs. The base TearDown has to be called by hand because
  // this one overrides it.
  void TearDown() override {
    bw::RemoveContentRule("test rule");
    ContentFixture::TearDown();
  }
};

TEST_F(CheckerTest, ReportsEveryBrokenFileWithItsPathAndCountsThem) {
  Prefab("good", R"({"components": [{"type": "TestLimb", "fields": {"id": 3}}]})");
  const auto badPrefab = Prefab("props/bad", R"({"components": [{"type": "TestLimb", "fields": {"id": "x"}}]})");
  const auto notJson = Prefab("props/garbled", "{");
  Write("prefabs/readme.txt", "not content");
  // This scene uses the broken prefab, yet adds nothing to the count: the fault is reported once,
  // under the prefab's own file. The total is 1 for props/bad, 1 for props/garbled and 2 for
  // Wrong.
  Scene("Fine", R"({"name": "A", "children": [{"prefab": "good"}, {"prefab": "props/bad"}]})");
  const auto badScene = Scene("Wrong", R"({"name": "A", "components": [{"type": "Missing"}]},
      {"name": "B", "components": [{"type": "TestProbe", "fields": {"target": "@C"}}]})");

  std::ostringstream out;
  const int n = bw::CheckContent(dir.path(), out);
  const std::string text = out.str();
  EXPECT_EQ(n, 4) << text;
  // Each line is searched for separately, so neither the order of the files nor any text after the
  // message matters.
  for (const std::string& line : {
           badPrefab.generic_string() + ": /components/0/fields/id: expected a whole number, got a string",
           notJson.generic_string() + ": not valid JSON",
           badScene.generic_string() + ": /objects/0/components/0/type: unknown component type 'Missing'",
           badScene.generic_string() + ": /objects/1/components/0/fields/target: reference '@C' does not resolve",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n--- in ---\n" << text;
  EXPECT_NE(text.find(": 4 errors"), std::string::npos);
  EXPECT_EQ(text.find("readme"), std::string::npos) << "other files are left alone";
  // Checking loads the objects without the test components writing to their log.
  EXPECT_TRUE(Log().empty());
}

TEST_F(CheckerTest, RulesSeeTheLoadedContentAndTheirErrorsCount) {
  Prefab("coin", R"({"tag": "Coin"})");
  Prefab("rock", R"({"tag": "Untagged"})");
  Scene("Level", R"({"name": "Start"}, {"name": "End"})");
  std::vector<std::string> sceneRoots;
  // The rule gets all scenes and prefabs in one call, with their root objects already built, so it
  // can read names and tags directly.
  bw::AddContentRule("test rule", [&](const bw::ContentContext& ctx, bw::ContentErrors& errs) {
    for (auto& s : ctx.scenes)
      for (auto* r : s.roots) sceneRoots.push_back(s.name + "/" + r->name());
    for (auto& p : ctx.prefabs)
      if (p.roots.at(0)->tag() == "Untagged") errs.Add(p.file, "/tag", "every prefab needs a tag");
  });
  bw::ContentErrors found;
  bw::CheckContent(dir.path(), found);
  // Roots arrive in the order the scene file lists them.
  EXPECT_EQ(sceneRoots, (std::vector<std::string>{"Level/Start", "Level/End"}));
  ASSERT_EQ(found.size(), 1u) << found.ToString();
  EXPECT_EQ(found.all()[0].ToString(), PrefabFile("rock") + ": /tag: every prefab needs a tag");

  bw::AddContentRule("test rule", [](const bw::ContentContext&, bw::ContentErrors&) {
    throw std::runtime_error("rule broke");
  });
  // Emptied so that the count below covers the second run alone. If the first rule still ran, rock
  // would add its tag error and make two. The exception does not leave CheckContent but becomes an
  // error naming the rule.
  found.Clear();
  bw::CheckContent(dir.path(), found);
  ASSERT_EQ(found.size(), 1u) << "a rule of the same name replaces the first";
  EXPECT_NE(found.all()[0].message.find("content rule 'test rule' failed: rule broke"), std::string::npos);
}

TEST_F(CheckerTest, MissingFolderIsAnError) {
  std::ostringstream out;
  EXPECT_EQ(bw::CheckContent(dir.path() / "nothing", out), 1);
}

// Interface rules that need no running game: markup in a plain text, an authored text
// too long for its rectangle, a button with neither a label nor an icon. A stretched tap
// area and a button whose label a page fills in later pass.
TEST_F(CheckerTest, InterfaceRulesFindPlainMarkupSpillingTextsAndBareButtons) {
  // Three of the six children must fail: Plain, Long and Bare. Rich has the same markup as Plain
  // but leaves richText at its default, which accepts it. Later passes because it has a Text
  // child, though that text is empty. TapArea has neither label nor icon, but its anchors run from
  // 0 to 1 and so stretch it over its parent.
  const auto file = Prefab("ui/box", R"({"name": "Box", "children": [
      {"name": "Plain", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [300, 40]}},
        {"type": "Text", "fields": {"text": "a <color=lime>lime</color> word", "richText": false}}]},
      {"name": "Rich", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [300, 40]}},
        {"type": "Text", "fields": {"text": "a <color=lime>lime</color> word"}}]},
      {"name": "Long", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [60, 20]}},
        {"type": "Text", "fields": {"text": "far too long for its place", "fontSize": 14}}]},
      {"name": "Bare", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [60, 60]}},
        {"type": "Image"}, {"type": "Button"}]},
      {"name": "Later", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [60, 60]}},
        {"type": "Image"}, {"type": "Button"}],
       "children": [{"name": "Label", "components": [{"type": "Text"}]}]},
      {"name": "TapArea", "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1]}},
        {"type": "Image", "fields": {"color": [0, 0, 0, 0.5]}}, {"type": "Button"}]}]})");
  std::ostringstream out;
  const int n = bw::CheckContent(dir.path(), out);
  const std::string text = out.str();
  EXPECT_EQ(n, 3) << text;
  // These errors are placed by object names, such as /Box/Long, and not by JSON pointers. The line
  // for Long stops at "needs", which leaves out the sizes that depend on text measuring.
  for (const std::string& line : {
           file.generic_string() + ": /Box/Plain: Text: colour markup in a plain text shows as written",
           file.generic_string() + ": /Box/Long: Text: \"far too long for its place\" needs",
           file.generic_string() + ": /Box/Bare: Button: neither a label nor an icon",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n--- in ---\n" << text;
}

}  // namespace
}  // namespace ctest
