/*
 * Tests how the track is laid, moved, recycled, saved and switched between scenes. A test builds a
 * pool of chunks from templates, hands it to a track with its lists of normal and bonus scenes,
 * and calls ResetTerrain to lay the first chunks. It then moves the track by hand or through
 * frames and compares the codes and z positions shown. The track reads its speed, status and saved
 * position from the Modules globals, so a test that needs a certain start sets them before
 * ResetTerrain.
 */
#include <algorithm>
#include <cmath>

#include "engine/image/ImageCodec.h"
#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"
#include "engine/web/FakeWebClient.h"
#include "engine/web/WebPollSystem.h"
#include "tests/game/world/WorldFixture.h"

namespace worldtest {
namespace {

// The order in which SetUp makes the chunks is also their order in templates, so templates[2] is
// N2.
class TrackTest : public WorldFixture {
 protected:
  // Six plain chunks of 40 in scene 0, a second normal scene and a bonus scene of nine.
  void SetUp() override {
    WorldFixture::SetUp();
    for (const char* c : {"N0", "N1", "N2", "N3", "N4", "N5", "M0", "M1", "M2", "M3"}) MakeChunk(c);
    for (int i = 0; i < 9; ++i) MakeChunk("X" + std::to_string(i));
  }
  // Gives the codes X0 up to n - 1, so Bonus(3) is X0, X1, X2; n may be at most 9, the number of X
  // templates made.
  std::vector<std::string> Bonus(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("X" + std::to_string(i));
    return out;
  }
  // Moves the first chunk just past its recycling point and runs one still frame.
  void RecycleOnce(TerrainController& t) {
    // A chunk of 40 has its far end 20 past its centre, so a centre at -35 puts that end 15 units
    // behind. From a fresh layout the shift is -35; the next chunk then stands at 5 and needs -40.
    const float z = t.listShowTerrain.front()->transform().localPosition().z;
    Shift(t, -20.0f - 15.0f - z);
    Frames(1);
  }
  std::vector<int> PlacedIndices(TerrainController& t, int recycles) {
    std::vector<int> out;
    for (int i = 0; i < recycles; ++i) {
      RecycleOnce(t);
      // runCodeTerrain already points at the slot to be placed next, so the one just placed is one
      // lower, and 5 when the counter has wrapped to 0. This holds for scenes of six slots.
      out.push_back(t.runCodeTerrain == 0 ? 5 : t.runCodeTerrain - 1);
    }
    return out;
  }
};

// The scenes have 3 and 1 slots, so there are four chunks to build and each frame adds a quarter.
// CallStart only counts them; the first chunk appears in the first frame after it.
TEST_F(TrackTest, PoolBuildsOneChunkPerStepAndReportsItsFraction) {
  bw::GameObject* o = world.CreateObject("PoolTerrains");
  auto* pool = o->AddComponent<CreatePoolTerrains>();
  for (auto* t : templates) pool->listTypeTerrain.emplace_back(t);
  pool->listSceneTerrain.emplace_back(std::vector<std::string>{"N0", "N1", "N0"});
  pool->listSceneTerrain.emplace_back(std::vector<std::string>{"M0"});
  EXPECT_FLOAT_EQ(pool->GetPercent(), 0.0f);
  pool->CallStart();
  EXPECT_EQ(pool->totalObject, 4);
  std::vector<float> seen;
  for (int i = 0; i < 4; ++i) {
    Frames(1);
    seen.push_back(pool->GetPercent());
  }
  EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  ASSERT_EQ(pool->listUseTerrain.size(), 2u);
  const auto& s0 = pool->listUseTerrain[0].listTerrain;
  ASSERT_EQ(s0.size(), 3u);
  EXPECT_NE(s0[0].get(), s0[2].get()) << "a repeated code gets its own instance";
  for (auto& c : s0) EXPECT_FALSE(c->activeSelf()) << "built chunks are parked";
  // Extra frames would show a builder that runs on past its total.
  Frames(3);
  EXPECT_EQ(o->childCount(), 4) << "nothing more is built once the pool is complete";
}

TEST_F(TrackTest, EmptyPoolAndMissingTemplatesDoNotCrash) {
  bw::GameObject* o = world.CreateObject("Empty");
  auto* empty = o->AddComponent<CreatePoolTerrains>();
  empty->CallStart();
  // With nothing to build, the fraction must come out as complete and not as zero over zero, or a
  // loader waiting for it would not finish.
  EXPECT_FLOAT_EQ(empty->GetPercent(), 1.0f);
  EXPECT_TRUE(empty->IsReady());

  // Five codes with one unknown leave just the four chunks that a track shows, and they must stand
  // 40 apart without a gap.
  auto* pool = BuildPool({{"N0", "NOPE", "N1", "N2", "N3"}});
  auto* track = MakeTrack(pool, {0});
  Modules::indexTypeTerrain = 0;
  track->ResetTerrain();
  EXPECT_EQ(ShownCodes(*track), (std::vector<std::string>{"N0", "N1", "N2", "N3"}));
  EXPECT_EQ(ShownZ(*track), (std::vector<float>{0, 40, 80, 120})) << "the slot without a template is skipped";
}

TEST_F(TrackTest, ResetPlacesAbuttingChunksAndRecyclingWrapsTheSequence) {
  auto* track = MakeTrack(BuildPool({{"N0", "N1", "N2", "N3", "N4", "N5"}}), {0});
  track->ResetTerrain();
  EXPECT_EQ(ShownCodes(*track), (std::vector<std::string>{"N0", "N1", "N2", "N3"}));
  EXPECT_EQ(ShownZ(*track), (std::vector<float>{0, 40, 80, 120}));
  EXPECT_FALSE(track->ShownChunk(0)->startReset) << "the chunk under the hero is complete at once";
  EXPECT_TRUE(track->ShownChunk(1)->startReset);

  // Slots 0 to 3 are laid already, so recycling goes on with 4 and 5 and then starts again at 0.
  EXPECT_EQ(PlacedIndices(*track, 8), (std::vector<int>{4, 5, 0, 1, 2, 3, 4, 5}));
  // Checked after the wrap too, since each new chunk is placed against the last one shown.
  auto z = ShownZ(*track);
  for (std::size_t i = 1; i < z.size(); ++i) EXPECT_FLOAT_EQ(z[i] - z[i - 1], 40.0f);
}

// The chunk's far end is 20 past its centre. At -34.99 that end lies at -14.99 and the chunk
// stays; at -35 it reaches -15 and the chunk goes.
TEST_F(TrackTest, AChunkIsRecycledExactlyWhenItLiesFifteenUnitsBehind) {
  auto* track = MakeTrack(BuildPool({{"N0", "N1", "N2", "N3", "N4", "N5"}}), {0});
  track->ResetTerrain();
  Modules::speedGame = 0;  // frames move nothing: the test places the track itself
  bw::GameObject* first = track->listShowTerrain.front();
  Shift(*track, -34.99f);
  Frames(1);
  EXPECT_EQ(track->listShowTerrain.front().get(), first);
  Shift(*track, -0.01f);
  Frames(1);
  // The old front is parked and a new chunk joins at the back, so the count stays at four.
  EXPECT_NE(track->listShowTerrain.front().get(), first);
  EXPECT_FALSE(first->activeSelf());
  EXPECT_EQ(track->listShowTerrain.size(), 4u);
}

// Ten steps of 0.02 s at speed 1 make 10 x 0.75 x 0.02 x 60 = 9 units, and a multiplier of 3 turns
// them into 27 points. Nine units are too few to recycle a chunk, so the first one can be used to
// measure the way.
TEST_F(TrackTest, TrackMovesByGameSpeedAndScoresDistanceTimesMultiplier) {
  auto* track = MakeTrack(BuildPool({{"N0", "N1", "N2", "N3", "N4", "N5"}}), {0});
  track->ResetTerrain();
  Modules::speedGame = 1;
  Modules::xPointPlayer = 3;
  Frames(10);
  const float moved = 10 * 0.75f * kStep * 60;  // units per 60 Hz frame at game speed 1
  EXPECT_NEAR(ShownZ(*track)[0], -moved, 1e-4);
  EXPECT_NEAR(Modules::scorePlayer, moved * 3, 1e-4);

  Modules::statusGame = StatusGame::pause;
  Frames(10);
  EXPECT_NEAR(ShownZ(*track)[0], -moved, 1e-4) << "the track stands still outside play";
}

// After N3 comes N0 again and not N4. The repeat works with one instance of each code because N0
// leaves the front before it is needed at the back.
TEST_F(TrackTest, GuidedRunRepeatsItsFirstChunksWithoutScore) {
  auto* track = MakeTrack(BuildPool({{"N0", "N1", "N2", "N3", "N4", "N5"}}), {0});
  Modules::gameGuide = "YES";
  track->ResetTerrain();
  std::vector<std::string> placed;
  for (int i = 0; i < 6; ++i) {
    RecycleOnce(*track);
    placed.push_back(ShownCodes(*track).back());
  }
  EXPECT_EQ(placed, (std::vector<std::string>{"N0", "N1", "N2", "N3", "N0", "N1"}));
  EXPECT_FLOAT_EQ(Modules::scorePlayer, 0.0f);
}

// The first two recycles still place N4 and N5. The next two only take chunks away, because the
// sequence does not wrap while the bonus is on, so two are left of four.
TEST_F(TrackTest, WithTheRoadBonusTheTrackStopsGrowingAtTheEndOfItsScene) {
  auto* track = MakeTrack(BuildPool({{"N0", "N1", "N2", "N3", "N4", "N5"}}), {0});
  track->ResetTerrain();
  Modules::useBonus = true;
  for (int i = 0; i < 4; ++i) RecycleOnce(*track);
  EXPECT_EQ(ShownCodes(*track), (std::vector<std::string>{"N4", "N5"}));
}

// 150 frames are 3 s and one step adds 0.001. The 3 s in the menu add nothing, the next 3 s give
// 0.781 and another 6 s give 0.783.
TEST_F(TrackTest, SpeedRampAddsAStepEveryThreeSecondsOnlyInPlayAndStopsAtTheTop) {
  auto* track = MakeTrack(BuildPool({{"N0", "N1", "N2", "N3", "N4", "N5"}}), {0});
  track->ResetTerrain();
  Modules::speedGame = 0.78f;
  Modules::statusGame = StatusGame::menu;
  Frames(150);
  EXPECT_FLOAT_EQ(Modules::speedGame, 0.78f);
  Modules::statusGame = StatusGame::play;
  Frames(150);
  EXPECT_NEAR(Modules::speedGame, 0.781f, 1e-6);
  Frames(300);
  EXPECT_NEAR(Modules::speedGame, 0.783f, 1e-6);

  // One more step would give 1.5005, so the speed has to be held at 1.5.
  Modules::speedGame = 1.4995f;
  Frames(150 * 3);
  EXPECT_FLOAT_EQ(Modules::speedGame, 1.5f);
  EXPECT_FALSE(track->IsInvoking("UpdateSpeedMap")) << "the ramp ends at the top speed";
}

// The nine bonus chunks are laid from the end of their scene towards negative z, five at a time.
// That leaves X3 to X0 to be placed before the sequence is used up and the track turns.
TEST_F(TrackTest, BonusSceneRunsBackwardsThenTurnsForward) {
  auto* track = MakeTrack(BuildPool({{"N0", "N1", "N2", "N3", "N4", "N5"}, Bonus(9)}), {0}, {1});
  track->ResetTerrain();
  Modules::speedGame = 1.2f;
  track->SetBonusScene();
  EXPECT_EQ(ShownCodes(*track), (std::vector<std::string>{"X8", "X7", "X6", "X5", "X4"}));
  EXPECT_EQ(ShownZ(*track), (std::vector<float>{0, -40, -80, -120, -160}));
  EXPECT_FLOAT_EQ(Modules::speedGame, 0.0f);
  EXPECT_TRUE(track->IsInvoking("UpdateSpeedBack"));

  // Recycle backwards until the sequence is used up: then it turns forward.
  Modules::statusGame = StatusGame::bonusEffect;
  Modules::useBonus = true;
  // Four chunks remain, so four recycles should be enough; the limit of five keeps a track that
  // fails to turn from looping forever.
  for (int i = 0; i < 5 && track->runFront < 0; ++i) {
    const float last = track->listShowTerrain.back()->transform().localPosition().z;
    // Running backwards, the far end of the row is the one watched. On the first pass the last
    // chunk stands at -160, so the track moves by +145.
    Shift(*track, -15.0f - last);
    // The ramp would speed the track up again during the frame; with it stopped and the speed at
    // 0, the shift is the only movement.
    track->CancelInvoke("UpdateSpeedBack");
    Modules::speedGame = 0;
    Frames(1);
  }
  EXPECT_EQ(track->runFront, 1);
  EXPECT_TRUE(Modules::startBonusRoad);
  EXPECT_FLOAT_EQ(Modules::speedGame, 1.2f) << "the speed before the bonus scene is back";
  EXPECT_FALSE(track->IsInvoking("UpdateSpeedBack"));
  // Reversed, the track reads forward again, and the next chunk placed comes after the last.
  const auto codes = ShownCodes(*track);
  EXPECT_EQ(codes.front(), "X0");
  EXPECT_EQ(codes.back(), "X4") << "forward from the number of chunks on the track (four after the recycle)";
  auto z = ShownZ(*track);
  EXPECT_FLOAT_EQ(z.back() - z[z.size() - 2], 40.0f);

  Modules::useBonus = false;
  // With -1 after a bonus scene the track goes back to the earlier normal scene and lays its usual
  // four chunks.
  track->SetNewScene(-1);
  EXPECT_EQ(track->indexScenesNow, 0) << "the scene run before the bonus";
  EXPECT_EQ(track->listShowTerrain.size(), 4u);
}

// Checks that the speed stored on entering the bonus scene comes back even though the track never
// turned forward there.
TEST_F(TrackTest, LeavingABonusSceneStillRunningBackwardsRestoresTheRun) {
  auto* track = MakeTrack(BuildPool({{"N0", "N1", "N2", "N3", "N4", "N5"}, Bonus(9)}), {0}, {1});
  track->ResetTerrain();
  Modules::speedGame = 1.1f;
  track->SetBonusScene();
  Frames(100);  // the backward ramp is under way
  // The scene starts from speed 0, so a value above 1.1 shows that the ramp has overwritten the
  // run's speed and there is something to restore.
  EXPECT_GT(Modules::speedGame, 1.1f);
  // A used-up sequence is what turns a bonus road forward. It is forced here to show that the
  // switch to a normal scene does not take it for that.
  track->runCodeTerrain = -1;  // and the sequence has just been used up
  track->SetNewScene(-1);
  EXPECT_FLOAT_EQ(Modules::speedGame, 1.1f);
  EXPECT_FALSE(track->IsInvoking("UpdateSpeedBack"));
  EXPECT_FALSE(Modules::startBonusRoad) << "a normal scene never turns a bonus road forward";
  EXPECT_EQ(ShownCodes(*track), (std::vector<std::string>{"N0", "N1", "N2", "N3"}));
}

// Three chunks are fewer than the five laid backwards, so the sequence is used up at once and no
// backward run is needed.
TEST_F(TrackTest, AShortBonusSceneRunsNoBackwardRamp) {
  auto* track = MakeTrack(BuildPool({{"N0", "N1", "N2", "N3", "N4", "N5"}, Bonus(3)}), {0}, {1});
  track->ResetTerrain();
  Modules::speedGame = 1.0f;
  track->SetBonusScene();
  EXPECT_EQ(track->runFront, 1) << "three chunks shown backwards, then forward";
  EXPECT_FALSE(track->IsInvoking("UpdateSpeedBack"));
  // Four seconds of the ordinary ramp add about 0.001, so the speed stays far below 1.1; a
  // backward ramp would show here.
  Frames(200);
  EXPECT_LT(Modules::speedGame, 1.1f);
}

// A single normal scene has no other to draw and is kept. Of two scenes the one not running is
// drawn, which makes the result certain in spite of the random choice.
TEST_F(TrackTest, NewNormalSceneWithANegativeIndexDrawsAnotherScene) {
  struct Case {
    std::vector<int> normal;
    int running;
    int expected;
  };
  const Case cases[] = {{{0}, 0, 0}, {{0, 1}, 0, 1}, {{0, 1}, 1, 0}, {{5, 0}, 0, 5}};
  for (const Case& c : cases) {
    // Starts each case with templates for just the eight chunks its two scenes use.
    templates.clear();
    for (const char* code : {"N0", "N1", "N2", "N3", "M0", "M1", "M2", "M3"}) MakeChunk(code);
    auto* track = MakeTrack(BuildPool({{"N0", "N1", "N2", "N3"}, {"M0", "M1", "M2", "M3"}}), c.normal);
    Modules::indexTypeTerrain = c.running;
    track->ResetTerrain();
    track->SetNewScene(-1);  // returns: one normal scene keeps running
    // Scene 5 is in the list but the pool has two scenes, so the draw must leave the track on
    // scene 0.
    EXPECT_EQ(track->indexScenesNow, c.expected == 5 ? 0 : c.expected) << "a scene not in the pool runs no track";
    EXPECT_EQ(track->listShowTerrain.size(), 4u);
  }
}

TEST_F(TrackTest, AlternativeSearchWrapsAndNeverPlacesAnActiveChunk) {
  // Drops the plain chunks from SetUp, so that N3 and N4 can be made again with an alternative and
  // a chance of 100 percent.
  templates.clear();
  MakeChunk("N0");
  MakeChunk("N1");
  MakeChunk("N2");
  MakeChunk("N3", 40, {"A"}, 100);
  MakeChunk("N4", 40, {"A"}, 100);
  MakeChunk("A");
  // Scene: N0 A N1 N2 N3 N4. The slots N3 and N4 always draw their alternative "A".
  auto* pool = BuildPool({{"N0", "A", "N1", "N2", "N3", "N4"}});
  auto* track = MakeTrack(pool, {0});
  Modules::indexRunTerrain = 2;  // N1 N2 N3(->A) N4(->A?)
  track->ResetTerrain();
  const auto codes = ShownCodes(*track);
  EXPECT_EQ(codes[0], "N1");
  EXPECT_EQ(codes[1], "N2");
  // The only "A" is index 1, inside the next slots when counted round the end (4, 5, 0, 1):
  // the window wraps, so N3 keeps its own chunk, and so does N4.
  EXPECT_EQ(codes[2], "N3");
  EXPECT_EQ(codes[3], "N4");
  std::vector<bw::GameObject*> shown;
  for (auto& c : track->listShowTerrain) shown.push_back(c.get());
  // Sorting the pointers brings equal ones side by side, so adjacent_find reaches the end only if
  // no chunk occurs twice.
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(std::adjacent_find(shown.begin(), shown.end()), shown.end()) << "no chunk is placed twice";
}

// Seen from slot 2, the next slots are 2 to 5 and A sits in slot 6. It is therefore free to stand
// in for N2.
TEST_F(TrackTest, AnAlternativeOutsideTheNextSlotsReplacesTheSlot) {
  templates.clear();
  for (const char* c : {"N0", "N1", "N2", "N3", "N4", "N5", "A"}) MakeChunk(c);
  // Must happen before BuildPool, which makes its chunks from the templates. A chance of 100 takes
  // the luck out of the draw.
  templates[2]->GetComponent<TerrainInformation>()->listTerrainRan = {"A"};
  templates[2]->GetComponent<TerrainInformation>()->percentRan = 100;
  auto* track = MakeTrack(BuildPool({{"N0", "N1", "N2", "N3", "N4", "N5", "A"}}), {0});
  track->ResetTerrain();
  EXPECT_EQ(ShownCodes(*track), (std::vector<std::string>{"N0", "N1", "A", "N3"}));
}

// An alternative is drawn at random, so index and offset alone would not bring back the same row.
// The list of codes is saved with them, and this test waits for an alternative to be shown before
// it saves.
TEST_F(TrackTest, SavedTrackIsRestoredWithTheSameCodesAtTheSamePoints) {
  auto* pool = LoadRealPool();
  auto* track = LoadRealTrack(pool);
  Modules::statusGame = StatusGame::play;
  track->ResetTerrain();
  Modules::speedGame = 1.5f;
  // Run until slot 2 holds its alternative (A06 right after A01) with a chunk before it.
  auto altShown = [&] {
    const auto c = ShownCodes(*track);
    for (std::size_t i = 1; i + 1 < c.size(); ++i)
      if (c[i] == "A01" && c[i + 1] == "A06") return true;
    return false;
  };
  Frames(50 * 3);  // the track has moved on from where it was laid
  int frames = 0;
  // Gives up after 600 s of game time, so that the assertion below can report it.
  while (!altShown() && frames < 50 * 600) {
    Frames(1);
    ++frames;
  }
  ASSERT_TRUE(altShown()) << "the alternative never came up";
  const auto codes = ShownCodes(*track);
  // A track standing at 0 would look the same as a fresh start, and the comparison at the end
  // would prove little.
  ASSERT_NE(ShownZ(*track)[0], 0.0f);
  const auto z = ShownZ(*track);
  // x is the scene, y the slot of the first chunk and z how far the track has moved. A negative y
  // could not be used as a slot.
  const bw::Vec4 saved = track->GetPointRunTerrain();
  ASSERT_GE(saved.y, 0);
  // What the game core stores, through the save format (thousandths).
  Modules::indexTypeTerrain = static_cast<int>(saved.x);
  Modules::indexRunTerrain = bw::RoundToInt(saved.y);
  Modules::pointRunTerrain = static_cast<float>(bw::RoundToInt(saved.z * 1000)) / 1000;
  Modules::listCodeTerrain = track->listCodeTerrain;

  // The restored layout is read while the menu is up, as the first chunk then stands behind it.
  // Rounding to thousandths explains the tolerance below.
  Modules::statusGame = StatusGame::menu;
  track->ResetTerrain();
  EXPECT_EQ(ShownCodes(*track), codes);
  const auto z2 = ShownZ(*track);
  ASSERT_EQ(z2.size(), z.size());
  for (std::size_t i = 0; i < z.size(); ++i) EXPECT_NEAR(z2[i], z[i], 1e-3);
}

// One live copy before and after a long run shows that recycling moves chunks in and out of view
// and does not spawn or destroy them.
TEST_F(TrackTest, PooledChunksComeFromTheEnginesObjectPoolAndAreNeverCopiedAgain) {
  auto* pool = LoadRealPool();
  EXPECT_EQ(objectPool->liveCount("chunks/A00"), 1);
  EXPECT_EQ(objectPool->liveCount("chunks/C05"), 1);
  auto* track = LoadRealTrack(pool);
  track->ResetTerrain();
  const int children = pool->gameObject().childCount();
  Modules::speedGame = 1.5f;
  Frames(50 * 30);
  EXPECT_EQ(pool->gameObject().childCount(), children);
  EXPECT_EQ(objectPool->liveCount("chunks/A00"), 1);
  // Shown chunks stay children of the pool, so listShowTerrain is a selection from it and not a
  // second home.
  for (auto& c : track->listShowTerrain) EXPECT_EQ(c->parent(), &pool->gameObject());
}

// The pool has scenes 0 and 1, and scene 0 has slots 0 to 5, so each case has one value outside
// its range.
TEST_F(TrackTest, BadSavedPositionsFallBackToTheStartOfSceneZero) {
  struct Case {
    int scene;
    int run;
  };
  const Case cases[] = {{7, 0}, {-1, 0}, {0, 99}, {0, -3}};
  auto* track = MakeTrack(BuildPool({{"N0", "N1", "N2", "N3", "N4", "N5"}, Bonus(9)}), {0}, {1});
  for (const Case& c : cases) {
    Modules::indexTypeTerrain = c.scene;
    Modules::indexRunTerrain = c.run;
    // The offset and codes are valid in themselves. They must still be dropped with the bad index,
    // or the track would start at 12 or with N3.
    Modules::pointRunTerrain = 12;
    Modules::listCodeTerrain = "N3;N4";
    track->ResetTerrain();
    EXPECT_EQ(track->indexScenesNow, 0);
    EXPECT_EQ(ShownCodes(*track), (std::vector<std::string>{"N0", "N1", "N2", "N3"}));
    EXPECT_FLOAT_EQ(ShownZ(*track)[0], 0.0f);
  }
}

// The final false marks N1 and N3 as chunks that may not stand behind the menu.
TEST_F(TrackTest, SavedPositionFindsAChunkThatMayStandBehindTheMenu) {
  templates.clear();
  MakeChunk("N0");
  MakeChunk("N1", 40, {}, 0, false);
  MakeChunk("N2");
  MakeChunk("N3", 40, {}, 0, false);
  MakeChunk("N4");
  MakeChunk("N5");
  auto* track = MakeTrack(BuildPool({{"N0", "N1", "N2", "N3", "N4", "N5"}}), {0});
  Modules::indexRunTerrain = 3;  // N3 first: it may not stand behind the menu
  // Stepping back to another chunk makes the running offset and the shown codes meaningless, so
  // both are saved empty.
  track->ResetTerrain();
  const bw::Vec4 p = track->GetPointRunTerrain();
  EXPECT_EQ(p, bw::Vec4(0, 2, 0, 0)) << "N2 is the nearest earlier chunk that may";
  EXPECT_TRUE(track->listCodeTerrain.empty());

  // N4 may stand behind the menu, so the exact place is kept: slot 4, moved by -7, with the codes
  // running over the end of the scene to N0 and N1.
  Modules::indexRunTerrain = 4;
  track->ResetTerrain();
  Shift(*track, -7);
  const bw::Vec4 q = track->GetPointRunTerrain();
  EXPECT_EQ(q, bw::Vec4(0, 4, -7, 0));
  EXPECT_EQ(track->listCodeTerrain, "N4;N5;N0;N1");
}

// Padding is a minimum width: 123 gets four zeros, while a score of eight digits is shown whole.
TEST_F(TrackTest, ScoreTextIsPaddedToSevenDigits) {
  auto* track = MakeTrack(BuildPool({{"N0", "N1", "N2", "N3", "N4", "N5"}}), {0});
  bw::GameObject* label = world.CreateObject("Score");
  Modules::textScorePlay = label->AddComponent<bw::Text>();
  track->ResetTerrain();
  // With the track at rest the frame adds no distance to the score under test.
  Modules::speedGame = 0;
  for (auto [score, text] : {std::pair{123.0f, "0000123"}, std::pair{12345678.0f, "12345678"}}) {
    Modules::scorePlayer = score;
    Frames(1);
    EXPECT_EQ(Modules::textScorePlay->text, text);
  }
}

// The text shows the target less the score: 100 - 60 = 40. On reaching 100 the track takes the
// first friend in the lists, so the target becomes 300, the name is shown in capitals and one
// friend is left.
TEST_F(TrackTest, HighScoreTargetWalksThroughTheFriendsAndHidesAfterTheLast) {
  auto* track = MakeTrack(BuildPool({{"N0", "N1", "N2", "N3", "N4", "N5"}}), {0});
  // The friends' pictures are asked for ("Null" ones too); no address is routed.
  bw::FakeWebClient web([this] { return world.time().unscaledTime; });
  // Clears the global client when the test ends, even through a failed assertion. It is declared
  // after the client and so runs before the client is destroyed.
  struct UseWeb {
    explicit UseWeb(bw::WebClient* w) { bw::SetWeb(w); }
    ~UseWeb() { bw::SetWeb(nullptr); }
  } useWeb(&web);
  bw::GameObject* panel = world.CreateObject("HighScoreNow");
  world.CreateObject("Avatar", panel)->AddComponent<bw::Image>();
  auto* label = world.CreateObject("TextHighScore", panel)->AddComponent<bw::Text>();
  Modules::panelHighScoreNow = panel;
  Modules::textHighScore = world.CreateObject("Diff")->AddComponent<bw::Text>();
  Modules::fbHighScore = {300, 200};
  Modules::fbNameEnemy = {"bo", "al"};
  Modules::fbAvatarEnemy = {"Null", "Null"};
  Modules::totalScoreNow = 100;
  label->text = "AL";
  track->ResetTerrain();
  Modules::speedGame = 0;

  Modules::scorePlayer = 60;
  Frames(1);
  EXPECT_EQ(Modules::textHighScore->text, "40");
  Modules::scorePlayer = 100;
  Frames(1);
  EXPECT_FLOAT_EQ(Modules::totalScoreNow, 300);
  EXPECT_EQ(label->text, "BO");
  EXPECT_EQ(Modules::fbHighScore.size(), 1u);
  EXPECT_TRUE(panel->activeSelf());
  // 300 reaches the present target and also lies above the 200 still in the list, so the following
  // frames walk through both and find no more.
  Modules::scorePlayer = 300;
  Frames(20);
  EXPECT_FALSE(panel->activeSelf()) << "reaching the last friend hides the target";
  EXPECT_TRUE(Modules::fbHighScore.empty());

  // Lists emptied elsewhere, or out of step with each other: nothing is read past their end.
  panel->SetActive(true);
  Modules::fbHighScore = {5};
  // There is a score left but no name to go with it; the target is hidden and the list of names is
  // not read.
  Modules::fbNameEnemy.clear();
  Frames(20);
  EXPECT_FALSE(panel->activeSelf());
}

// The second call comes at the same moment as the first and is dropped, not queued. Eleven frames
// are 0.22 s, just past the limit of 0.2 s, so the third call succeeds.
TEST_F(TrackTest, AvatarEffectsAreLimitedToOneEveryFifthOfASecondAndGoAfterASecond) {
  auto* track = MakeTrack(BuildPool({{"N0", "N1", "N2", "N3"}}), {0});
  bw::GameObject* effect = world.CreateObject("EffectAvatar");
  world.CreateObject("Avatar", effect)->AddComponent<bw::Image>();
  world.CreateObject("TextHighScore", effect)->AddComponent<bw::Text>();
  effect->SetActive(false);
  bw::GameObject* container = world.CreateObject("Effects");
  track->effectAvatar = effect;
  track->containEffectAvatar = container;
  Frames(20);
  track->CreateEffectAvatar(nullptr, "AL");
  track->CreateEffectAvatar(nullptr, "BO");
  ASSERT_EQ(container->childCount(), 1);
  EXPECT_EQ(container->GetChild(0)->FindChild("TextHighScore")->GetComponent<bw::Text>()->text, "AL");
  Frames(11);
  track->CreateEffectAvatar(nullptr, "CY");
  EXPECT_EQ(container->childCount(), 2);
  // The first effect is now 51 frames old, or 1.02 s, and has gone. The other is 0.8 s old and
  // remains.
  Frames(40);
  EXPECT_EQ(container->childCount(), 1) << "each effect goes after a second";
}

// The picture is 200 by 90. Its width is cut to 128, and its height stays at 90 because it is
// already below the limit; the picture is cropped and not scaled.
TEST_F(TrackTest, TargetAvatarIsCutToAtMost128PixelsFromTheLowerLeft) {
  auto* track = MakeTrack(BuildPool({{"N0", "N1", "N2", "N3"}}), {0});
  bw::FakeWebClient web([this] { return world.time().unscaledTime; });
  bw::SetWeb(&web);
  bw::WebPollSystem poll;
  world.AddSystem(&poll);
  bw::GameObject* panel = world.CreateObject("HighScoreNow");
  auto* avatar = world.CreateObject("Avatar", panel)->AddComponent<bw::Image>();
  Modules::panelHighScoreNow = panel;
  bw::Texture picture(200, 90, bw::PixelFormat::RGB8);
  web.Route("http://127.0.0.1/a.png", bw::FakeWebClient::Answer::Data(bw::EncodePng(picture)).After(0.3));
  Frames(20);
  track->StartCoroutine(track->LoadImage("http://127.0.0.1/a.png"));
  // The answer comes after 0.3 s, or 15 frames, so 30 leave time for the coroutine to set the
  // sprite.
  Frames(30);
  ASSERT_NE(avatar->sprite, nullptr);
  EXPECT_EQ(avatar->sprite->rect, (bw::PixelRect{0, 0, 128, 90}));
  EXPECT_EQ(avatar->sprite->pivot, bw::Vec2(0, 0));

  // Emptied first, so that a sprite set by the failed request would be noticed.
  avatar->sprite = nullptr;
  web.Route("http://127.0.0.1/b.png", bw::FakeWebClient::Answer::HttpError(404));
  track->StartCoroutine(track->LoadImage("http://127.0.0.1/b.png"));
  Frames(30);
  EXPECT_EQ(avatar->sprite, nullptr) << "a failed request leaves the placeholder";
  // The poll system is a local of this test while the world belongs to the fixture and outlives
  // it, so it has to be removed by hand.
  world.RemoveSystem(&poll);
  bw::SetWeb(nullptr);
}

// Twelve pushes give exactly 3, which is not yet past it, so the thirteenth ends at 3.25. The rest
// of the 30 frames must leave the track there.
TEST_F(TrackTest, GameOverPushesTheTrackBackOnce) {
  auto* track = MakeTrack(BuildPool({{"N0", "N1", "N2", "N3", "N4", "N5"}}), {0});
  track->ResetTerrain();
  Modules::statusGame = StatusGame::over;
  Frames(30);
  EXPECT_TRUE(Modules::runGameOverEffect);
  EXPECT_NEAR(ShownZ(*track)[0], 3.25f, 1e-4) << "13 pushes of 0.25 pass 3 units";
}

}  // namespace
}  // namespace worldtest
