/*
 * Gives the content tests components whose fields cover the kinds the loader handles: plain
 * values, vectors, an enum, handles, lists, nested structs and an asset. The loader reaches them
 * through Fields, which pairs each member with the name used in the content text. TestWake instead
 * writes its lifecycle calls to the one shared log, which keeps growing until a test clears it.
 */
#pragma once
// Components and an asset kind for the content tests: one field of every kind the
// loader reads, and a log of lifecycle calls.
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Asset.h"
#include "engine/scene/World.h"

namespace ctest {

// Lifecycle calls in order: "Awake:<object>", "Enable:<object>", "Start:<object>",
// "Destroy:<object>".
std::vector<std::string>& Log();

class TestIcon : public bw::Asset {
 public:
  // The kind is given twice: as a constant for code that knows only the type, and through the
  // virtual call for code that holds a bw::Asset.
  static constexpr const char* kAssetKind = "TestIcon";
  const char* AssetKind() const override { return kAssetKind; }
};

class TestSound : public bw::Asset {
 public:
  static constexpr const char* kAssetKind = "TestSound";
  const char* AssetKind() const override { return kAssetKind; }
};

class TestLimb : public bw::Component {
  BW_COMPONENT(TestLimb, bw::Component)
 public:
  int id = 0;
  void Fields(bw::FieldVisitor& v) override { v("id", id); }
};

class TestHand : public TestLimb {
  BW_COMPONENT(TestHand, TestLimb)
 public:
  float grip = 0;
  void Fields(bw::FieldVisitor& v) override {
    // The base call keeps id among the visited fields; without it a hand could be given only its
    // grip.
    TestLimb::Fields(v);
    v("grip", grip);
  }
};

// The order must match the registered names, which map Left to 0, Middle to 1 and Right to 2.
enum class Lane { Left, Middle, Right };

// A plain struct, not a component: it is read as a nested value by way of its own Fields.
struct Socket {
  std::string label;
  bw::Handle<bw::GameObject> at;
  bw::Handle<TestLimb> limb;
  // Differs from the Left that TestProbe starts with, so the two defaults can be told apart.
  Lane lane = Lane::Middle;
  void Fields(bw::FieldVisitor& v) {
    v("label", label);
    v("at", at);
    v("limb", limb);
    v("lane", lane);
  }
};

class TestProbe : public bw::Component {
  BW_COMPONENT(TestProbe, bw::Component)
 public:
  int count = 0;
  float speed = 0;
  bool on = false;
  std::string label;
  bw::Vec2 v2{0, 0};
  bw::Vec3 size{0, 0, 0};
  bw::Vec4 v4{0, 0, 0, 0};
  bw::Color tint;
  glm::quat spin{1, 0, 0, 0};
  Lane lane = Lane::Left;
  bw::Handle<bw::GameObject> target;
  bw::Handle<bw::GameObject> outside;
  bw::Handle<TestLimb> limb;
  std::vector<bw::Handle<bw::GameObject>> parts;
  std::vector<int> numbers;
  Socket socket;
  std::vector<Socket> sockets;
  std::shared_ptr<TestIcon> icon;
  void Fields(bw::FieldVisitor& v) override {
    v("count", count);
    v("speed", speed);
    v("on", on);
    v("label", label);
    v("v2", v2);
    v("size", size);
    v("v4", v4);
    v("tint", tint);
    v("spin", spin);
    v("lane", lane);
    v("target", target);
    v("outside", outside);
    v("limb", limb);
    v("parts", parts);
    v("numbers", numbers);
    v("socket", socket);
    v("sockets", sockets);
    v("icon", icon);
  }
};

// Logs its lifecycle under its object's name.
class TestWake : public bw::Component {
  BW_COMPONENT(TestWake, bw::Component)
 public:
  // Holds the position seen during Awake; the -1 values stay if Awake never ran and cannot be
  // mistaken for the origin.
  bw::Vec3 awakePosition{-1, -1, -1};
  void Awake() override {
    awakePosition = transform().position();
    Log().push_back("Awake:" + gameObject().name());
  }
  void OnEnable() override { Log().push_back("Enable:" + gameObject().name()); }
  void Start() override { Log().push_back("Start:" + gameObject().name()); }
  void OnDestroy() override { Log().push_back("Destroy:" + gameObject().name()); }
};

// Content types cannot be made of this one.
class TestAbstractPart : public bw::Component {
  BW_COMPONENT(TestAbstractPart, bw::Component)
 public:
  // The pure virtual function makes the class abstract, although it is registered like the others.
  virtual void Pure() = 0;
};

}  // namespace ctest
