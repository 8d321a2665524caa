/*
 * Tests the exchange with the leaderboard server: posting a score, reading the board, choosing
 * rivals and fetching pictures. Posts and pictures go through a fake web client whose clock the
 * fixture moves by hand, so late answers and time-outs need no real waiting. A post takes the race
 * counters out of Modules when it is created and puts them back in Finish if the server did not
 * confirm it. The parsing functions and the hash are tested on plain strings.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/device/Device.h"
#include "engine/image/ImageCodec.h"
#include "engine/image/Sprite.h"
#include "engine/prefs/PrefStore.h"
#include "engine/web/FakeWebClient.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"
#include "game/online/LeaderboardClient.h"
#include "game/online/LeaderboardProtocol.h"
#include "game/online/PictureFetch.h"
#include "game/online/Sha256.h"

namespace {

using Answer = bw::FakeWebClient::Answer;
const std::string kHost = "http://scores.test";

// Puts the fake device, web client and memory store behind the global services for one test and
// clears the pointers again afterwards.
class LeaderboardClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs_ = bw::MakeMemoryPrefStore();
    bw::SetPrefs(prefs_.get());
    Modules::ResetToDefaults();
    Modules::linkPost = kHost + "/PostScoreKx.php";
    Modules::linkGetCountry = kHost + "/GetScoreCountryKx.php";
    bw::SetCurrentDevice(&device_);
    bw::SetWeb(&web_);
  }
  void TearDown() override {
    bw::SetWeb(nullptr);
    bw::SetCurrentDevice(nullptr);
    bw::SetPrefs(nullptr);
  }
  // Moves the clock first and polls second, so answers due within the given time are delivered in
  // this call. Run(0) delivers those without a delay.
  void Run(double seconds) {
    now_ += seconds;
    web_.Poll();
  }

  std::unique_ptr<bw::PrefStore> prefs_;
  bw::FixedDevice device_{"0123456789abcdef0123456789abcdef", bw::SystemLanguage::English};
  double now_ = 0;
  bw::FakeWebClient web_{[this] { return now_; }};
};

TEST_F(LeaderboardClientTest, APostSendsItsFieldsInOrderWithAHashedPlayerKey) {
  web_.Route(Modules::linkPost, Answer::Text("Done"));
  Modules::totalScore = 2.5f;  // half to the even neighbour
  Modules::winNow = 3;
  Modules::loseNow = 1;
  // An empty picture link goes out as "Null", as the avatar field below shows.
  Modules::fbLinkAvatar = "";
  auto post = online::PostScore();
  Run(0);
  ASSERT_TRUE(post->Finish());
  ASSERT_EQ(web_.Calls().size(), 1u);
  const auto& fields = web_.Calls()[0].fields;
  const std::string key = online::PlayerKey(device_.UniqueIdentifier());
  // Compared as an ordered list, so a field that moves to another place fails as well as one with
  // a wrong value.
  EXPECT_EQ(fields, (bw::FormFields{{"table", "useBrindlewick"}, {"idUser", key}, {"name", "Null"},
                                    {"avatar", "Null"}, {"score", "2"}, {"country", "Null"},
                                    {"win", "3"}, {"lose", "1"}, {"fail", "0"}}));
  // The identifier keys the save store: only a stable one-way hash of it leaves the device.
  EXPECT_EQ(key.size(), 40u);
  EXPECT_EQ(key, online::PlayerKey(device_.UniqueIdentifier()));
  // The two identifiers differ in their last character alone and must still give different keys.
  EXPECT_NE(key, online::PlayerKey("0123456789abcdef0123456789abcdee"));
  EXPECT_EQ(web_.Calls()[0].body.find(device_.UniqueIdentifier()), std::string::npos);
  // Once the server has confirmed them, the races must not be sent again.
  EXPECT_EQ(Modules::winNow, 0);
  EXPECT_EQ(Modules::loseNow, 0);
}

// "Null" stands for no identifier. The post is done at once without a request, and because nothing
// was sent the wins stay where they are.
TEST_F(LeaderboardClientTest, ADeviceWithoutIdentifierSendsNothingAndCountsAsConfirmed) {
  device_.SetIdentifier("Null");
  Modules::winNow = 2;
  auto post = online::PostScore();
  EXPECT_TRUE(post->IsDone());
  EXPECT_TRUE(post->Finish());
  EXPECT_TRUE(web_.Calls().empty());
  EXPECT_EQ(Modules::winNow, 2);
}

// Traced for a refused first post: it takes 3 wins and leaves 0, one more race makes 1, and the
// second post takes that. When the first fails, its 3 come back and winNow is 3. If both are
// stored, 0 remains.
TEST_F(LeaderboardClientTest, RacesAreNeitherLostNorCountedTwiceByOverlappingOrFailedPosts) {
  struct Case {
    const char* what;
    Answer first;
    int winsAfter;  // Modules::winNow once both posts have answered
  };
  // Confirmation is the exact text "Done"; even a line feed after it counts as a refusal and the
  // races are returned.
  const std::vector<Case> cases = {
      {"both stored", Answer::Text("Done"), 0},
      {"first refused", Answer::Text("Error"), 3},
      {"first with a line feed", Answer::Text("Done\n"), 3},
      {"first unreachable", Answer::Failure("refused"), 3},
      {"first past its time-out", Answer::Text("Done").After(online::kRequestTimeoutSeconds + 1), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    web_.ClearRoutes();
    web_.ClearCalls();
    // The extra second makes the first post answer after the second one, so the two overlap in
    // every case.
    web_.QueueAnswer(Modules::linkPost, c.first.After(c.first.delaySeconds + 1));
    web_.QueueAnswer(Modules::linkPost, Answer::Text("Done"));
    Modules::winNow = 3;
    auto first = online::PostScore();
    Modules::winNow += 1;  // a race ends while the first post is in flight
    auto second = online::PostScore();
    Run(0.5);
    ASSERT_TRUE(second->IsDone());
    EXPECT_TRUE(second->Finish());
    // Runs past the time-out, so even the answer that is too late has been settled as a failure.
    Run(online::kRequestTimeoutSeconds + 5);
    ASSERT_TRUE(first->IsDone());
    first->Finish();
    first->Finish();  // a second read gives nothing back twice
    // Field 6 is "win": the first post carries the 3 earlier races and the second just the new
    // one.
    EXPECT_EQ(web_.Calls()[0].fields[6].second, "3");
    EXPECT_EQ(web_.Calls()[1].fields[6].second, "1");
    EXPECT_EQ(Modules::winNow, c.winsAfter);
  }
}

TEST(LeaderboardProtocol, BoardAnswersBecomeRowsByLine) {
  struct Case {
    const char* what;
    const char* answer;
    std::vector<std::string> rows;  // "rank name avatar score"
  };
  // The rank is the number of the line, not of the row, so skipped lines leave gaps: after an
  // empty second line, C has rank 3.
  const std::vector<Case> cases = {
      {"a final line feed adds no row", "A;Null;10\nB;http://p/b.png;5\n", {"1 A Null 10", "2 B http://p/b.png 5"}},
      {"an empty line keeps its number", "A;Null;10\n\nC;Null;3", {"1 A Null 10", "3 C Null 3"}},
      {"too few fields are skipped", "A;Null\nB;Null;5;extra", {"2 B Null 5"}},
      {"a carriage return is not part of the score", "A;Null;10\r\n", {"1 A Null 10"}},
      {"scores are shown as received", "A;Null;12.5", {"1 A Null 12.5"}},
  };
  for (const auto& c : cases) {
    auto rows = online::ParseBoard(c.answer);
    ASSERT_TRUE(rows) << c.what;
    std::vector<std::string> got;
    for (const auto& r : *rows) got.push_back(std::to_string(r.rank) + " " + r.name + " " + r.avatar + " " + r.score);
    EXPECT_EQ(got, c.rows) << c.what;
  }
  // "null" and an empty answer mean that there is no board, which differs from a board without
  // rows.
  EXPECT_FALSE(online::ParseBoard("null"));
  EXPECT_FALSE(online::ParseBoard(""));
}

// With an own best of 700, 900 and 700 qualify and 300 is too low. "8e2" would be 800 but is not
// written as a whole number, "750.5" has a fraction, and F lacks a field.
TEST(LeaderboardProtocol, RivalsAreTheWholeNumberScoresAtLeastTheOwnBest) {
  auto rivals = online::ExtractRivals("A;a.png;900\nB;Null;700\nC;Null;300\nD;Null;8e2\nE;Null;750.5\nF;x\n", 700);
  std::vector<std::string> got;
  for (const auto& r : rivals) got.push_back(r.name + ";" + r.avatar + ";" + std::to_string(r.score));
  EXPECT_EQ(got, (std::vector<std::string>{"A;a.png;900", "B;Null;700"}));
  EXPECT_TRUE(online::ExtractRivals("null", 0).empty());
}

TEST(LeaderboardProtocol, OnlyWebAddressesArePictures) {
  struct Case {
    const char* address;
    bool fetched;
  };
  // The scheme may be in either case, but an address needs something after it and may not contain
  // a blank.
  const std::vector<Case> cases = {
      {"http://pics.test/a.png", true}, {"HTTPS://pics.test/a.png", true}, {"Null", false}, {"", false},
      {"file:///etc/passwd", false},    {"ftp://pics.test/a", false},      {"http://", false},
      {"http://pics.test/a b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(online::IsPictureAddress(c.address), c.fetched) << c.address;
}

TEST(LeaderboardProtocol, Sha256MatchesKnownDigests) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 1000 bytes fill more than fifteen 64-byte blocks, so the state carried from block to block is
  // tested too.
  EXPECT_EQ(Sha256Hex(std::string(1000, 'a')), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

TEST_F(LeaderboardClientTest, PicturesAreCutToTheirLowerLeftCornerAndCapped) {
  auto png = [](int w, int h) {
    bw::Texture t(w, h, bw::PixelFormat::RGB8);
    return bw::EncodePng(t);
  };
  web_.Route("http://pics.test/big.png", Answer::Data(png(200, 150)));
  web_.Route("http://pics.test/small.png", Answer::Data(png(64, 64)));
  web_.Route("http://pics.test/huge.png", Answer::Data(png(2000, 10)));
  web_.Route("http://pics.test/junk.png", Answer::Text("not a picture"));
  // One byte over the limit, the smallest size that must be refused.
  std::vector<std::uint8_t> heavy(online::kMaxPictureBytes + 1, 0);
  web_.Route("http://pics.test/heavy.png", Answer::Data(heavy));
  struct Case {
    const char* address;
    bool shown;
    int w, h;
  };
  // 200 by 150 is cut to 128 by 128, and 64 by 64 stays whole. A width of 2000 is refused even
  // though the picture is only 10 high.
  const std::vector<Case> cases = {
      {"http://pics.test/big.png", true, 128, 128}, {"http://pics.test/small.png", true, 64, 64},
      {"http://pics.test/huge.png", false, 0, 0},   {"http://pics.test/junk.png", false, 0, 0},
      {"http://pics.test/heavy.png", false, 0, 0},  {"Null", false, 0, 0},
  };
  for (const auto& c : cases) {
    online::PictureFetch fetch(c.address);
    Run(0.1);
    // Refused addresses must finish as well, since a fetch that never ended would leave its caller
    // waiting.
    ASSERT_TRUE(fetch.IsDone()) << c.address;
    auto sprite = fetch.Take();
    ASSERT_EQ(sprite != nullptr, c.shown) << c.address;
    if (!sprite) continue;
    // The rectangle starts at 0, 0, so the cut drops the right and upper parts and does not scale
    // the picture.
    EXPECT_EQ(sprite->rect, (bw::PixelRect{0, 0, c.w, c.h})) << c.address;
    EXPECT_EQ(sprite->pivot, bw::Vec2(0, 0));
  }
  // "Null" never reaches the web.
  for (const auto& call : web_.Calls()) EXPECT_NE(call.url, "Null");
}

}  // namespace
