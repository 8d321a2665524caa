/*
 * Writes small JSON scenes and prefabs into the test's folder, loads them and checks the resulting
 * objects, references and reported errors. Scene tests go through LoadScene, which puts problems
 * into the fixture's errors, while direct calls to Prefab and Spawn report into the library's own
 * list. A broken value costs only that value, but a file that cannot be parsed or has no usable
 * object list yields no objects at all. The prefab tests add caching, nesting, overrides and
 * cycles, where one file's errors can surface while another is being loaded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Layers.h"
#include "tests/engine/content/ContentFixture.h"

namespace ctest {
namespace {

using bw::GameObject;

class LoadTest : public ContentFixture {};

// One scene exercises the field kinds together, so a failure here may come from the reader of a
// single kind. The error list is checked first because a reported problem explains the later
// mismatches.
TEST_F(LoadTest, SceneBecomesObjectsWithTransformsLayersTagsComponentsAndFields) {
  Scene("Level", R"(
    {"name": "Hero", "tag": "Player", "layer": "UI",
     "transform": {"position": [1, 2, 3], "euler": [0, 90, 0], "scale": [2, 2, 2]},
     "components": [{"type": "TestProbe", "fields": {
        "count": 7, "speed": 2.5, "on": true, "label": "hi", "v2": [1, 2], "size": [1, 2, 3],
        "v4": [1, 2, 3, 4], "tint": "#FF800040", "spin": {"euler": [0, 90, 0]}, "lane": 2,
        "target": "@Hero/Body", "outside": "@Camera", "limb": "@Hero/Body/Hand",
        "parts": ["@Hero/Body", null, "@Camera"], "numbers": [3, 1, 2],
        "socket": {"label": "grip", "at": "@Hero/Body/Hand", "limb": "@Hero/Body/Hand:TestLimb", "lane": "Right"},
        "sockets": [{"label": "a", "lane": 0}, {"label": "b", "lane": "Middle"}],
        "icon": "TestIcon:star"}}],
     "children": [
       {"name": "Body", "active": false, "children": [
         {"name": "Hand", "layer": 4, "components": [{"type": "TestHand", "enabled": false, "fields": {"id": 5, "grip": 0.5}}]}]}]},
    {"name": "Camera", "tag": "MainCamera", "transform": {"position": [0, 5, -10]}}
  )");
  // Two roots come back in file order, Hero and then Camera; their children are reached through
  // them.
  auto roots = LoadScene("Level");
  ASSERT_TRUE(errors.empty()) << errors.ToString();
  ASSERT_EQ(roots.size(), 2u);

  GameObject* hero = roots[0];
  GameObject* camera = roots[1];
  EXPECT_EQ(hero->name(), "Hero");
  EXPECT_EQ(hero->tag(), "Player");
  // The layer is written as a name here and as the number 4 on Hand; both forms must work.
  EXPECT_EQ(hero->layer(), bw::Layers::NameToLayer("UI"));
  EXPECT_EQ(hero->transform().localPosition(), bw::Vec3(1, 2, 3));
  EXPECT_EQ(hero->transform().localEulerAngles(), bw::Vec3(0, 90, 0));
  EXPECT_EQ(hero->transform().localScale(), bw::Vec3(2, 2, 2));
  EXPECT_EQ(camera->tag(), "MainCamera");
  EXPECT_EQ(camera->transform().localScale(), bw::Vec3(1, 1, 1)) << "unset values keep their defaults";
  EXPECT_EQ(camera->layer(), 0);

  GameObject* body = hero->FindChild("Body");
  ASSERT_TRUE(body);
  EXPECT_FALSE(body->activeSelf());
  GameObject* hand = body->FindChild("Hand");
  ASSERT_TRUE(hand);
  EXPECT_EQ(hand->layer(), 4);
  auto* limb = hand->GetComponent<TestHand>();
  ASSERT_TRUE(limb);
  EXPECT_EQ(limb->id, 5) << "base class fields are read too";
  EXPECT_FLOAT_EQ(limb->grip, 0.5f);
  EXPECT_FALSE(limb->enabled());

  auto* p = hero->GetComponent<TestProbe>();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->count, 7);
  EXPECT_FLOAT_EQ(p->speed, 2.5f);
  EXPECT_TRUE(p->on);
  EXPECT_EQ(p->label, "hi");
  EXPECT_EQ(p->v2, bw::Vec2(1, 2));
  EXPECT_EQ(p->size, bw::Vec3(1, 2, 3));
  EXPECT_EQ(p->v4, bw::Vec4(1, 2, 3, 4));
  // The colour text is read as red, green, blue, alpha in pairs of hex digits: FF is 255, 80 is
  // 128, 00 is 0 and 40 is 64, each divided by 255.
  EXPECT_FLOAT_EQ(p->tint.r, 1.0f);
  EXPECT_FLOAT_EQ(p->tint.g, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(p->tint.b, 0.0f);
  EXPECT_FLOAT_EQ(p->tint.a, 64.0f / 255.0f);
  // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1.
  // The absolute value accepts both.
  EXPECT_NEAR(std::abs(glm::dot(p->spin, bw::EulerToQuat(bw::Vec3(0, 90, 0)))), 1.0f, 1e-5f);
  // Enum fields take a number or a name: 2 gives Right here, while the socket below writes "Right"
  // itself.
  EXPECT_EQ(p->lane, Lane::Right);
  EXPECT_EQ(p->target.get(), body);
  // Scene paths start with the name of a root object. Camera stands after Hero in the file, so
  // references can be resolved only once the later objects exist.
  EXPECT_EQ(p->outside.get(), camera);
  EXPECT_EQ(p->limb.get(), limb) << "an object path in a component field takes the first component that fits";
  ASSERT_EQ(p->parts.size(), 3u);
  EXPECT_EQ(p->parts[0].get(), body);
  // A null in a list keeps its place, so the camera stays at index 2 rather than moving up to 1.
  EXPECT_EQ(p->parts[1].get(), nullptr);
  EXPECT_EQ(p->parts[2].get(), camera);
  EXPECT_EQ(p->numbers, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(p->socket.label, "grip");
  EXPECT_EQ(p->socket.at.get(), hand);
  EXPECT_EQ(p->socket.limb.get(), limb) << "a subtype answers for its base type";
  EXPECT_EQ(p->socket.lane, Lane::Right);
  ASSERT_EQ(p->sockets.size(), 2u);
  EXPECT_EQ(p->sockets[0].lane, Lane::Left);
  EXPECT_EQ(p->sockets[1].label, "b");
  EXPECT_EQ(p->sockets[1].lane, Lane::Middle);
  ASSERT_TRUE(p->icon);
  EXPECT_EQ(p->icon->name, "star");

  EXPECT_TRUE(Log().empty());
  EXPECT_FALSE(hero->activeInHierarchy()) << "loaded under the inactive holder";
}

TEST_F(LoadTest, ColoursAndRotationsTakeEachWrittenForm) {
  // The hex form divides by 255: 33 is 51, giving 0.2, 66 is 102, giving 0.4, and 99 is 153,
  // giving 0.6. With no alpha written, as in the first two cases, it becomes 1.
  struct Case {
    const char* tint;
    bw::Color expected;
  } cases[] = {
      {R"("#336699")", {0.2f, 0.4f, 0.6f, 1.0f}},
      {R"([0.5, 0.25, 1])", {0.5f, 0.25f, 1.0f, 1.0f}},
      {R"([0.5, 0.25, 1, 0.1])", {0.5f, 0.25f, 1.0f, 0.1f}},
  };
  for (const auto& c : cases) {
    // The written rotation [0, 0, 0, 2] has its w part last and a length of 2, so normalising it
    // must give a w of 1.
    Scene("Colours", std::string(R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"tint": )") +
                         c.tint + R"(, "spin": [0, 0, 0, 2]}}]})");
    errors.Clear();
    // Objects from earlier rounds stay under the holder, but the returned list starts with this
    // round's object, so index 0 has the tint just written.
    auto roots = LoadScene("Colours");
    ASSERT_TRUE(errors.empty()) << c.tint << "\n" << errors.ToString();
    auto* p = roots.at(0)->GetComponent<TestProbe>();
    EXPECT_NEAR(p->tint.r, c.expected.r, 1e-6f) << c.tint;
    EXPECT_NEAR(p->tint.g, c.expected.g, 1e-6f) << c.tint;
    EXPECT_NEAR(p->tint.b, c.expected.b, 1e-6f) << c.tint;
    EXPECT_NEAR(p->tint.a, c.expected.a, 1e-6f) << c.tint;
    EXPECT_FLOAT_EQ(p->spin.w, 1.0f) << "a quaternion is normalised";
  }
}

// Each broken value is reported with the file and the JSON pointer to it, and the
// rest of the file still loads.
TEST_F(LoadTest, EveryBrokenValueIsReportedAtItsFileAndPath) {
  // Each case breaks one thing in an otherwise loadable object. The count 3000000000, for example,
  // is whole but above 2147483647, the largest 32-bit int, so it gets the same "whole number"
  // message as 1.5.
  struct Case {
    const char* name;
    const char* object;  // the second root; the first is {"name": "Target", "children": [{"name": "Child"}]}
    // A bad value is reported at the value itself, as in /objects/1/layer. A missing key has no
    // place of its own, so the object lacking it is named: /objects/1 for a missing name,
    // /objects/1/components/0 for a missing type.
    const char* path;
    const char* message;  // part of the message
  } cases[] = {
      {"unknown component type", R"({"name": "A", "components": [{"type": "Nope"}]})", "/objects/1/components/0/type",
       "unknown component type 'Nope'"},
      {"abstract component type", R"({"name": "A", "components": [{"type": "TestAbstractPart"}]})",
       "/objects/1/components/0/type", "abstract"},
      {"missing type", R"({"name": "A", "components": [{"fields": {}}]})", "/objects/1/components/0", "missing \"type\""},
      {"unknown field", R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"sise": 1}}]})",
       "/objects/1/components/0/fields/sise", "TestProbe has no field 'sise'"},
      {"unknown record field",
       R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"sockets": [{}, {"lable": "x"}]}}]})",
       "/objects/1/components/0/fields/sockets/1/lable", "has no field 'lable'"},
      {"vector of wrong size", R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"size": [1, 2]}}]})",
       "/objects/1/components/0/fields/size", "expected 3 numbers"},
      {"string for a number", R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"speed": "fast"}}]})",
       "/objects/1/components/0/fields/speed", "expected a number, got a string"},
      {"fraction for an integer", R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"count": 1.5}}]})",
       "/objects/1/components/0/fields/count", "whole number"},
      {"integer out of range",
       R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"count": 3000000000}}]})",
       "/objects/1/components/0/fields/count", "whole number"},
      {"number for a bool", R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"on": 1}}]})",
       "/objects/1/components/0/fields/on", "expected true or false"},
      {"bad colour", R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"tint": "#12345"}}]})",
       "/objects/1/components/0/fields/tint", "expected a colour"},
      {"zero rotation", R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"spin": [0, 0, 0, 0]}}]})",
       "/objects/1/components/0/fields/spin", "expected a rotation"},
      {"unknown enum name", R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"lane": "Up"}}]})",
       "/objects/1/components/0/fields/lane", "no value 'Up' (one of Left, Middle, Right)"},
      {"enum number outside its names",
       R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"sockets": [{"lane": 7}]}}]})",
       "/objects/1/components/0/fields/sockets/0/lane", "7 is not a value"},
      {"list for a list of ints", R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"numbers": [1, "2"]}}]})",
       "/objects/1/components/0/fields/numbers/1", "whole number"},
      {"unresolved object reference",
       R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"target": "@Target/Nobody"}}]})",
       "/objects/1/components/0/fields/target", "'@Target/Nobody' does not resolve: no object named 'Nobody'"},
      {"unresolved reference in a list",
       R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"parts": ["@Target", "@Ghost"]}}]})",
       "/objects/1/components/0/fields/parts/1", "'@Ghost' does not resolve"},
      {"reference to a missing component",
       R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"limb": "@Target/Child"}}]})",
       "/objects/1/components/0/fields/limb", "'Child' has no TestLimb"},
      {"reference of the wrong component type",
       R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"limb": "@A:TestProbe"}}]})",
       "/objects/1/components/0/fields/limb", "expected a TestLimb, '@A:TestProbe' is a TestProbe"},
      {"component reference for an object field",
       R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"target": "@A:TestProbe"}}]})",
       "/objects/1/components/0/fields/target", "expected a GameObject"},
      {"reference that is not a path",
       R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"target": "Target"}}]})",
       "/objects/1/components/0/fields/target", "expected a reference to a GameObject"},
      {"ambiguous reference",
       R"({"name": "A", "children": [{"name": "Twin"}, {"name": "Twin"}], "components": [{"type": "TestProbe", "fields": {"target": "@A/Twin"}}]})",
       "/objects/1/components/0/fields/target", "two objects are named 'Twin'"},
      {"missing asset", R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"icon": "TestIcon:missing"}}]})",
       "/objects/1/components/0/fields/icon", "asset 'TestIcon:missing' not found: no icon file"},
      {"asset of another kind",
       R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"icon": "TestSound:beep"}}]})",
       "/objects/1/components/0/fields/icon", "expected a TestIcon, 'TestSound:beep' is a TestSound"},
      {"asset of an unknown kind", R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"icon": "Font:x"}}]})",
       "/objects/1/components/0/fields/icon", "no asset kind 'Font'"},
      {"asset without a kind", R"({"name": "A", "components": [{"type": "TestProbe", "fields": {"icon": "star"}}]})",
       "/objects/1/components/0/fields/icon", "expected an asset as \"TestIcon:name\""},
      {"missing prefab", R"({"prefab": "ghost"})", "/objects/1/prefab", "no prefab named 'ghost'"},
      {"prefab name leaving the folder", R"({"prefab": "../scenes/Broken"})", "/objects/1/prefab",
       "not a usable prefab name"},
      {"unknown layer", R"({"name": "A", "layer": "Nowhere"})", "/objects/1/layer", "no layer named 'Nowhere'"},
      {"layer out of range", R"({"name": "A", "layer": 32})", "/objects/1/layer", "0 to 31"},
      {"unknown object key", R"({"name": "A", "colour": 1})", "/objects/1/colour", "unknown key 'colour'"},
      {"missing name", R"({"tag": "x"})", "/objects/1", "missing \"name\""},
      {"name with a slash", R"({"name": "A/B"})", "/objects/1/name", "cannot contain '/'"},
      {"transform of two numbers", R"({"name": "A", "transform": {"position": [1, 2]}})", "/objects/1/transform/position",
       "expected 3 numbers"},
      {"unknown transform key", R"({"name": "A", "transform": {"rotation": [0, 0, 0]}})",
       "/objects/1/transform/rotation", "unknown key 'rotation'"},
      {"children not a list", R"({"name": "A", "children": {"name": "B"}})", "/objects/1/children",
       "expected a list of objects"},
      {"child not an object", R"({"name": "A", "children": [{"name": "B"}, 3]})", "/objects/1/children/1",
       "expected an object, got a number"},
      {"overrides outside an instance", R"({"name": "A", "overrides": []})", "/objects/1/overrides",
       "overrides belong to prefab instances"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors.Clear();
    // The intact first root gives the reference cases something to find, such as "@Target/Child",
    // and moves the broken object to index 1, which is why the expected paths begin with
    // /objects/1.
    Scene("Broken", std::string(R"({"name": "Target", "children": [{"name": "Child"}]}, )") + c.object);
    auto roots = LoadScene("Broken");
    // Exactly one error also means that a broken value sets off no follow-on reports, for instance
    // from a reference that is already known to be bad.
    ASSERT_EQ(errors.size(), 1u) << errors.ToString();
    const bw::ContentError& e = errors.all()[0];
    EXPECT_EQ(e.file, SceneFile("Broken"));
    EXPECT_EQ(e.path, c.path);
    EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
    EXPECT_EQ(roots.size(), 2u) << "the rest of the file still loads";
    // The size check above does not stop the test, so an empty list must be kept away from the
    // index below.
    if (!roots.empty()) {
      EXPECT_TRUE(roots[0]->FindChild("Child"));
    }
    // Clears this case's objects from the holder before the next case loads objects with the same
    // names.
    for (auto* r : roots) world.DestroyImmediate(r);
  }
}

TEST_F(LoadTest, ErrorsDoNotStopTheOtherFieldsOfAComponent) {
  Scene("Partly", R"({"name": "A", "components": [{"type": "TestProbe", "fields": {
      "count": "x", "speed": 3, "size": [1], "label": "kept", "target": "@Nowhere", "numbers": [4]}}]})");
  auto roots = LoadScene("Partly");
  // The three errors come from count, which is text, size, which has one number instead of three,
  // and target, which names no object. The fields between and after them must still be read.
  ASSERT_EQ(errors.size(), 3u) << errors.ToString();
  auto* p = roots.at(0)->GetComponent<TestProbe>();
  // The rejected text leaves the field at its default, with no partial value written.
  EXPECT_EQ(p->count, 0);
  EXPECT_FLOAT_EQ(p->speed, 3.0f);
  EXPECT_EQ(p->label, "kept");
  EXPECT_EQ(p->numbers, (std::vector<int>{4}));
  EXPECT_FALSE(p->target);
}

TEST_F(LoadTest, UnusableFilesAreRefusedWithTheReason) {
  struct Case {
    const char* name;
    // Built as a string at run time because two cases need bulk: 200 nested lists to pass the
    // limit of 128 levels, and 8u << 20, or 8388608, spaces that exceed the size limit together
    // with the JSON around them.
    std::string text;
    const char* message;
  } cases[] = {
      {"not JSON", "{\"objects\": [", "not valid JSON"},
      {"not an object", "[1, 2]", "must be an object"},
      {"no objects", "{}", "needs a list of objects"},
      {"nested too deep", "{\"objects\": [{\"name\": \"A\", \"x\": " + std::string(200, '[') + std::string(200, ']') + "}]}",
       "nested more than 128 levels"},
      {"too large", "{\"objects\": [], \"pad\": \"" + std::string(8u << 20, ' ') + "\"}", "file is too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors.Clear();
    Write("scenes/Bad.json", c.text);
    // These problems concern the file as a whole, so no objects come back, unlike a single broken
    // value, which leaves the rest loaded.
    EXPECT_TRUE(LoadScene("Bad").empty());
    ASSERT_EQ(errors.size(), 1u) << errors.ToString();
    EXPECT_EQ(errors.all()[0].file, SceneFile("Bad"));
    EXPECT_NE(errors.all()[0].message.find(c.message), std::string::npos) << errors.all()[0].message;
  }
  errors.Clear();
  // A file that was never written is reported as an error too, so an empty result can be told
  // apart from an empty scene.
  EXPECT_TRUE(LoadScene("Absent").empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors.all()[0].message.find("no such file"), std::string::npos);
}

// The numbers are valid JSON syntax but do not fit a double, whose largest value is about 1.8e308;
// even 2e308 is too big. The error must still point to the exact spot although parsing fails
// there.
TEST_F(LoadTest, ANumberBeyondRangeIsAnErrorAtItsFileAndPath) {
  struct Case {
    const char* text;
    // In a JSON pointer, "~" inside a key is written "~0" and "/" is written "~1", so the key
    // "x~/y" becomes "x~0~1y". The object's name "a/b~c" plays no part, because list items are
    // addressed by index.
    const char* path;
  } cases[] = {
      {R"({"objects": [1e400]})", "/objects/0"},
      {R"({"objects": [{"name": "A"}, {"name": "B", "transform": {"position": [0, -1e999, 0]}}]})",
       "/objects/1/transform/position/1"},
      {R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "fields": {"speed": 2e308}}]}]})",
       "/objects/0/components/0/fields/speed"},
      {R"({"objects": [{"name": "a/b~c", "x~/y": 1e400}]})", "/objects/0/x~0~1y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    errors.Clear();
    Write("scenes/Huge.json", c.text);
    // Nothing is loaded, not even the sound object "A" in front of the bad number in the second
    // case.
    EXPECT_TRUE(LoadScene("Huge").empty());
    ASSERT_EQ(errors.size(), 1u) << errors.ToString();
    EXPECT_EQ(errors.all()[0].file, SceneFile("Huge"));
    EXPECT_EQ(errors.all()[0].path, c.path);
    EXPECT_NE(errors.all()[0].message.find("overflow"), std::string::npos) << errors.all()[0].message;
  }
}

TEST_F(LoadTest, ObjectsNestedTooDeepAreCutOffWithAnError) {
  std::string obj = R"({"name": "Leaf"})";
  // Wraps the leaf 60 times, which makes 61 objects in a row. Each wrap adds an object and a list,
  // so the file reaches 2 + 120 + 1 = 123 JSON levels. That stays below the parser's limit of 128,
  // so the object limit is what triggers; more rounds would soon test the wrong one.
  for (int i = 0; i < 60; ++i) obj = R"({"name": "N", "children": [)" + obj + "]}";
  Scene("Deep", obj);
  auto roots = LoadScene("Deep");
  ASSERT_EQ(errors.size(), 1u) << errors.ToString();
  EXPECT_NE(errors.all()[0].message.find("nested more than 48 levels"), std::string::npos);
  // The root survives with its upper levels; only what lies too deep is dropped, and it is
  // reported once rather than per level.
  ASSERT_EQ(roots.size(), 1u);
  int depth = 0;
  // Counts steps from parent to child, not objects: 48 objects in a chain are joined by 47 steps.
  for (GameObject* g = roots[0]; g->childCount() > 0; g = g->GetChild(0)) ++depth;
  EXPECT_EQ(depth, 47);
}

// ---- prefabs ---------------------------------------------------------------------

TEST_F(LoadTest, PrefabTemplateIsLoadedOnceAndKeptAsleep) {
  Prefab("coin", R"({"tag": "Coin", "components": [{"type": "TestWake"}], "children": [{"name": "Shine"}]})");
  // The template is a real object in the world that stays inactive. TestWake writes to Log() when
  // it wakes, so an empty log shows that loading did not run it.
  GameObject* t = library.Prefab("coin");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->name(), "coin") << "a root without a name takes the prefab's";
  EXPECT_EQ(t->tag(), "Coin");
  EXPECT_FALSE(t->activeInHierarchy());
  EXPECT_EQ(library.Prefab("coin"), t) << "cached";
  EXPECT_TRUE(Log().empty()) << "templates never wake";

  // Unloading the scene must leave the template alone, because the library goes on handing out the
  // same pointer.
  world.UnloadScene();
  EXPECT_EQ(library.Prefab("coin"), t) << "templates survive scene loads";

  GameObject* a = library.Spawn("coin");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name(), "coin(Clone)");
  EXPECT_TRUE(a->activeInHierarchy());
  EXPECT_TRUE(a->FindChild("Shine"));
  // The entries carry the name with "(Clone)", so the copy is renamed before its Awake runs, and
  // Awake comes before Enable.
  EXPECT_EQ(Log(), (std::vector<std::string>{"Awake:coin(Clone)", "Enable:coin(Clone)"}));
  EXPECT_EQ(library.Spawn("nothing"), nullptr);
  // Spawn takes no error list, so its failure shows up as a null result and an entry in the
  // library's own list, not in the fixture's errors.
  ASSERT_EQ(library.errors().size(), 1u);
  EXPECT_NE(library.errors().all()[0].message.find("no prefab named 'nothing'"), std::string::npos);
  EXPECT_EQ(logLines.size(), 1u) << "problems go to the log too";
}

TEST_F(LoadTest, SpawnedCopyStandsInPlaceBeforeItWakes) {
  Prefab("coin", R"({"transform": {"position": [0, 1, 0]}, "components": [{"type": "TestWake"}]})");
  GameObject* parent = world.CreateObject("Row");
  // With the parent at z = 10, world and local positions differ: a copy at world (5, 0, 0) needs
  // the local position (5, 0, -10). Mixing up the two spaces would fail the second case and pass
  // the first.
  parent->transform().SetLocalPosition(bw::Vec3(0, 0, 10));
  const glm::quat turn = bw::EulerToQuat(bw::Vec3(0, 90, 0));
  struct Case {
    GameObject* parent;
  } cases[] = {{nullptr}, {parent}};
  for (const auto& c : cases) {
    // The given position replaces the prefab's own [0, 1, 0] instead of being added to it, so y
    // must end up 0.
    GameObject* copy = library.Spawn("coin", bw::Vec3(5, 0, 0), turn, c.parent);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->parent(), c.parent);
    // Placing the copy after waking it would leave the right final position but a wrong one here,
    // since this value was recorded during the wake.
    EXPECT_NEAR(glm::distance(copy->GetComponent<TestWake>()->awakePosition, bw::Vec3(5, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(copy->transform().position(), bw::Vec3(5, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(std::abs(glm::dot(copy->transform().rotation(), turn)), 1.0f, 1e-5f);
    EXPECT_TRUE(copy->activeInHierarchy());
  }
}

TEST_F(LoadTest, PrefabInsidePrefabKeepsEachLevelsReferencesOnItsOwnParts) {
  // hand: a nested prefab with its own internal reference.
  Prefab("hand", R"({"name": "Hand", "components": [{"type": "TestHand", "fields": {"id": 1}},
      {"type": "TestProbe", "fields": {"target": "@Finger", "label": "hand"}}],
      "children": [{"name": "Finger"}]})");
  // arm: holds a hand, overrides it and points into it.
  Prefab("arm", R"({"name": "Arm", "children": [
      {"prefab": "hand", "name": "LeftHand", "transform": {"position": [1, 0, 0]},
       "overrides": [{"component": "TestHand", "fields": {"id": 2}},
                     {"path": "Finger", "active": false}],
       "children": [{"name": "Ring"}]}],
      "components": [{"type": "TestProbe", "fields": {"target": "@LeftHand/Finger", "limb": "@LeftHand:TestHand",
                                                     "outside": "prefab:hand"}}]})");
  Scene("Two", R"({"prefab": "arm", "name": "Arm1"}, {"prefab": "arm", "name": "Arm2", "transform": {"position": [0, 3, 0]}})");
  // Loading the scene pulls in arm, and arm pulls in hand, so three files are read by this one
  // call and their problems would all end up in errors.
  auto roots = LoadScene("Two");
  ASSERT_TRUE(errors.empty()) << errors.ToString();
  ASSERT_EQ(roots.size(), 2u);

  GameObject* handTemplate = library.Prefab("hand");
  ASSERT_TRUE(handTemplate);
  EXPECT_EQ(handTemplate->GetComponent<TestHand>()->id, 1) << "overrides change the copy, not the template";

  // Both arms go through the same checks, and each is compared with its own hand and finger. A
  // pointer left on the template or on the other arm would fail for at least one of them.
  for (GameObject* arm : roots) {
    SCOPED_TRACE(arm->name());
    GameObject* hand = arm->FindChild("LeftHand");
    ASSERT_TRUE(hand);
    GameObject* finger = hand->FindChild("Finger");
    ASSERT_TRUE(finger);
    // The override finds Finger by a path that starts below the hand's root, and changes its
    // active flag without naming a component.
    EXPECT_FALSE(finger->activeSelf());
    EXPECT_TRUE(hand->FindChild("Ring")) << "children added to an instance";
    EXPECT_EQ(hand->transform().localPosition(), bw::Vec3(1, 0, 0));
    EXPECT_EQ(hand->GetComponent<TestHand>()->id, 2);
    EXPECT_EQ(hand->GetComponent<TestProbe>()->target.get(), finger) << "the nested prefab's own reference";
    auto* armProbe = arm->GetComponent<TestProbe>();
    // The arm's path runs through the name LeftHand, which the instance gives to the nested root
    // called Hand in its own file. The reference must therefore be resolved against the finished
    // instance.
    EXPECT_EQ(armProbe->target.get(), finger);
    EXPECT_EQ(armProbe->limb.get(), hand->GetComponent<TestHand>());
    EXPECT_EQ(armProbe->outside.get(), handTemplate) << "a prefab reference stays on the template";
  }
  // A transform written on the instance applies to its root directly, without an overrides entry.
  EXPECT_EQ(roots[1]->transform().localPosition(), bw::Vec3(0, 3, 0));
  EXPECT_NE(roots[0]->FindChild("LeftHand"), roots[1]->FindChild("LeftHand"));
}

TEST_F(LoadTest, PrefabVariantIsAnInstanceAtTheRoot) {
  Prefab("enemy", R"({"components": [{"type": "TestProbe", "fields": {"speed": 1, "label": "base"}}]})");
  Prefab("fast_enemy", R"({"prefab": "enemy", "name": "FastEnemy",
      "overrides": [{"component": "TestProbe", "fields": {"speed": 4}}]})");
  // The root of this file is itself an instance, so the template is built from enemy and then
  // changed. Speed goes from 1 to 4, while label, which the override does not mention, keeps its
  // base value.
  GameObject* t = library.Prefab("fast_enemy");
  ASSERT_TRUE(t) << library.errors().ToString();
  EXPECT_EQ(t->name(), "FastEnemy");
  auto* p = t->GetComponent<TestProbe>();
  EXPECT_FLOAT_EQ(p->speed, 4.0f);
  EXPECT_EQ(p->label, "base");
}

TEST_F(LoadTest, PrefabCyclesAreErrorsButPrefabsMayReferToThemselves) {
  Prefab("a", R"({"children": [{"prefab": "b"}]})");
  Prefab("b", R"({"children": [{"prefab": "a"}]})");
  Prefab("self", R"({"children": [{"prefab": "self"}]})");
  // A reference, not a copy: a spawner that spawns more of itself is fine.
  Prefab("spawner", R"({"components": [{"type": "TestProbe", "fields": {"target": "prefab:spawner",
      "outside": {"prefab": "partner"}}}]})");
  Prefab("partner", R"({"components": [{"type": "TestProbe", "fields": {"target": "prefab:spawner"}}]})");

  // Loading a needs b, and b asks for a again while a is still being built. The error belongs to
  // the place that closes the circle, which is the first child in b's file.
  library.Prefab("a");
  ASSERT_EQ(library.errors().size(), 1u) << library.errors().ToString();
  EXPECT_EQ(library.errors().all()[0].file, PrefabFile("b"));
  EXPECT_EQ(library.errors().all()[0].path, "/children/0/prefab");
  EXPECT_NE(library.errors().all()[0].message.find("prefab cycle: a -> b -> a"), std::string::npos);

  library.Prefab("self");
  // The library's list is not cleared between calls, so the count grows from 1 to 2 and the new
  // error sits at index 1.
  ASSERT_EQ(library.errors().size(), 2u);
  EXPECT_NE(library.errors().all()[1].message.find("prefab cycle: self -> self"), std::string::npos);

  // Spawner refers to itself and to partner, which refers back. Loading must cope with a template
  // that is wanted while it is still under construction; the count of 2 shows that no cycle was
  // reported for it.
  GameObject* spawner = library.Prefab("spawner");
  ASSERT_EQ(library.errors().size(), 2u) << library.errors().ToString();
  ASSERT_TRUE(spawner);
  // Fetched on its own, and it must be the same object that spawner's reference found, because a
  // prefab has one template however it is reached. The form {"prefab": "partner"} is read like the
  // text "prefab:partner".
  GameObject* partner = library.Prefab("partner");
  EXPECT_EQ(spawner->GetComponent<TestProbe>()->target.get(), spawner);
  EXPECT_EQ(spawner->GetComponent<TestProbe>()->outside.get(), partner);
  EXPECT_EQ(partner->GetComponent<TestProbe>()->target.get(), spawner);
}

TEST_F(LoadTest, BrokenPrefabIsReportedInItsOwnFileAndAtEachUse) {
  // A wrong field still leaves a usable template, whereas the next file stops in the middle of its
  // JSON and gives none. The scene uses both twice to tell the two outcomes apart.
  Prefab("broken", R"({"components": [{"type": "TestProbe", "fields": {"size": 3}}]})");
  Prefab("unreadable", R"({"name": )");
  Scene("Uses", R"({"prefab": "broken"}, {"prefab": "broken"}, {"prefab": "unreadable"}, {"prefab": "unreadable"})");
  auto roots = LoadScene("Uses");
  EXPECT_EQ(roots.size(), 4u) << "a stand-in takes a missing prefab's place";
  std::vector<std::string> lines;
  for (auto& e : errors.all()) lines.push_back(e.ToString());
  const std::string scene = SceneFile("Uses");
  // The order matters as well as the content. The bad field in broken is listed once despite two
  // uses, since the template is loaded once. The unreadable file gives its parse error once, and
  // then each use, at index 2 and 3, adds an error in the scene file.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       PrefabFile("broken") + ": /components/0/fields/size: expected 3 numbers",
                       PrefabFile("unreadable") + ": " + errors.all()[1].message,
                       scene + ": /objects/2/prefab: prefab 'unreadable' could not be loaded (" +
                           PrefabFile("unreadable") + ")",
                       scene + ": /objects/3/prefab: prefab 'unreadable' could not be loaded (" +
                           PrefabFile("unreadable") + ")",
                   }));
  // The expected list copies this message from the result, so its wording is checked separately
  // here.
  EXPECT_NE(errors.all()[1].message.find("not valid JSON"), std::string::npos);
}

TEST_F(LoadTest, OverrideProblemsAreReportedAtTheOverride) {
  // The box has one child with a plain TestLimb and no TestHand, so an override can go wrong in
  // its path, its component or its fields.
  Prefab("box", R"({"children": [{"name": "Lid", "components": [{"type": "TestLimb"}]}]})");
  struct Case {
    const char* overrides;
    // Errors name the scene file and the position in the overrides list, not the prefab. When a
    // component is overridden twice, the second entry is blamed, hence /overrides/1.
    const char* path;
    const char* message;
  } cases[] = {
      {R"([{"path": "Bottom", "active": false}])", "/objects/0/overrides/0/path", "no object 'Bottom'"},
      {R"([{"path": "Lid", "component": "TestHand", "fields": {}}])", "/objects/0/overrides/0/component",
       "'Lid' has no TestHand"},
      {R"([{"path": "Lid", "fields": {"id": 1}}])", "/objects/0/overrides/0/fields", "need a \"component\""},
      {R"([{"path": "Lid", "component": "TestLimb", "fields": {"id": 1}},
           {"path": "Lid", "component": "TestLimb", "fields": {"id": 2}}])",
       "/objects/0/overrides/1", "overridden twice"},
      {R"([{"path": "Lid", "component": "TestLimb", "fields": {"idd": 1}}])", "/objects/0/overrides/0/fields/idd",
       "TestLimb has no field 'idd'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.overrides);
    errors.Clear();
    // The instance is the single root, so the expected paths start at /objects/0.
    Scene("Over", std::string(R"({"prefab": "box", "overrides": )") + c.overrides + "}");
    auto roots = LoadScene("Over");
    ASSERT_EQ(errors.size(), 1u) << errors.ToString();
    EXPECT_EQ(errors.all()[0].file, SceneFile("Over"));
    EXPECT_EQ(errors.all()[0].path, c.path);
    EXPECT_NE(errors.all()[0].message.find(c.message), std::string::npos) << errors.all()[0].message;
    for (auto* r : roots) world.DestroyImmediate(r);
  }
}

TEST_F(LoadTest, PrefabPathsStartBelowTheRoot) {
  Prefab("rig", R"({"name": "Rig", "children": [{"name": "Body", "children": [{"name": "Hand",
      "components": [{"type": "TestHand"}]}]}],
      "components": [{"type": "TestProbe", "fields": {"target": "@", "parts": ["@Body", "@Body/Hand"],
                                                     "limb": "@Body/Hand:TestHand"}}]})");
  // The root's name, Rig, does not appear in the paths: "@Body/Hand" starts at a child of the
  // root, while a scene path would start with the root object's name.
  GameObject* rig = library.Prefab("rig");
  ASSERT_TRUE(rig) << library.errors().ToString();
  ASSERT_TRUE(library.errors().empty()) << library.errors().ToString();
  auto* p = rig->GetComponent<TestProbe>();
  GameObject* hand = rig->FindChild("Body")->FindChild("Hand");
  EXPECT_EQ(p->target.get(), rig);
  EXPECT_EQ(p->parts.at(0).get(), rig->FindChild("Body"));
  EXPECT_EQ(p->parts.at(1).get(), hand);
  EXPECT_EQ(p->limb.get(), hand->GetComponent<TestHand>());
}

}  // namespace
}  // namespace ctest
