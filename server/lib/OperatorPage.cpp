/*
 * Serves the operator's HTML pages: the boards, and a form behind a login that edits the missions
 * and challenges. A login passes the token check, then LoginThrottle, which keeps a queue time for
 * each address and says when the answer may leave; HeldAnswers sends the late ones from its own
 * thread. A right token opens a session, held in memory under a random cookie id with a second
 * random secret that the forms must send back. Saving and logging out act only when both match.
 * Sessions and throttle entries have a mutex each, as handlers run on several threads.
 */
#include "server/lib/OperatorPage.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/base/LevelLog.h"
#include "engine/base/Percent.h"
#include "server/lib/FieldRules.h"
#include "server/lib/Html.h"
#include "server/lib/Http.h"
#include "server/lib/Offers.h"
#include "server/lib/ScoreStore.h"

namespace bws {
namespace {

constexpr const char* kHtmlType = "text/html; charset=utf-8";
constexpr const char* kCookie = "bw_operator";
// Counted from the login and not extended by use. Sessions live in memory only, so a restart ends
// them too.
constexpr auto kSessionLife = std::chrono::hours(8);

// The loop runs over the first text, so callers pass what the request sent there and the secret
// second.
bool SameText(const std::string& a, const std::string& b) {
  // Time does not depend on where the texts differ.
  unsigned diff = a.size() == b.size() ? 0u : 1u;
  // The modulus keeps the index within b and its closing zero when a is longer. With a of 5
  // characters and b of 3, the index runs 0, 1, 2, 3, 0; the result is already false, since the
  // size difference has set diff.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i % (b.size() + 1)]);
  return diff == 0;
}

// The text is twice as long as the number asked for: 32 bytes give 64 hex digits. Each thread has
// its own device, so no lock is needed.
std::string RandomHex(std::size_t bytes) {
  static thread_local std::random_device device;
  std::vector<unsigned char> raw(bytes);
  for (auto& b : raw) b = static_cast<unsigned char>(device() & 0xffu);
  return bw::HexLower(raw.data(), raw.size());
}

// An absent cookie and an empty one both give an empty string, which SessionSecret takes as no
// session.
std::string CookieValue(const HttpRequest& req, const std::string& name) {
  std::string header = req.Header("Cookie");
  std::size_t pos = 0;
  while (pos < header.size()) {
    std::size_t end = header.find(';', pos);
    if (end == std::string::npos) end = header.size();
    std::string part = header.substr(pos, end - pos);
    std::size_t start = part.find_first_not_of(' ');
    if (start != std::string::npos) part = part.substr(start);
    // Compares from the start of the part and includes the equals sign, so a cookie whose name
    // merely contains or begins with this one does not match.
    if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
    pos = end + 1;
  }
  return {};
}

// The pages use no script and load nothing, so the policy forbids all but the inline style in Page
// and forms sent to this server. A script, image or outside stylesheet added later would be
// blocked until the policy names it. The no-store header matters for the offers page, which
// carries the session's form secret.
void SecureHeaders(HttpResponse& res) {
  res.SetHeader("Content-Security-Policy",
                 "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'");
  res.SetHeader("X-Content-Type-Options", "nosniff");
  res.SetHeader("Referrer-Policy", "no-referrer");
  res.SetHeader("Cache-Control", "no-store");
}

// Escapes the title but inserts the body as it stands, so callers must escape every stored or
// submitted text they put into it.
std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + EscapeHtml(title) +
         "</title><style>body{font-family:sans-serif;margin:1em}table{border-collapse:collapse}"
         "td,th{border:1px solid #999;padding:2px 6px}nav a{margin-right:1em}.error{color:#a00}</style>"
         "</head><body><nav><a href=\"/operator\">World</a><a href=\"/operator?board=verified\">Verified</a><a href=\"/operator?board=multiplayer\">Races</a>"
         "<a href=\"/operator/offers\">Missions and challenges</a></nav>\n" +
         body + "</body></html>\n";
}

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Browsers end textarea lines with a carriage return and a newline, so the return is dropped.
// Empty lines are skipped, which also absorbs the newline Join puts after the last record.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// The secret is not the cookie's id: another site can make the browser send the cookie, but cannot
// read the secret out of the form.
struct Session {
  std::string formSecret;
  std::chrono::steady_clock::time_point expires;
};

// Answers given later, at their time, from one thread of their own: a held login answer
// keeps neither an event thread nor a worker.
class HeldAnswers {
 public:
  using Clock = std::chrono::steady_clock;
  // Answers still held at this point are dropped unsent. The flag is set under the mutex so that
  // Run cannot miss it between its test and its wait, which would leave the join hanging.
  ~HeldAnswers() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void At(Clock::time_point when, Respond respond, HttpResponse res) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      held_.emplace(when, Held{std::move(respond), std::move(res)});
      // Started with the first held answer, and under the mutex, so two callers cannot both start
      // it.
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    // The new answer may be due before the one Run is sleeping for, so Run must look again.
    wake_.notify_all();
  }

 private:
  struct Held {
    Respond respond;
    HttpResponse res;
  };

  void Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (held_.empty()) {
        wake_.wait(lock);
        continue;
      }
      auto first = held_.begin();
      if (first->first > Clock::now()) {
        // Wakes early for a new answer or the stop, so the loop starts over and picks the earliest
        // entry again.
        wake_.wait_until(lock, first->first);
        continue;
      }
      Held due = std::move(first->second);
      held_.erase(first);
      // The answer is taken out of the map first and sent without the mutex, so a slow send does
      // not block At. Iterators from before this point must not be used after it.
      lock.unlock();
      due.respond(std::move(due.res));
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  // Ordered by time, so the first entry is the next one due; a multimap because two answers may
  // share the same moment.
  std::multimap<Clock::time_point, Held> held_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

LoginThrottle::LoginThrottle(Rules rules) : rules_(rules) {}

// An entry's free time is when the last answer queued for that address goes out. Each further try
// starts from there, so tries sent in parallel wait one after another instead of sharing one
// delay.
LoginThrottle::Outcome LoginThrottle::Try(const std::string& address, Clock::time_point now, bool rightToken) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(address);
  // For an address with an answer still held the difference is negative, so its entry stays. Once
  // forgotten, an address starts again with the shortest wait.
  if (it != entries_.end() && now - it->second.free > rules_.forgetAfter) {
    entries_.erase(it);
    it = entries_.end();
  }
  Outcome out;
  if (it == entries_.end()) {
    if (rightToken) {
      out.answerAt = now;  // nothing held: nothing to remember either
      return out;
    }
    if (entries_.size() >= rules_.maxAddresses) Prune(now);
    it = entries_.emplace(address, Entry{0, now}).first;
  }
  Entry& e = it->second;
  // Refused tries neither count nor move the free time, so they do not lengthen the queue, but a
  // right token is turned away here as well. With a first wait of 250 ms and a cap of 16 s, seven
  // failures at one moment queue 31.75 s and an eighth 47.75 s; the ninth exceeds 32 s and is
  // refused.
  if (e.free - now > 2 * rules_.maxWait) {
    out.refused = true;
    out.answerAt = now;
    out.failures = e.failures;
    return out;
  }
  const Clock::time_point turn = std::max(now, e.free);
  // A right token still waits behind the failures queued before it, so sending many guesses at
  // once does not bring its answer forward. It then clears the count but adds no wait.
  if (rightToken) {
    e.failures = 0;
    e.free = turn;
    out.answerAt = turn;
    return out;
  }
  // With a first wait of 250 ms and a cap of 16 s, the first failure waits 250 ms, the second 500
  // ms and the seventh 250 * 64 = 16000 ms, which is the cap.
  ++e.failures;
  Clock::duration wait = rules_.maxWait;
  // firstWait * 2^(failures - 1), without overflowing on a long run of failures.
  if (e.failures <= 40) {
    wait = std::min<Clock::duration>(rules_.maxWait, rules_.firstWait * (std::int64_t{1} << (e.failures - 1)));
  }
  e.free = turn + wait;
  out.answerAt = e.free;
  out.failures = e.failures;
  out.wait = wait;
  return out;
}

std::size_t LoginThrottle::Addresses() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

// Runs with mutex_ already held by Try, and takes no lock itself.
void LoginThrottle::Prune(Clock::time_point now) {
  std::erase_if(entries_, [&](const auto& e) { return now - e.second.free > rules_.forgetAfter; });
  if (entries_.size() < rules_.maxAddresses) return;
  // Still full: the quarter whose answers went out longest ago goes.
  std::vector<Clock::time_point> frees;
  frees.reserve(entries_.size());
  for (const auto& [address, e] : entries_) frees.push_back(e.free);
  auto cut = frees.begin() + static_cast<std::ptrdiff_t>(frees.size() / 4);
  // Puts the value that a full sort would have at the cut there, without sorting the rest. With 8
  // entries the cut is index 2, so three distinct times go, as the cut itself is included; entries
  // that share its time go with it.
  std::nth_element(frees.begin(), cut, frees.end());
  const Clock::time_point before = *cut;
  std::erase_if(entries_, [&](const auto& e) { return e.second.free <= before; });
}

struct OperatorPage::Impl {
  ScoreStore& store;
  std::string token;
  std::mutex mutex;
  std::map<std::string, Session> sessions;
  LoginThrottle throttle;
  // Being destroyed first, it joins its thread while the other members still exist.
  HeldAnswers held;  // last: its thread goes first

  Impl(ScoreStore& s, std::string t, LoginThrottle::Rules rules) : store(s), token(std::move(t)), throttle(rules) {}

  // Checks the token and makes the answer at once; the throttle says when it goes out.
  void LogIn(const HttpRequest& req, Respond respond) {
    HttpResponse res;
    // Without a configured token the comparison is skipped; an empty field would otherwise equal
    // it and log in.
    const bool right = !token.empty() && SameText(req.Param("token"), token);
    // A single reading serves the throttle, the session's expiry and the test for sending at once,
    // so the three agree.
    const auto now = std::chrono::steady_clock::now();
    const LoginThrottle::Outcome outcome = throttle.Try(req.peer, now, right);
    if (outcome.refused) {
      LoginForm(res, 429, "Too many failed tries from your address: wait a while.");
      return respond(std::move(res));
    }
    if (!right) {
      BW_LOG_WARN("operator login failed from %s (%d in a row); its answer is held %.2f s",
                  req.peer.empty() ? "an unknown address" : req.peer.c_str(), outcome.failures,
                  std::chrono::duration<double>(outcome.wait).count());
      LoginForm(res, 403, "That token is not the operator's.");
    } else {
      std::string id = RandomHex(32);
      {
        std::lock_guard lock(mutex);
        // SessionSecret removes an expired session only when its cookie comes back; this clears
        // those whose browser never returned.
        std::erase_if(sessions, [&](const auto& s) { return s.second.expires < now; });
        // The session exists before its answer leaves, so the time the answer is held counts
        // towards its life.
        sessions[id] = Session{RandomHex(32), now + kSessionLife};
      }
      res.SetHeader("Set-Cookie", std::string(kCookie) + "=" + id + "; Path=/operator; HttpOnly; SameSite=Strict");
      res.Redirect("/operator/offers", 303);
    }
    if (outcome.answerAt <= now) return respond(std::move(res));
    held.At(outcome.answerAt, std::move(respond), std::move(res));
  }

  // The session's form secret, or empty when the request carries no live session.
  std::string SessionSecret(const HttpRequest& req) {
    std::string id = CookieValue(req, kCookie);
    if (id.empty()) return {};
    std::lock_guard lock(mutex);
    auto it = sessions.find(id);
    if (it == sessions.end()) return {};
    if (it->second.expires < std::chrono::steady_clock::now()) {
      sessions.erase(it);
      return {};
    }
    return it->second.formSecret;
  }

  void Boards(const HttpRequest& req, HttpResponse& res) {
    std::string boardName = req.Param("board");
    BoardQuery q;
    // An unknown or missing board name shows the world board, and a page that does not parse shows
    // the first.
    q.kind = boardName == "multiplayer" ? BoardKind::Multiplayer
             : boardName == "country"   ? BoardKind::Country
             : boardName == "verified"  ? BoardKind::Verified
                                        : BoardKind::World;
    q.country = CleanText(req.Param("country"), kMaxCountryBytes);
    if (q.country.empty()) q.country = "Null";
    auto page = ParseCount(req.Param("page"), 1'000'000).value_or(0);
    q.limit = kRowsPerPage;
    q.offset = static_cast<int>(page) * kRowsPerPage;
    auto rows = store.Board(q);

    std::string title = q.kind == BoardKind::World         ? "World"
                        : q.kind == BoardKind::Multiplayer ? "Online races"
                        : q.kind == BoardKind::Verified    ? "World, verified scores"
                                                           : "Country " + q.country;
    const bool scored = q.kind != BoardKind::Multiplayer;
    std::string body = "<h1>" + EscapeHtml(title) + "</h1><p>" + std::to_string(store.PlayerCount()) +
                       " players. Countries:";
    for (const auto& c : store.Countries()) {
      // Encoded twice for two readers: first as part of an address, then as an HTML attribute.
      std::string link = "/operator?board=country&country=" + bw::UrlEncode(c);
      body += " <a href=\"" + EscapeHtml(link) + "\">" + EscapeHtml(c) + "</a>";
    }
    body += "</p><table id=\"board\"><tr><th>Rank</th><th>Name</th><th>Picture</th><th>" +
            std::string(q.kind == BoardKind::Multiplayer ? "Races won" : "Best score") + "</th>" +
            (scored ? "<th>Verified</th>" : "") + "</tr>";
    // Ranks run on across pages: page 2 starts at 2 * kRowsPerPage + 1.
    int rank = q.offset + 1;
    for (const auto& row : rows) {
      body += "<tr><td>" + std::to_string(rank++) + "</td><td class=\"name\">" + EscapeHtml(row.name) +
              "</td><td>" + EscapeHtml(row.avatar) + "</td><td>" + std::to_string(row.value) + "</td>";
      // The replay of this very score was played again and reached it.
      if (scored) body += row.verified ? "<td class=\"verified\">&#10003; verified</td>" : "<td class=\"unverified\"></td>";
      body += "</tr>";
    }
    body += "</table><p>";
    std::string base = "/operator?board=" + std::string(q.kind == BoardKind::World         ? "world"
                                                        : q.kind == BoardKind::Multiplayer ? "multiplayer"
                                                        : q.kind == BoardKind::Verified    ? "verified"
                                                                                           : "country") +
                       "&country=" + bw::UrlEncode(q.country) + "&page=";
    if (page > 0) body += "<a id=\"prev\" href=\"" + EscapeHtml(base + std::to_string(page - 1)) + "\">Previous</a> ";
    // A full page is taken as a sign of more, without a count; when the last page is exactly full,
    // the link leads to an empty table.
    if (static_cast<int>(rows.size()) == kRowsPerPage) {
      body += "<a id=\"next\" href=\"" + EscapeHtml(base + std::to_string(page + 1)) + "\">Next</a>";
    }
    body += "</p>";
    SecureHeaders(res);
    res.SetContent(Page(title, body), kHtmlType);
  }

  void LoginForm(HttpResponse& res, int status, const std::string& note) {
    std::string body = "<h1>Operator login</h1>";
    if (!note.empty()) body += "<p class=\"error\">" + EscapeHtml(note) + "</p>";
    body +=
        "<form method=\"post\" action=\"/operator/login\"><label>Token <input type=\"password\" "
        "name=\"token\" id=\"token\" autocomplete=\"off\"></label> <button id=\"login\">Log in</button></form>";
    SecureHeaders(res);
    res.status = status;
    res.SetContent(Page("Operator login", body), kHtmlType);
  }

  // Takes the lists as text, not records, so a refused save shows the operator's own typing again
  // with the errors above it. Both forms carry the secret, since saving and logging out each check
  // it.
  void OffersForm(HttpResponse& res, const std::string& secret, const std::string& missions,
                  const std::string& challenges, const std::vector<std::string>& errors, bool saved) {
    std::string body = "<h1>Missions and challenges</h1>";
    if (saved) body += "<p id=\"saved\">Saved.</p>";
    for (const auto& e : errors) body += "<p class=\"error\">" + EscapeHtml(e) + "</p>";
    body +=
        "<p>One record a line; the service hands out one a day, in turn.</p>"
        "<form method=\"post\" action=\"/operator/offers\"><input type=\"hidden\" name=\"form\" value=\"" +
        EscapeHtml(secret) +
        "\"><h2>Missions</h2><textarea id=\"missions\" name=\"missions\" rows=\"10\" cols=\"60\">" +
        EscapeHtml(missions) +
        "</textarea><h2>Challenges</h2><textarea id=\"challenges\" name=\"challenges\" rows=\"10\" cols=\"60\">" +
        EscapeHtml(challenges) +
        "</textarea><p><button id=\"save\">Save</button></p></form>"
        "<form method=\"post\" action=\"/operator/logout\"><input type=\"hidden\" name=\"form\" value=\"" +
        EscapeHtml(secret) + "\"><button id=\"logout\">Log out</button></form>";
    SecureHeaders(res);
    res.status = errors.empty() ? 200 : 400;
    res.SetContent(Page("Missions and challenges", body), kHtmlType);
  }

  // Every page may wait on the store: they run on the workers.
  void Register(Router& router) {
    // The handlers keep a bare pointer to this object, so the router must not call them after the
    // page has gone.
    router.Slow("GET", "/operator", [this](const HttpRequest& req, HttpResponse& res) { Boards(req, res); });

    router.Slow("GET", "/operator/offers", [this](const HttpRequest& req, HttpResponse& res) {
      std::string secret = SessionSecret(req);
      if (secret.empty()) return LoginForm(res, 200, {});
      OffersForm(res, secret, Join(store.Offers(OfferKind::Missions)), Join(store.Offers(OfferKind::Challenge)), {},
                 req.Param("saved") == "1");
    });

    // Waits on nothing but the throttle, whose answers go out from their own thread.
    router.Deferred("POST", "/operator/login",
                    [this](const HttpRequest& req, Respond respond) { LogIn(req, std::move(respond)); });

    router.Slow("POST", "/operator/offers", [this](const HttpRequest& req, HttpResponse& res) {
      std::string secret = SessionSecret(req);
      if (secret.empty()) return LoginForm(res, 403, "Log in first.");
      // The cookie alone is not enough: the form must carry the secret of the same session.
      if (!SameText(req.Param("form"), secret)) return LoginForm(res, 403, "Log in first.");
      std::string missionsText = req.Param("missions");
      std::string challengesText = req.Param("challenges");
      auto missions = Lines(missionsText);
      auto challenges = Lines(challengesText);
      std::vector<std::string> errors;
      // Both lists are checked in full before either is stored, so one bad record leaves both
      // unchanged and all errors are shown together. An empty box passes and clears its list,
      // after which OfferForDay gives the game "null".
      for (const auto& m : missions) {
        if (auto why = CheckOffer(OfferKind::Missions, m); !why.empty()) errors.push_back("Mission " + m + ": " + why);
      }
      for (const auto& c : challenges) {
        if (auto why = CheckOffer(OfferKind::Challenge, c); !why.empty()) {
          errors.push_back("Challenge " + c + ": " + why);
        }
      }
      if (!errors.empty()) return OffersForm(res, secret, missionsText, challengesText, errors, false);
      store.ReplaceOffers(OfferKind::Missions, missions);
      store.ReplaceOffers(OfferKind::Challenge, challenges);
      // The redirect makes the browser fetch the page anew, so reloading it does not send the save
      // again.
      res.Redirect("/operator/offers?saved=1", 303);
    });

    router.Slow("POST", "/operator/logout", [this](const HttpRequest& req, HttpResponse& res) {
      std::string id = CookieValue(req, kCookie);
      std::string secret = SessionSecret(req);
      if (!secret.empty() && SameText(req.Param("form"), secret)) {
        // Taken only after SessionSecret has returned, as that locks the same mutex.
        std::lock_guard lock(mutex);
        sessions.erase(id);
      }
      // Sent even when the secret did not match, though the session is then kept. The name and
      // path must equal those set at login, or the browser keeps the old cookie.
      res.SetHeader("Set-Cookie", std::string(kCookie) + "=; Path=/operator; HttpOnly; SameSite=Strict; Max-Age=0");
      res.Redirect("/operator/offers", 303);
    });
  }
};

OperatorPage::OperatorPage(ScoreStore& store, std::string token, LoginThrottle::Rules throttle)
    : impl_(std::make_unique<Impl>(store, std::move(token), throttle)) {}
OperatorPage::~OperatorPage() = default;
void OperatorPage::Register(Router& router) { impl_->Register(router); }

}  // namespace bws
