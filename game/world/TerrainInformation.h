#pragma once
// One authored piece of track: what it records about itself, its obstacles and pickups
// collected once, and their restart each time the chunk is placed again.
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class GameObject;
}

class TerrainInformation : public bw::Component {
  BW_COMPONENT(TerrainInformation, bw::Component)
 public:
  using ObjectLink = bw::Handle<bw::GameObject>;

  std::string codeTerrain = "A00";
  float lengthTerrain = 5;
  std::vector<std::string> listTerrainRan;
  int percentRan = 0;
  bool supportMenu = true;
  ObjectLink objectTwoSide;
  ObjectLink containDisplays;
  ObjectLink containInsteads;
  ObjectLink coinDisplays;
  ObjectLink coinInsteads;
  std::vector<ObjectLink> listObjectChilds;
  std::vector<ObjectLink> listDisplays;
  std::vector<ObjectLink> listInsteads;
  std::vector<bw::Vec3> listOriginPointDisplays;
  std::vector<bw::Vec3> listOriginPointInsteads;
  int runReset = 0;
  int typeReset = 0;
  bool startReset = false;
  int handelPerTime = 10;

  // Once, right after the pool made this copy: collects the display and instead objects
  // and their authored local positions.
  void GetStart();
  // Each placement on the track. false: every object is back and started on return;
  // true: the work is spread over the next frames, handelPerTime objects a frame.
  void Restart(bool handleSafe);

  void Update() override;
  void Fields(bw::FieldVisitor& v) override;

 private:
  void StartDisplay(std::size_t i);
  void ResetInstead(std::size_t i);
};
