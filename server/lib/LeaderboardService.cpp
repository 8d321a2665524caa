#include "server/lib/LeaderboardService.h"

#include <httplib.h>

#include <optional>
#include <string>

#include "server/lib/FieldRules.h"
#include "server/lib/Offers.h"
#include "server/lib/ScoreStore.h"

namespace bws {
namespace {

constexpr const char* kTextType = "text/plain; charset=utf-8";

void Refuse(httplib::Response& res) {
  res.status = 400;
  res.set_content("Error", kTextType);
}

// A form field that appears exactly once; repeated fields are refused rather than
// guessing which copy the client meant.
std::optional<std::string> Field(const httplib::Request& req, const char* name) {
  if (req.get_param_value_count(name) != 1) return std::nullopt;
  return req.get_param_value(name);
}

bool IsForm(const httplib::Request& req) {
  auto type = req.get_header_value("Content-Type");
  return type.rfind("application/x-www-form-urlencoded", 0) == 0 && req.target.find('?') == std::string::npos;
}

bool HasTable(const httplib::Request& req, std::string_view table) {
  auto t = Field(req, "table");
  return t && *t == table;
}

std::optional<int> Limit(const httplib::Request& req) {
  auto text = Field(req, "limit");
  if (!text) return std::nullopt;
  auto n = ParseCount(*text, 1'000'000);
  if (!n || *n < 1) return std::nullopt;
  return static_cast<int>(std::min<std::int64_t>(*n, kMaxBoardRows));
}

std::string BoardText(const std::vector<BoardRow>& rows) {
  if (rows.empty()) return "null";
  std::string out;
  for (const auto& row : rows) {
    if (!out.empty()) out += '\n';
    out += row.name;
    out += ';';
    out += row.avatar;
    out += ';';
    out += std::to_string(row.value);
  }
  return out;
}

std::optional<ScorePost> ReadPost(const httplib::Request& req) {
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

}  // namespace

LeaderboardService::LeaderboardService(ScoreStore& store, std::function<std::int64_t()> unixClock)
    : store_(store), clock_(std::move(unixClock)) {}

void LeaderboardService::Register(httplib::Server& server) {
  server.Post("/PostScoreKx.php", [this](const httplib::Request& req, httplib::Response& res) {
    auto post = IsForm(req) ? ReadPost(req) : std::nullopt;
    if (!post) return Refuse(res);
    store_.Post(*post);
    res.set_content("Done", kTextType);
  });

  auto board = [this](BoardKind kind) {
    return [this, kind](const httplib::Request& req, httplib::Response& res) {
      if (!IsForm(req) || !HasTable(req, kScoreTable)) return Refuse(res);
      auto limit = Limit(req);
      if (!limit) return Refuse(res);
      BoardQuery q;
      q.kind = kind;
      q.limit = *limit;
      if (kind == BoardKind::Country) {
        auto country = Field(req, "country");
        if (!country) return Refuse(res);
        q.country = CleanText(*country, kMaxCountryBytes);
        if (q.country != *country) return Refuse(res);
        if (q.country.empty()) q.country = "Null";
      }
      res.set_content(BoardText(store_.Board(q)), kTextType);
    };
  };
  server.Post("/GetScoreKx.php", board(BoardKind::World));
  server.Post("/GetScoreCountryKx.php", board(BoardKind::Country));
  server.Post("/GetDataMultiplayerKx.php", board(BoardKind::Multiplayer));

  auto offer = [this](OfferKind kind, std::string_view table) {
    return [this, kind, table](const httplib::Request& req, httplib::Response& res) {
      if (!IsForm(req) || !HasTable(req, table)) return Refuse(res);
      res.set_content(OfferForDay(store_.Offers(kind), DayNumber(clock_())), kTextType);
    };
  };
  server.Post("/GetMissions.php", offer(OfferKind::Missions, kMissionsTable));
  server.Post("/GetChallenge.php", offer(OfferKind::Challenge, kChallengeTable));
}

}  // namespace bws
