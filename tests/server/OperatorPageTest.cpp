// The operator's pages: boards as HTML with every player text escaped, and the offers
// edited behind the operator token.
#include <httplib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "server/lib/OperatorPage.h"
#include "server/lib/ScoreStore.h"
#include "tests/server/LiveServer.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace {

// Has to equal the operatorToken that LiveServer::Start sets.
const std::string kToken = "test-operator-token";

// Each test gets its own server and SQLite file, so scores, offers and sessions do not leak from
// one to the next.
class OperatorPage : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<bwtest::LiveServer>("sqlite");
    client_ = std::make_unique<httplib::Client>(server_->Host());
  }
  // Writes straight to the store, without going through the score post's HTTP route.
  void AddPlayer(const std::string& id, const std::string& name, std::int64_t score, const std::string& country) {
    server_->Store().Post(bws::ScorePost{id, name, "Null", country, score, 0, 0, 0});
  }
  // Logs in and returns the session cookie and the form secret.
  std::pair<std::string, std::string> LogIn() {
    auto res = client_->Post("/operator/login", httplib::Params{{"token", kToken}});
    EXPECT_TRUE(res);
    // The client does not follow redirects by default, so the 303 itself is seen here and its
    // cookie can be read.
    EXPECT_EQ(res->status, 303);
    std::string cookie = res->get_header_value("Set-Cookie");
    // A Cookie header carries just the name=value pair, so the attributes after the first
    // semicolon are cut off.
    cookie = cookie.substr(0, cookie.find(';'));
    auto page = client_->Get("/operator/offers", httplib::Headers{{"Cookie", cookie}});
    EXPECT_TRUE(page);
    const std::string marker = "name=\"form\" value=\"";
    auto at = page->body.find(marker);
    EXPECT_NE(at, std::string::npos);
    // The secret is read from the form's hidden value as a browser would send it back: the 64
    // characters after the opening quote.
    std::string secret = page->body.substr(at + marker.size(), 64);
    return {cookie, secret};
  }

  std::unique_ptr<bwtest::LiveServer> server_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(OperatorPage, OffersChangeOnlyWithTheTokenAndTheFormSecret) {
  // Snapshot that the refused edits below are compared with.
  const auto before = server_->Store().Offers(bws::OfferKind::Missions);
  const httplib::Params edit{{"missions", "9;New;0;3;0;10"}, {"challenges", "1;W;RUN;0;1,2"}};

  auto wrong = client_->Post("/operator/login", httplib::Params{{"token", "guess"}});
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 403);
  EXPECT_TRUE(wrong->get_header_value("Set-Cookie").empty());
  // The edit's lines are ones the server accepts further down, so this 403 comes from the missing
  // login and not from the content.
  auto anonymous = client_->Post("/operator/offers", edit);
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(anonymous->status, 403);

  auto [cookie, secret] = LogIn();
  // A valid session alone is not enough: the cookie is right here and just the form secret is
  // wrong.
  auto forged = client_->Post("/operator/offers", httplib::Headers{{"Cookie", cookie}},
                              httplib::Params{{"missions", "9;New;0;3;0;10"}, {"form", "not-the-secret"}});
  ASSERT_TRUE(forged);
  EXPECT_EQ(forged->status, 403);
  EXPECT_EQ(server_->Store().Offers(bws::OfferKind::Missions), before);

  // Login, secret and challenge line are all good, so the missions text alone causes the 400. The
  // page shows that text again, which is why its markup must come back escaped.
  auto bad = client_->Post("/operator/offers", httplib::Headers{{"Cookie", cookie}},
                           httplib::Params{{"form", secret}, {"missions", "1;A;0;5;9;10\n<b>x</b>"},
                                           {"challenges", "1;W;RUN;0;1,2"}});
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  EXPECT_NE(bad->body.find("&lt;b&gt;x&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(server_->Store().Offers(bws::OfferKind::Missions), before);

  // Browsers send a text area's line ends as CRLF. The two lines must be stored without the
  // carriage return, and the last line end must not add an empty offer.
  auto good = client_->Post("/operator/offers", httplib::Headers{{"Cookie", cookie}},
                            httplib::Params{{"form", secret}, {"missions", "9;New;0;3;0;10\r\n2;B;1;1;1;1\r\n"},
                                            {"challenges", "1;W;RUN;0;1,2"}});
  ASSERT_TRUE(good);
  EXPECT_EQ(good->status, 303);
  EXPECT_EQ(server_->Store().Offers(bws::OfferKind::Missions), (std::vector<std::string>{"9;New;0;3;0;10", "2;B;1;1;1;1"}));
  EXPECT_EQ(server_->Store().Offers(bws::OfferKind::Challenge), (std::vector<std::string>{"1;W;RUN;0;1,2"}));

  // No page ever carries the token.
  for (const char* path : {"/operator", "/operator/offers"}) {
    auto page = client_->Get(path, httplib::Headers{{"Cookie", cookie}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body.find(kToken), std::string::npos) << path;
  }
  auto out = client_->Post("/operator/logout", httplib::Headers{{"Cookie", cookie}}, httplib::Params{{"form", secret}});
  // The same cookie and secret that were accepted above, so a 403 now can only come from the
  // logout.
  auto after = client_->Post("/operator/offers", httplib::Headers{{"Cookie", cookie}},
                             httplib::Params{{"form", secret}, {"missions", "1;A;0;5;0;10"}});
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 403) << "a session ends at logout";
}

TEST_F(OperatorPage, BoardsPageByFiftyAndFilterByCountry) {
  // Scores fall with i, so Player0 ranks first and Player50 is 51st. Odd numbers are VN, even ones
  // US.
  for (int i = 0; i < 60; ++i) AddPlayer("p" + std::to_string(i), "Player" + std::to_string(i), 1000 - i, i % 2 ? "VN" : "US");
  auto first = client_->Get("/operator");
  ASSERT_TRUE(first);
  // The "<" closes the name in the search: without it "Player1" would also match Player10 to
  // Player19.
  EXPECT_NE(first->body.find("Player0<"), std::string::npos);
  EXPECT_EQ(first->body.find("Player50<"), std::string::npos);
  EXPECT_NE(first->body.find("id=\"next\""), std::string::npos);
  auto second = client_->Get("/operator?board=world&page=1");
  ASSERT_TRUE(second);
  // Pages count from 0, and ranks run on across them: the second page starts at 51, not at 1.
  EXPECT_NE(second->body.find("<td>51</td><td class=\"name\">Player50<"), std::string::npos);
  EXPECT_EQ(second->body.find("id=\"next\""), std::string::npos);
  auto vn = client_->Get("/operator?board=country&country=VN");
  ASSERT_TRUE(vn);
  EXPECT_NE(vn->body.find("Player1<"), std::string::npos);
  EXPECT_EQ(vn->body.find("Player0<"), std::string::npos);
  EXPECT_NE(first->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
}

// Where Debian's chromium lives, or empty.
std::string Chromium() {
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (access(p, X_OK) == 0) return p;
  }
  return {};
}

TEST_F(OperatorPage, ARealBrowserShowsPlayersTextsAsText) {
  const std::string chromium = Chromium();
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (scripts/setup-deps.sh adds it); browser test skipped";
  AddPlayer("x1", "<img id=\"pwned\" src=x onerror=\"document.title='pwned'\">", 500, "<b>VN</b>");
  AddPlayer("x2", "Tom & \"Jerry\"", 400, "US");
  bwtest::TempDir profile;
  // Chromium will not start as root with its sandbox on, hence --no-sandbox for that user. The
  // fresh profile keeps the run apart from any browser data on the machine, and stderr is dropped
  // so that dom holds just the page.
  std::string command = chromium +
                        " --headless --disable-gpu --no-first-run --disable-background-networking"
                        " --disable-component-update --disable-sync --user-data-dir=" +
                        profile.path().string() + (geteuid() == 0 ? " --no-sandbox" : "") + " --dump-dom " +
                        server_->Host() + "/operator 2>/dev/null";
  std::string dom;
  // The exit status is not looked at; finding the board in the output is what proves the page
  // loaded.
  bwtest::RunCommand(command, &dom);
  ASSERT_NE(dom.find("id=\"board\""), std::string::npos) << "the browser did not load the page:\n" << dom;
  EXPECT_EQ(dom.find("<img"), std::string::npos) << "a player's name became an element:\n" << dom;
  // --dump-dom prints the parsed page, where text has &, < and > escaped but keeps plain quotes.
  // That is why the quotes appear bare here and in "Jerry".
  EXPECT_NE(dom.find("&lt;img id=\"pwned\""), std::string::npos) << dom;
  EXPECT_NE(dom.find("Tom &amp; \"Jerry\""), std::string::npos) << dom;
  EXPECT_EQ(dom.find("<b>VN</b>"), std::string::npos) << dom;
  // Had the name become an element, its onerror would have changed the title to "pwned".
  EXPECT_NE(dom.find("<title>World</title>"), std::string::npos) << "no script ran";
}


// The slow-down of failed logins on a fake clock: each failure of an address holds its
// answer twice as long as the one before, up to the cap, turn after turn over all of the
// address's connections; too much held refuses at once; a right token starts over.
TEST(LoginThrottle, EachFailureDoublesTheWaitOfItsAddressUpToTheCap) {
  using bws::LoginThrottle;
  using ms = std::chrono::milliseconds;
  LoginThrottle::Rules rules;
  rules.firstWait = ms(100);
  rules.maxWait = ms(400);
  rules.forgetAfter = ms(10000);
  LoginThrottle throttle(rules);
  // Times are handed to Try, so the test needs no sleeping and any fixed start will do.
  const LoginThrottle::Clock::time_point t0{};
  struct Step {
    const char* what;
    int at;  // ms after t0
    const char* address;
    bool right;
    bool refused;
    int answerAt;  // ms after t0
    int failures;
  };
  // The steps share one throttle, so each depends on those before it. Address a waits 100, 200,
  // 400 and then 400 again instead of 800, each after the last: 100, 300, 700, 1100. The fourth is
  // still taken because 700 ms held is within twice the cap, 800; the fifth finds 1100 and is
  // refused without adding a failure.
  const Step steps[] = {
      {"a first failure", 0, "a", false, false, 100, 1},
      {"a second one at once, from another connection", 0, "a", false, false, 300, 2},
      {"a third", 0, "a", false, false, 700, 3},
      {"the cap", 0, "a", false, false, 1100, 4},
      {"more than twice the cap held: refused", 0, "a", false, true, 0, 4},
      {"refused unchecked, a right token too", 0, "a", true, true, 0, 4},
      {"another address is not held", 0, "b", false, false, 100, 1},
      {"a right token waits its turn", 1000, "a", true, false, 1100, 0},
      {"and starts the count over", 1200, "a", false, false, 1300, 1},
      {"a quiet while later it is forgotten", 20000, "a", false, false, 20100, 1},
      {"a right token from a new address goes at once", 20000, "c", true, false, 20000, 0},
  };
  for (const Step& s : steps) {
    const auto out = throttle.Try(s.address, t0 + ms(s.at), s.right);
    EXPECT_EQ(out.refused, s.refused) << s.what;
    // A refusal is answered at the moment of the try, so answerAt in the refused rows is not used.
    EXPECT_EQ(std::chrono::duration_cast<ms>(out.answerAt - t0).count(), s.refused ? s.at : s.answerAt) << s.what;
    EXPECT_EQ(out.failures, s.failures) << s.what;
  }
  // The two are a and b. Address b failed once at 0 and still counts at 20000, although
  // forgetAfter has long passed.
  EXPECT_EQ(throttle.Addresses(), 2u) << "a right token from an unknown address leaves nothing behind";
}

TEST(LoginThrottle, ManyAddressesDropTheOnesForgottenThenTheOldest) {
  using bws::LoginThrottle;
  using ms = std::chrono::milliseconds;
  LoginThrottle::Rules rules;
  rules.firstWait = ms(100);
  rules.maxWait = ms(400);
  rules.forgetAfter = ms(10000);
  rules.maxAddresses = 8;
  LoginThrottle throttle(rules);
  const LoginThrottle::Clock::time_point t0{};
  // The tries are 1 ms apart, 99 ms in all against a forgetAfter of 10000, so no address is old
  // enough to be forgotten and room has to come from dropping the oldest.
  for (int i = 0; i < 100; ++i) {
    throttle.Try("addr" + std::to_string(i), t0 + ms(i), false);
    EXPECT_LE(throttle.Addresses(), rules.maxAddresses);
  }
  // The newest are still held.
  EXPECT_EQ(throttle.Try("addr99", t0 + ms(100), false).failures, 2);
}

}  // namespace
