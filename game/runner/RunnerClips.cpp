/*
 * Builds the keyframed clips for the runner bodies, the camera and the bonus cover in code.
 * Recipes() maps each name to a length, a wrap mode and a builder; the loader registered at
 * start-up looks up a requested name there, creates a clip and lets the builder add its keys.
 * Builders place keys at fractions of c.length, so one shape serves clips of different lengths.
 * The same start-up step registers the camera rig, whose states use two of these clips by name.
 */
#include "game/runner/RunnerClips.h"

#include <functional>
#include <map>
#include <mutex>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimatorController.h"
#include "engine/content/AssetRegistry.h"

namespace runner_clips {
namespace {

using bw::AnimationClip;
using bw::Vec3;

// Bones of every body: "Hips" carries "Torso" (with "Head", "ArmL", "ArmR") and the legs.
using Builder = std::function<void(AnimationClip&)>;

// What the loader needs to make one clip. The builder runs only when the clip is requested.
struct Recipe {
  float length;
  bw::WrapMode wrap;
  Builder build;
};

// A swing of a bone about x between two angles over the clip (there and back).
void Swing(AnimationClip& c, const char* bone, float from, float to) {
  // The first and last keys are equal, so a loop closes without a jump. In the 0.66 s run, LegL
  // goes from -35 at 0 to 35 at 0.33 s and is back at -35 at 0.66 s.
  c.Track(bone).EulerKey(0, {from, 0, 0}).EulerKey(c.length * 0.5f, {to, 0, 0}).EulerKey(c.length, {from, 0, 0});
}
void Hold(AnimationClip& c, const char* bone, Vec3 euler) {
  c.Track(bone).EulerKey(0, euler).EulerKey(c.length, euler);
}
void Lift(AnimationClip& c, float low, float high) {
  c.Track("Hips").PositionKey(0, {0, low, 0}).PositionKey(c.length * 0.5f, {0, high, 0}).PositionKey(c.length, {0, low, 0});
}

// Every run clip holds the hips upright, so a run after a crash (whose clip leaves the
// hero lying) stands the hero up again.
void Run(AnimationClip& c) {
  Hold(c, "Hips", {0, 0, 0});
  // The legs swing in opposite phase, and each arm opposes the leg on its own side: at time 0 LegL
  // is at -35 and ArmL at 30.
  Swing(c, "LegL", -35, 35);
  Swing(c, "LegR", 35, -35);
  Swing(c, "ArmL", 30, -30);
  Swing(c, "ArmR", -30, 30);
  Lift(c, 1.0f, 1.12f);
}
void RunBoard(AnimationClip& c) {
  Hold(c, "Hips", {0, 0, 0});
  Hold(c, "LegL", {-10, 0, 0});
  Hold(c, "LegR", {10, 0, 0});
  // Both angles are 0, so this swing keeps the arm still.
  Swing(c, "ArmL", 0, 0);
  Hold(c, "Torso", {0, 30, 0});
  Lift(c, 1.0f, 1.05f);
}
void Fly(AnimationClip& c) {
  Hold(c, "Hips", {0, 0, 0});
  Hold(c, "Torso", {25, 0, 0});
  Swing(c, "LegL", -10, 10);
  Swing(c, "LegR", 10, -10);
  Hold(c, "ArmL", {0, 0, 40});
  Hold(c, "ArmR", {0, 0, -40});
}
void Jump(AnimationClip& c) {
  // The tuck peaks at 40% of the clip, so the return is slower: 0.64 s in and 0.96 s out for a 1.6
  // s jump.
  c.Track("LegL").EulerKey(0, {0, 0, 0}).EulerKey(c.length * 0.4f, {-60, 0, 0}).EulerKey(c.length, {0, 0, 0});
  c.Track("LegR").EulerKey(0, {0, 0, 0}).EulerKey(c.length * 0.4f, {-60, 0, 0}).EulerKey(c.length, {0, 0, 0});
  c.Track("ArmL").EulerKey(0, {0, 0, 0}).EulerKey(c.length * 0.4f, {0, 0, 150}).EulerKey(c.length, {0, 0, 0});
  c.Track("ArmR").EulerKey(0, {0, 0, 0}).EulerKey(c.length * 0.4f, {0, 0, -150}).EulerKey(c.length, {0, 0, 0});
}
void Flip(AnimationClip& c) {
  Jump(c);
  // Jump leaves the hips without keys, so the turn can be added on top of it. A full -360 ends in
  // the orientation it began with.
  c.Track("Hips").EulerKey(0, {0, 0, 0}).EulerKey(c.length, {-360, 0, 0});
}
void Fall(AnimationClip& c) {
  Hold(c, "ArmL", {0, 0, 120});
  Hold(c, "ArmR", {0, 0, -120});
  Swing(c, "LegL", -20, 10);
  Swing(c, "LegR", 10, -20);
}
// side is 1 for the left clips and -1 for the right ones, which tilts the torso to 20 or -20
// before it returns to 0.
void Lean(AnimationClip& c, float side) {
  c.Track("Torso").EulerKey(0, {0, 0, 0}).EulerKey(c.length * 0.4f, {0, 0, 20 * side}).EulerKey(c.length, {0, 0, 0});
  Swing(c, "LegL", -20, 20);
  Swing(c, "LegR", 20, -20);
}
void Roll(AnimationClip& c) {
  // The hips stay low between 20% and 80% of the clip, from 0.48 s to 1.92 s in a 2.4 s roll,
  // while the full turn below spans the whole length.
  c.Track("Hips")
      .PositionKey(0, {0, 1, 0})
      .PositionKey(c.length * 0.2f, {0, 0.5f, 0})
      .PositionKey(c.length * 0.8f, {0, 0.5f, 0})
      .PositionKey(c.length, {0, 1, 0});
  c.Track("Hips").EulerKey(0, {0, 0, 0}).EulerKey(c.length, {360, 0, 0});
  Hold(c, "LegL", {-110, 0, 0});
  Hold(c, "LegR", {-110, 0, 0});
}
// The sign of pitch picks the way the body falls: -85 for DieFront, 85 for DieBack. The pose is
// reached halfway and then held, with no key back to upright, so the clip ends with the body down.
void Die(AnimationClip& c, float pitch) {
  c.Track("Hips")
      .EulerKey(0, {0, 0, 0})
      .EulerKey(c.length * 0.5f, {pitch, 0, 0})
      .EulerKey(c.length, {pitch, 0, 0})
      .PositionKey(0, {0, 1, 0})
      .PositionKey(c.length * 0.5f, {0, 0.3f, 0})
      .PositionKey(c.length, {0, 0.3f, 0});
  Hold(c, "ArmL", {0, 0, 90});
  Hold(c, "ArmR", {0, 0, -90});
}
void Idle(AnimationClip& c) {
  c.Track("Torso").EulerKey(0, {0, 0, 0}).EulerKey(c.length * 0.5f, {4, 0, 0}).EulerKey(c.length, {0, 0, 0});
  Swing(c, "ArmL", 0, 6);
  Swing(c, "ArmR", 0, -6);
}
void Wave(AnimationClip& c) {
  c.Track("ArmR").EulerKey(0, {0, 0, -150}).EulerKey(c.length * 0.5f, {0, 0, -120}).EulerKey(c.length, {0, 0, -150});
}
void HandsUp(AnimationClip& c) {
  Hold(c, "ArmL", {0, 0, 170});
  Hold(c, "ArmR", {0, 0, -170});
}
// Run has no keys for the head, so the look back and the running body do not overwrite each other.
// The head turns to 120 or -120 by the sign of side.
void LookBack(AnimationClip& c, float side) {
  c.Track("Head").EulerKey(0, {0, 0, 0}).EulerKey(c.length * 0.5f, {0, 120 * side, 0}).EulerKey(c.length, {0, 0, 0});
  Run(c);
}
void Attack(AnimationClip& c) {
  // The second and third keys are equal, so the arms stay raised from the middle to the end.
  c.Track("ArmL").EulerKey(0, {0, 0, 0}).EulerKey(c.length * 0.5f, {-90, 0, 0}).EulerKey(c.length, {-90, 0, 0});
  c.Track("ArmR").EulerKey(0, {0, 0, 0}).EulerKey(c.length * 0.5f, {-90, 0, 0}).EulerKey(c.length, {-90, 0, 0});
}

// Returns one shared table, built on the first call and only read afterwards. Being local to the
// function, it is ready whenever it is first asked for, even during static start-up. std::less<>
// lets the loader search by string_view without building a string.
const std::map<std::string, Recipe, std::less<>>& Recipes() {
  using W = bw::WrapMode;
  static const std::map<std::string, Recipe, std::less<>> table = [] {
    std::map<std::string, Recipe, std::less<>> t;
    // The prefix is added here, so "RunNormal" is found as "runner/RunNormal". A repeated name
    // would silently replace the earlier recipe.
    auto add = [&t](const char* name, float len, W wrap, Builder b) { t[std::string("runner/") + name] = {len, wrap, std::move(b)}; };
    for (const char* n : {"RunNormal", "RunMagnet"}) add(n, 0.66f, W::Loop, Run);
    for (const char* n : {"RunSkis", "RunSkisMagnet"}) add(n, 0.8f, W::Loop, RunBoard);
    for (const char* n : {"RunRocket", "RunRocketMagnet", "RunCable", "RunCableMagnet"}) add(n, 0.8f, W::Loop, Fly);
    add("RunJumper", 1.2f, W::Once, Flip);
    add("RunBonus", 1.0f, W::Once, Flip);
    for (const char* n : {"JumpNormal", "JumpNormalB", "JumpMagnet", "JumpSkis", "JumpSkisMagnet"}) add(n, 1.6f, W::Once, Jump);
    for (const char* n : {"JumpPower", "JumpMagnetPower", "JumpSkisPower", "JumpSkisMagnetPower"}) add(n, 1.2f, W::Once, Flip);
    for (const char* n : {"FallNormal", "FallMagnet", "FallSkis", "FallSkisMagnet", "FallRocket", "FallCable", "FallJumper"})
      add(n, 0.8f, W::Once, Fall);
    for (const char* n : {"LeftNormal", "LeftMagnet", "LeftSkis", "LeftSkisMagnet", "LeftRocket", "LeftRocketMagnet",
                          "LeftCable", "LeftCableMagnet", "LeftSkisWall", "LeftSkisWallMagnet"})
      add(n, 0.6f, W::Once, [](AnimationClip& c) { Lean(c, 1); });
    for (const char* n : {"RightNormal", "RightMagnet", "RightSkis", "RightSkisMagnet", "RightRocket", "RightRocketMagnet",
                          "RightCable", "RightCableMagnet", "RightSkisWall", "RightSkisWallMagnet"})
      add(n, 0.6f, W::Once, [](AnimationClip& c) { Lean(c, -1); });
    for (const char* n : {"DownNormal", "DownMagnet", "DownSkis", "DownSkisMagnet"}) add(n, 2.4f, W::Once, Roll);
    add("CallSkis", 0.6f, W::Once, HandsUp);
    add("MoveUp", 0.8f, W::Once, HandsUp);
    add("MoveDown", 0.8f, W::Once, Fall);
    add("Driver", 1.0f, W::Loop, HandsUp);
    add("SideLeft", 0.8f, W::Once, [](AnimationClip& c) { LookBack(c, 1); });
    add("SideRight", 0.8f, W::Once, [](AnimationClip& c) { LookBack(c, -1); });
    add("DieFront", 1.0f, W::Once, [](AnimationClip& c) { Die(c, -85); });
    add("DieBack", 1.0f, W::Once, [](AnimationClip& c) { Die(c, 85); });
    add("DieBackScene", 1.2f, W::Once, [](AnimationClip& c) { Die(c, 80); });
    add("DieCatch", 1.5f, W::Once, [](AnimationClip& c) { Die(c, -60); });
    add("IdleMenu", 2.0f, W::Loop, Idle);
    add("ActionMenu", 1.5f, W::Loop, Wave);
    add("OhNoMenu", 1.0f, W::Once, HandsUp);
    // The chaser.
    add("ChaserRun", 0.6f, W::Loop, Run);
    add("ChaserJump", 1.0f, W::Once, Jump);
    add("ChaserFall", 0.8f, W::Once, Fall);
    add("ChaserStan", 1.2f, W::Once, Idle);
    add("ChaserAttack", 0.8f, W::Once, Attack);
    add("ChaserIdleStart", 2.0f, W::Loop, Idle);
    add("CameraMenu", 1.0f, W::Loop, [](AnimationClip& c) {
      // Equal keys keep the view still. CameraMenuStart begins at this same position and angle, so
      // change both together or the camera jumps when a run starts.
      c.Track("").PositionKey(0, {2.5f, 2.2f, 5.5f}).PositionKey(c.length, {2.5f, 2.2f, 5.5f});
      c.Track("").EulerKey(0, {8, 200, 0}).EulerKey(c.length, {8, 200, 0});
    });
    // The camera from its menu view (in front of the hero) round to the run view behind it.
    add("CameraMenuStart", 1.0f, W::Once, [](AnimationClip& c) {
      // The yaw turns by 160, from 200 to 360, which is the same heading as 0. The middle position
      // key bends the path out to the side.
      c.Track("")
          .PositionKey(0, {2.5f, 2.2f, 5.5f})
          .PositionKey(c.length * 0.5f, {5, 4, -2})
          .PositionKey(c.length, {0, 6, -9})
          .EulerKey(0, {8, 200, 0})
          .EulerKey(c.length, {18, 360, 0});
    });
    // The bonus road's cover: two shutters grow from the top and bottom edges until they
    // meet in the middle, and shrink back.
    auto shutters = [](AnimationClip& c, float from, float to) {
      for (const char* part : {"ShutterTop", "ShutterBottom"})
        c.Track(part).ScaleKey(0, {1, from, 1}).ScaleKey(c.length, {1, to, 1});
    };
    // The three clips join up: scale 0 to 1, held at 1, then 1 to 0. shutters is captured by value
    // because the builders outlive the lambda that fills the table.
    add("BonusCover", 0.5f, W::Once, [shutters](AnimationClip& c) { shutters(c, 0, 1); });
    add("BonusCovered", 0.5f, W::Loop, [shutters](AnimationClip& c) { shutters(c, 1, 1); });
    add("BonusUncover", 0.5f, W::Once, [shutters](AnimationClip& c) { shutters(c, 1, 0); });
    return t;
  }();
  return table;
}

// Exists for its initialiser, which registers the loader and the rig during static start-up.
const bool kLoaderAdded = [] {
  bw::AssetRegistry::Get().AddLoader(
      AnimationClip::kAssetKind, [](std::string_view name, std::string& error) -> std::shared_ptr<bw::Asset> {
        auto it = Recipes().find(name);
        if (it == Recipes().end()) {
          error = "no clip of that name";
          return nullptr;
        }
        // The length must be set before the builder runs, because key times are computed from it;
        // Finish follows the last key.
        auto clip = AnimationClip::Create(std::string(name), it->second.length, it->second.wrap);
        it->second.build(*clip);
        clip->Finish();
        return clip;
      });
  // The main camera's animator: the main page's menu, the start of a run (which ends by
  // starting the run), then the run view the camera controller waits for.
  auto rig = bw::AnimatorController::Create("runner/CameraRig");
  // TriReset is listed on Menu and CameraMenuRun but not on Play, which is left through Then.
  rig->AddState("Menu").Loop().Clip("runner/CameraMenu").On("TriPlay", "Play").On("TriReset", "Menu");
  rig->AddState("Play", 1.0f).Clip("runner/CameraMenuStart").Calls("StartMainGame").Then("CameraMenuRun");
  rig->AddState("CameraMenuRun").On("TriReset", "Menu");
  bw::AssetRegistry::Get().Add(rig);
  return true;
}();

}  // namespace

std::vector<std::string> ClipNames() {
  std::vector<std::string> out;
  // The map is ordered, so the names come out sorted, each with its "runner/" prefix.
  for (auto& [name, recipe] : Recipes()) out.push_back(name);
  return out;
}

}  // namespace runner_clips
