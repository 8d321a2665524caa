/*
 * Checks the fake web client, the URL and form encoding helpers, and how Web() and SetWeb() find
 * the current client. The fake needs neither network nor real time: it takes its answers from
 * routes registered by address, and finishes requests in Poll according to a clock the test sets
 * by hand. Its tests therefore add a route, start a request, move the clock if there is a delay,
 * call Poll and read the result. The encoding and address checks are mostly tables of inputs and
 * expected results.
 */
#include <gtest/gtest.h>

#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "engine/web/FakeWebClient.h"
#include "engine/web/UrlEncode.h"

namespace bw {
namespace {

using Answer = FakeWebClient::Answer;

class FakeWebClientTest : public ::testing::Test {
 protected:
  double now = 100.0;
  // The lambda reads the fixture's clock at each call, so assigning to now is all it takes to move
  // time. Starting at 100 rather than 0 shows that delays count from the start of a request.
  FakeWebClient web{[this] { return now; }};
};

TEST_F(FakeWebClientTest, NothingCompletesInsideTheStartingCall) {
  web.Route("http://game.test/text", Answer::Text("hi"));
  web.Route("http://game.test/404", Answer::HttpError(404, "gone"));
  web.Route("http://game.test/down", Answer::Failure("connection refused"));
  struct Case {
    const char* url;
    bool post;
    WebErrorKind kind;
    long status;
    const char* text;
  };
  const Case cases[] = {
      {"http://game.test/text", false, WebErrorKind::None, 200, "hi"},
      {"http://game.test/text", true, WebErrorKind::None, 200, "hi"},
      {"http://game.test/404", false, WebErrorKind::HttpStatus, 404, "gone"},
      {"http://game.test/down", false, WebErrorKind::Transport, 0, ""},
      {"http://game.test/unrouted", true, WebErrorKind::NoRoute, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Every round ends with its request finished, so exactly one is in flight here. Failures and
    // unrouted addresses wait for Poll just as good answers do.
    auto request = c.post ? web.PostForm(c.url, {{"k", "v"}}) : web.Get(c.url);
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(web.InFlight(), 1u);
    web.Poll();
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->ErrorKind(), c.kind) << request->Error();
    EXPECT_EQ(request->HasError(), c.kind != WebErrorKind::None);
    EXPECT_EQ(request->Status(), c.status);
    EXPECT_EQ(request->Text(), c.text);
    EXPECT_EQ(web.InFlight(), 0u);
  }
}

TEST_F(FakeWebClientTest, RecordsEveryCallInOrderWithEncodedForm) {
  const FormFields fields = {{"score", "1 200"}, {"name", "Tiếng Việt"}, {"a&b", "c=d+e"}};
  // The returned requests are dropped and Poll is never called: a call is recorded when it starts,
  // whatever becomes of it.
  web.Get("http://game.test/first?x=1");
  web.PostForm("https://game.test/submit", fields, RequestOptions{3, 512});
  // An address that is not http(s) is still recorded, so a test can see that the attempt was made.
  web.Get("ftp://game.test/refused");

  const auto& calls = web.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].method, "GET");
  EXPECT_EQ(calls[0].url, "http://game.test/first?x=1");
  EXPECT_TRUE(calls[0].fields.empty());
  EXPECT_EQ(calls[1].method, "POST");
  EXPECT_EQ(calls[1].url, "https://game.test/submit");
  EXPECT_EQ(calls[1].fields, fields);
  // The record holds the form twice: fields as the caller passed them, and body as it would be
  // sent, with a space as %20 and a plus as %2B.
  EXPECT_EQ(calls[1].body, "score=1%20200&name=Ti%E1%BA%BFng%20Vi%E1%BB%87t&a%26b=c%3Dd%2Be");
  EXPECT_EQ(calls[1].options.timeoutSeconds, 3);
  EXPECT_EQ(calls[1].options.maxBytes, 512u);
  EXPECT_EQ(calls[2].url, "ftp://game.test/refused");
}

TEST_F(FakeWebClientTest, DelayCompletesOnlyOnceTheClockPassesIt) {
  web.Route("http://game.test/slow", Answer::Text("late").After(2.0));
  auto request = web.Get("http://game.test/slow");
  // Started at 100 with a delay of 2, the answer is due at 102.0. It is still pending at 101.999,
  // and reaching 102.0 exactly is enough.
  for (double t : {100.0, 101.0, 101.999}) {
    now = t;
    web.Poll();
    EXPECT_FALSE(request->IsDone()) << "at " << t;
  }
  now = 102.0;
  web.Poll();
  ASSERT_TRUE(request->IsDone());
  EXPECT_EQ(request->Text(), "late");
}

TEST_F(FakeWebClientTest, DelayOverTheTimeoutIsATimeout) {
  web.Route("http://game.test/slow", Answer::Text("late").After(5.0));
  RequestOptions options;
  options.timeoutSeconds = 1.0;
  auto timedOut = web.Get("http://game.test/slow", options);
  options.timeoutSeconds = 5.0;  // exactly the delay: still in time
  auto inTime = web.Get("http://game.test/slow", options);

  now = 100.5;
  web.Poll();
  EXPECT_FALSE(timedOut->IsDone());
  // The time-out strikes at 100 + 1, not at 105 when the answer would have been due. The second
  // request has the same route but a limit of 5, so it stays pending.
  now = 101.0;
  web.Poll();
  ASSERT_TRUE(timedOut->IsDone());
  EXPECT_EQ(timedOut->ErrorKind(), WebErrorKind::Timeout);
  EXPECT_TRUE(timedOut->Text().empty());
  EXPECT_FALSE(inTime->IsDone());
  now = 105.0;
  web.Poll();
  ASSERT_TRUE(inTime->IsDone());
  EXPECT_FALSE(inTime->HasError());
}

TEST_F(FakeWebClientTest, AnswerOverTheCapIsRefused) {
  web.Route("http://game.test/big", Answer::Data(std::vector<std::uint8_t>(100, 7)));
  // The body is 100 bytes: a cap of 99 refuses it whole, with no partial bytes left, while a cap
  // of 100 lets it through.
  auto refused = web.Get("http://game.test/big", RequestOptions{10, 99});
  auto fits = web.Get("http://game.test/big", RequestOptions{10, 100});
  web.Poll();
  EXPECT_EQ(refused->ErrorKind(), WebErrorKind::TooLarge);
  EXPECT_TRUE(refused->Bytes().empty());
  EXPECT_FALSE(fits->HasError());
  EXPECT_EQ(fits->Bytes(), std::vector<std::uint8_t>(100, 7));
}

TEST_F(FakeWebClientTest, RouteLookup) {
  web.RouteIgnoringQuery("http://game.test/api", Answer::Text("any query"));
  web.Route("http://game.test/api?id=7", Answer::Text("exact"));
  struct Case {
    const char* url;
    WebErrorKind kind;
    const char* text;
  };
  // The exact route wins for id=7. Otherwise the query or fragment is cut off and the rest must
  // match in full, so neither the longer /api/more nor the shorter /ap finds a route.
  const Case cases[] = {
      {"http://game.test/api?id=7", WebErrorKind::None, "exact"},
      {"http://game.test/api?id=8", WebErrorKind::None, "any query"},
      {"http://game.test/api", WebErrorKind::None, "any query"},
      {"http://game.test/api#top", WebErrorKind::None, "any query"},
      {"http://game.test/api/more", WebErrorKind::NoRoute, ""},
      {"http://game.test/ap", WebErrorKind::NoRoute, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto request = web.Get(c.url);
    web.Poll();
    EXPECT_EQ(request->ErrorKind(), c.kind);
    EXPECT_EQ(request->Text(), c.text);
  }
}

TEST_F(FakeWebClientTest, QueuedAnswersAreUsedInOrderAndTheLastRepeats) {
  web.QueueAnswer("http://game.test/retry", Answer::HttpError(503));
  web.QueueAnswer("http://game.test/retry", Answer::Text("ok"));
  std::vector<long> statuses;
  // Three requests against two queued answers: the third gets the last answer again instead of
  // running out.
  for (int i = 0; i < 3; ++i) {
    auto request = web.Get("http://game.test/retry");
    web.Poll();
    statuses.push_back(request->Status());
  }
  EXPECT_EQ(statuses, (std::vector<long>{503, 200, 200}));
}

TEST_F(FakeWebClientTest, DueRequestsCompleteInStartOrder) {
  web.Route("http://game.test/a", Answer::Text("a").After(1));
  web.Route("http://game.test/b", Answer::Text("b").After(3));
  // b starts first but is due at 103, while a is due at 101. The Poll at 101 must finish a without
  // being held up by the older request.
  auto b = web.Get("http://game.test/b");
  auto a = web.Get("http://game.test/a");
  now = 101;
  web.Poll();
  EXPECT_TRUE(a->IsDone());
  EXPECT_FALSE(b->IsDone());
  EXPECT_EQ(web.InFlight(), 1u);
}

TEST_F(FakeWebClientTest, AbortAndRelease) {
  web.Route("http://game.test/slow", Answer::Text("late").After(1));
  auto request = web.Get("http://game.test/slow");
  request->Abort();
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(web.InFlight(), 0u);
  // Far past the due time of 101, so a request that was still scheduled would be answered by this
  // Poll.
  now = 200;
  web.Poll();
  EXPECT_EQ(request->ErrorKind(), WebErrorKind::Aborted);
  EXPECT_TRUE(request->Text().empty());

  // Started at 200 with a delay of 1, so it is due at 201.
  auto done = web.Get("http://game.test/slow");
  now = 201;
  web.Poll();
  ASSERT_EQ(done->Text(), "late");
  done->Release();
  done->Release();
  EXPECT_TRUE(done->Text().empty());
  EXPECT_TRUE(done->Bytes().empty());
  EXPECT_FALSE(done->HasError());  // the request had finished: releasing frees, it does not fail it
}

TEST(UrlEncodeTest, KeepsUnreservedAndEncodesEveryOtherByte) {
  struct Case {
    std::string in, out;
  };
  // The last input gives its length because it begins with a zero byte, where a plain C string
  // would end. Hex digits are expected in upper case.
  const Case cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"&=+?/#%", "%26%3D%2B%3F%2F%23%25"},
      {"Tiếng Việt", "Ti%E1%BA%BFng%20Vi%E1%BB%87t"},
      {std::string("\0\x7f\xff", 3), "%00%7F%FF"},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlEncode(c.in), c.out) << c.in;
}

TEST(UrlEncodeTest, FormBodyKeepsOrderAndEmptyValues) {
  EXPECT_EQ(FormBody({}), "");
  // A repeated name is kept both times and in place, which a map would not do, and an empty value
  // still gets its '='.
  EXPECT_EQ(FormBody({{"b", "2"}, {"a", ""}, {"b", "1"}}), "b=2&a=&b=1");
}

TEST(WebUrlTest, AcceptsOnlyHttpAddressesWithAHost) {
  struct Case {
    const char* url;
    bool ok;
  };
  // The scheme may be in any case, and a user or port is allowed, but the host itself must not be
  // empty: ":80" and "user@" alone are refused. So are a raw space, a line break and bytes outside
  // ASCII.
  const Case cases[] = {
      {"http://example.test/", true},
      {"HTTPS://example.test:8443/a?b=c#d", true},
      {"http://user@127.0.0.1:80", true},
      {"ftp://example.test/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"http:/example.test", false},
      {"http://", false},
      {"http://:80/", false},
      {"http://user@/", false},
      {"http://a b/", false},
      {"http://example.test/\n", false},
      {"http://example.test/\xC3\xA9", false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(IsWebUrl(c.url, &why), c.ok) << c.url;
    // The reason is filled in exactly when the address is refused.
    EXPECT_EQ(why.empty(), c.ok) << c.url;
  }
  // Every character here is allowed, so the length of 9020 alone causes the refusal.
  EXPECT_FALSE(IsWebUrl("http://example.test/" + std::string(9000, 'a')));
}

TEST(CurrentWebTest, ReadsTheCurrentServicesAndNothingStandsIn) {
  EXPECT_THROW(Web(), MissingService);
  FakeWebClient fake{nullptr};
  SetWeb(&fake);
  EXPECT_EQ(&Web(), &fake);
  EXPECT_EQ(ProgramServices().web, &fake);
  {
    // A world with a set of its own: its client, filled through the same call.
    EngineServices own;
    // From here to the end of the block Web() and SetWeb() work on own, which is declared first so
    // that it outlives the world.
    World world(own);
    // The program's client is set at this point, yet it is not used as a fallback for a world
    // whose own set is empty.
    EXPECT_THROW(Web(), MissingService);
    FakeWebClient theirs{nullptr};
    SetWeb(&theirs);
    EXPECT_EQ(own.web, &theirs);
    EXPECT_EQ(&Web(), &theirs);
    EXPECT_EQ(ProgramServices().web, &fake);
  }
  // Clears the program-wide pointer before fake goes out of scope, so later tests in the same
  // process do not find a dead client.
  SetWeb(nullptr);
  EXPECT_THROW(Web(), MissingService);
}

}  // namespace
}  // namespace bw
