#include "tests/engine/content/TestComponents.h"

#include "engine/content/EnumNames.h"

namespace ctest {

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

BW_REGISTER_COMPONENT(TestLimb)
BW_REGISTER_COMPONENT(TestHand)
BW_REGISTER_COMPONENT(TestProbe)
BW_REGISTER_COMPONENT(TestWake)
BW_REGISTER_COMPONENT(TestAbstractPart)

namespace {
// Probe.lane and Socket.lane share the field name, so one table serves both.
const bool g_laneNames = [] {
  bw::RegisterEnumNames("TestProbe", "lane", {{"Left", 0}, {"Middle", 1}, {"Right", 2}});
  return true;
}();
}  // namespace

}  // namespace ctest
