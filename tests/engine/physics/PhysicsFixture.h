#pragma once
// A world with physics, boxes and bodies to put in it, and a recorder component that
// logs every contact and trigger event it hears.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/World.h"

namespace bw::test {

struct Heard {
  std::string who;    // the recorder's name (kept after it is gone)
  std::string what;   // "CollisionEnter", "TriggerExit", ...
  std::string other;  // the other collider's object
  Vec3 point{0}, normal{0};
  float separation = 0;
  Vec3 relativeVelocity{0};
  int contacts = 0;
  Vec3 otherPosition{0};  // where the other collider's object stood when it was heard
};

std::vector<Heard>& Log();

class Recorder : public Component {
  BW_COMPONENT(Recorder, Component)
 public:
  std::string name;
  // Runs after the event is logged (to destroy or switch things off from a callback).
  std::function<void(Recorder&, const Heard&)> then;

  void OnCollisionEnter(const Collision& c) override { Note("CollisionEnter", c); }
  void OnCollisionStay(const Collision& c) override { Note("CollisionStay", c); }
  void OnCollisionExit(const Collision& c) override { Note("CollisionExit", c); }
  void OnTriggerEnter(Collider& c) override { Note("TriggerEnter", c); }
  void OnTriggerStay(Collider& c) override { Note("TriggerStay", c); }
  void OnTriggerExit(Collider& c) override { Note("TriggerExit", c); }

 private:
  void Note(const char* what, const Collision& c);
  void Note(const char* what, Collider& other);
  void Done(const Heard& h);
};

// Hears stays too.
class StayRecorder : public Recorder, public StayListener {
  BW_COMPONENT(StayRecorder, Recorder)
};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override { Log().clear(); }

  // A box collider on a new object, with a recorder of the same name.
  BoxCollider* Box(const std::string& name, const Vec3& position, const Vec3& size, GameObject* parent = nullptr) {
    GameObject* g = world.CreateObject(name, parent);
    g->transform().SetPosition(position);
    auto* box = g->AddComponent<BoxCollider>();
    box->size = size;
    Listen(g, name);
    return box;
  }
  Recorder* Listen(GameObject* g, const std::string& name, bool stays = false) {
    Recorder* r = stays ? g->AddComponent<StayRecorder>() : g->AddComponent<Recorder>();
    r->name = name;
    return r;
  }
  // A dynamic body on the collider's object.
  Rigidbody* Body(Collider* c, bool gravity = true) {
    auto* rb = c->gameObject().AddComponent<Rigidbody>();
    rb->useGravity = gravity;
    return rb;
  }
  // One frame of one fixed step.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Tick(0.02f);
  }

  static std::vector<test::Heard> HeardBy(const std::string& who, const std::string& what = "") {
    std::vector<test::Heard> out;
    for (auto& h : Log())
      if (h.who == who && (what.empty() || h.what == what)) out.push_back(h);
    return out;
  }
  static int Count(const std::string& who, const std::string& what = "") {
    return static_cast<int>(HeardBy(who, what).size());
  }

  World world{ProgramServices()};
  PhysicsWorld physics{world};
};

}  // namespace bw::test
