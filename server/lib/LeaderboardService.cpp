/*
 * Turns the game's form posts into store calls and the results into plain text. Register gives the
 * router a handler for each route, chosen by how long it may take: score posts are answered from
 * the store's callback, boards from memory or else on a worker, offers and the health check on a
 * worker. Posts and board requests are first read whole into a ScorePost or BoardQuery, so one bad
 * field refuses the request before the store sees it. The only state that changes with traffic is
 * the count of posts still waiting.
 */
#include "server/lib/LeaderboardService.h"

#include <optional>
#include <string>

#include "engine/base/Utf8.h"
#include "server/lib/FieldRules.h"
#include "server/lib/Http.h"
#include "server/lib/Offers.h"
#include "server/lib/ScoreStore.h"

namespace bws {
namespace {

constexpr const char* kTextType = "text/plain; charset=utf-8";

void Refuse(HttpResponse& res) {
  res.status = 400;
  res.SetContent("Error", kTextType);
}

// A form field that appears exactly once; repeated fields are refused rather than
// guessing which copy the client meant.
std::optional<std::string> Field(const HttpRequest& req, const char* name) {
  // A missing field gives nothing too, but one sent once without text comes back as an empty
  // string, which the callers judge for themselves.
  if (req.ParamCount(name) != 1) return std::nullopt;
  return req.Param(name);
}

// Matches only the start of the type, so a charset after it is accepted. A target with a query
// string is refused: no field may arrive in the address.
bool IsForm(const HttpRequest& req) {
  auto type = req.Header("Content-Type");
  return type.rfind("application/x-www-form-urlencoded", 0) == 0 && req.target.find('?') == std::string::npos;
}

bool HasTable(const HttpRequest& req, std::string_view table) {
  auto t = Field(req, "table");
  return t && *t == table;
}

// A parsed limit above kMaxBoardRows is cut down to it rather than refused; 0 is refused.
std::optional<int> Limit(const HttpRequest& req) {
  auto text = Field(req, "limit");
  if (!text) return std::nullopt;
  auto n = ParseCount(*text, 1'000'000);
  if (!n || *n < 1) return std::nullopt;
  return static_cast<int>(std::min<std::int64_t>(*n, kMaxBoardRows));
}

// Posts are cleaned before they are stored, but a row stored before names were repaired
// may still hold bytes that are not UTF-8: repaired on the way out too.
void AppendStored(std::string& out, const std::string& text) {
  if (bw::IsValidUtf8(text)) {
    out += text;
  } else {
    out += RepairUtf8(text);
  }
}

// Two rows read "Ann;Null;900", a newline, "Bo;Null;850", with no newline at the end. The
// separators make the text non-empty after the first row, even one with blank fields, so the
// newline test holds.
std::string BoardText(const std::vector<BoardRow>& rows) {
  if (rows.empty()) return "null";
  std::string out;
  for (const auto& row : rows) {
    if (!out.empty()) out += '\n';
    AppendStored(out, row.name);
    out += ';';
    AppendStored(out, row.avatar);
    out += ';';
    out += std::to_string(row.value);
  }
  return out;
}

// Every field must be present exactly once, but only the id and the counts can refuse a post by
// their content; a bad name, picture or country is replaced.
std::optional<ScorePost> ReadPost(const HttpRequest& req) {
  if (!HasTable(req, kScoreTable)) return std::nullopt;
  auto id = Field(req, "idUser");
  auto name = Field(req, "name");
  auto avatar = Field(req, "avatar");
  auto score = Field(req, "score");
  auto country = Field(req, "country");
  auto win = Field(req, "win");
  auto lose = Field(req, "lose");
  auto fail = Field(req, "fail");
  if (!id || !name || !avatar || !score || !country || !win || !lose || !fail) return std::nullopt;
  ScorePost post;
  post.id = CleanText(*id, kMaxIdBytes);
  // The id picks the player's row, so one that cleaning would alter is refused: the altered id
  // could be another player's.
  if (post.id.empty() || post.id != *id || post.id == "Null") return std::nullopt;
  post.name = CleanText(*name, kMaxNameBytes);
  if (post.name.empty()) post.name = "Null";
  post.avatar = CleanText(*avatar, kMaxAvatarBytes);
  bool webAddress = post.avatar.rfind("http://", 0) == 0 || post.avatar.rfind("https://", 0) == 0;
  if (!webAddress) post.avatar = "Null";
  post.country = CleanText(*country, kMaxCountryBytes);
  if (post.country.empty()) post.country = "Null";
  auto s = ParseCount(*score, kMaxScore);
  auto w = ParseCount(*win, kMaxRacesPerPost);
  auto l = ParseCount(*lose, kMaxRacesPerPost);
  auto f = ParseCount(*fail, kMaxRacesPerPost);
  if (!s || !w || !l || !f) return std::nullopt;
  post.score = *s;
  post.win = *w;
  post.lose = *l;
  post.fail = *f;
  return post;
}

// A board query from the form, or nothing when the form is not one.
std::optional<BoardQuery> ReadBoardQuery(const HttpRequest& req, BoardKind kind) {
  if (!IsForm(req) || !HasTable(req, kScoreTable)) return std::nullopt;
  auto limit = Limit(req);
  if (!limit) return std::nullopt;
  BoardQuery q;
  q.kind = kind;
  q.limit = *limit;
  if (kind == BoardKind::Country) {
    auto country = Field(req, "country");
    if (!country) return std::nullopt;
    q.country = CleanText(*country, kMaxCountryBytes);
    // Refused if cleaning changes it, where ReadPost would store the cleaned text. An empty
    // country asks for "Null", the name ReadPost stores for players without one.
    if (q.country != *country) return std::nullopt;
    if (q.country.empty()) q.country = "Null";
  }
  return q;
}

}  // namespace

LeaderboardService::LeaderboardService(ScoreStore& store, std::function<std::int64_t()> unixClock)
    : store_(store), clock_(std::move(unixClock)) {}

void LeaderboardService::Register(Router& router) {
  // Answered once the store has made the post durable, without holding a thread meanwhile.
  router.Deferred("POST", "/PostScoreKx.php", [this](const HttpRequest& req, Respond respond) {
    auto post = IsForm(req) ? ReadPost(req) : std::nullopt;
    if (!post) {
      HttpResponse res;
      Refuse(res);
      return respond(std::move(res));
    }
    // Copied out first, because the post itself is moved into the store and the callback still
    // needs both.
    std::string id = post->id;
    const std::int64_t score = post->score;
    // Counted before the hand-over: a callback that ran at once would otherwise take the count
    // below zero. Relaxed order is enough for a number that is only reported.
    waiting_->fetch_add(1, std::memory_order_relaxed);
    // Captures copies and never the service itself, so the callback does not depend on the
    // service's lifetime.
    store_.PostAsync(std::move(*post), [respond = std::move(respond), waiting = waiting_, posted = posted_,
                                        id = std::move(id), score](std::exception_ptr error) {
      waiting->fetch_sub(1, std::memory_order_relaxed);
      if (error) return respond(FailedAnswer("/PostScoreKx.php", error));
      // Runs before the answer goes out, so a client that sends its replay right after "Done"
      // finds its post already noted. A failed post is not noted.
      if (posted) posted(id, score);
      HttpResponse res;
      res.SetContent("Done", kTextType);
      respond(std::move(res));
    });
  });

  // From memory when the store has the board at hand, else on a worker.
  auto board = [this, &router](const char* path, BoardKind kind) {
    // The first handler returns false only when the board is not in memory, which leaves the
    // request to the second one; a bad form is answered at once. The second reads the form again,
    // as nothing is passed between them.
    router.Quick(
        "POST", path,
        [this, kind](const HttpRequest& req, HttpResponse& res) {
          auto q = ReadBoardQuery(req, kind);
          if (!q) {
            Refuse(res);
            return true;
          }
          auto rows = store_.QuickBoard(*q);
          if (!rows) return false;
          res.SetContent(BoardText(*rows), kTextType);
          return true;
        },
        [this, kind](const HttpRequest& req, HttpResponse& res) {
          auto q = ReadBoardQuery(req, kind);
          if (!q) return Refuse(res);
          res.SetContent(BoardText(store_.Board(*q)), kTextType);
        });
  };
  // The choice is made once, here, and stays for the life of the route.
  board("/GetScoreKx.php", verifiedWorld_ ? BoardKind::Verified : BoardKind::World);
  board("/GetScoreCountryKx.php", BoardKind::Country);
  board("/GetDataMultiplayerKx.php", BoardKind::Multiplayer);

  // The table name is kept as a view, so it must point to text that outlives the route.
  auto offer = [this, &router](const char* path, OfferKind kind, std::string_view table) {
    router.Slow("POST", path, [this, kind, table](const HttpRequest& req, HttpResponse& res) {
      if (!IsForm(req) || !HasTable(req, table)) return Refuse(res);
      // All games get the same record on one UTC day: Unix time 86399 is still day 0, 86400 is day
      // 1.
      res.SetContent(OfferForDay(store_.Offers(kind), DayNumber(clock_())), kTextType);
    });
  };
  offer("/GetMissions.php", OfferKind::Missions, kMissionsTable);
  offer("/GetChallenge.php", OfferKind::Challenge, kChallengeTable);

  // 200 while the store answers, 503 when it does not; both tell how many posts wait.
  // On a worker: asking the store may wait on its disk or its network.
  router.Slow("GET", "/healthz", [this](const HttpRequest&, HttpResponse& res) {
    // Asked once, so the status code and the text cannot disagree.
    const StoreHealth health = store_.Health();
    std::string body = health.reachable ? "status: ok\n" : "status: unavailable (" + health.problem + ")\n";
    body += "queued posts: " + std::to_string(PostsWaiting()) + "\n";
    res.status = health.reachable ? 200 : 503;
    res.SetContent(std::move(body), kTextType);
    res.SetHeader("Cache-Control", "no-store");
  });
}

}  // namespace bws
