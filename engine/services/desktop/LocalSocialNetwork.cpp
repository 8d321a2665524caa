/*
 * Answers logins, graph requests, shares and invites from people read out of the JSON file when
 * the object is built. The public methods hand over to Impl, which holds the graph, the login flag
 * and a queue of closures. Logins, shares and invites are decided during the call and only their
 * completions wait, while a Graph request waits whole and is answered inside Pump(). A successful
 * login, a logout or a posted score rewrites the file from memory. Without a loaded user nothing
 * is written.
 */
#include "engine/services/desktop/LocalSocialNetwork.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/base/Split.h"
#include "engine/device/Device.h"
#include "engine/image/ImageCodec.h"

namespace bw {
namespace {

// The test against this is a greater-than, so a file of exactly 1048576 bytes still loads.
constexpr std::size_t kMaxFileBytes = 1 << 20;
// Caps the friends list only; the user is not counted. Entries past the cap are dropped without an
// error.
constexpr std::size_t kMaxPeople = 1000;

// hasScore tells "never posted" from a score of 0. Without it, people with no score would show up
// in the score lists.
struct Person {
  std::string id;
  std::string name;
  long long score = 0;
  bool hasScore = false;
  std::string picture;  // file name beside the graph file
};

// Only a valid id is required. An optional field of the wrong type is passed over and does not
// reject the person: a score of "900" in quotes, or 900.5, leaves hasScore false.
std::optional<Person> ReadPerson(const nlohmann::json& j) {
  if (!j.is_object() || !j.contains("id") || !j["id"].is_string() || !IsValidSocialId(j["id"].get<std::string>())) {
    return std::nullopt;
  }
  Person p;
  p.id = j["id"].get<std::string>();
  if (j.contains("name") && j["name"].is_string()) p.name = j["name"].get<std::string>();
  if (j.contains("score") && j["score"].is_number_integer()) {
    p.score = j["score"].get<long long>();
    p.hasScore = true;
  }
  if (j.contains("picture") && j["picture"].is_string()) p.picture = j["picture"].get<std::string>();
  return p;
}

// Leaves out an absent score or picture, so that reading the entry back gives the same Person.
nlohmann::json WritePerson(const Person& p) {
  nlohmann::json j{{"id", p.id}, {"name", p.name}};
  if (p.hasScore) j["score"] = p.score;
  if (!p.picture.empty()) j["picture"] = p.picture;
  return j;
}

// Does not look at hasScore; callers filter on it first.
nlohmann::json ScoreEntry(const Person& p) {
  return {{"score", p.score}, {"user", {{"name", p.name}, {"id", p.id}}}};
}

}  // namespace

struct LocalSocialNetwork::Impl {
  std::filesystem::path file;
  std::optional<Person> user;
  std::vector<Person> friends;
  bool loggedIn = false;
  bool initialised = false;
  std::string loadError;
  std::deque<std::function<void()>> queue;
  int posts = 0;

  // Ends with either a user or a loadError. The error is not reported here: LogIn hands it out
  // later.
  void Load() {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      loadError = "no social graph at " + file.string();
      return;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    if (text.size() > kMaxFileBytes) {
      loadError = file.string() + " is larger than 1 MiB";
      return;
    }
    // The last argument turns exceptions off. Malformed text then gives a discarded value, which
    // is not an object, so the next test catches both cases.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) {
      loadError = file.string() + " is not a JSON object";
      return;
    }
    if (j.contains("user")) user = ReadPerson(j["user"]);
    if (!user) {
      loadError = file.string() + " has no \"user\" with a valid \"id\"";
      return;
    }
    if (j.contains("friends") && j["friends"].is_array()) {
      for (const auto& f : j["friends"]) {
        // Bad entries are skipped one by one. A friend carrying the user's own id is dropped too,
        // as the user would otherwise be listed twice among the scores.
        if (auto p = ReadPerson(f); p && p->id != user->id && friends.size() < kMaxPeople) friends.push_back(*p);
      }
    }
    // Reached only with a user in place, so a stored login never counts without one. A missing or
    // non-boolean value means logged out.
    loggedIn = j.contains("loggedIn") && j["loggedIn"].is_boolean() && j["loggedIn"].get<bool>();
  }

  void Save() {
    // No user means the load failed. Returning here keeps a file that could not be read from being
    // replaced by an empty graph.
    if (!user) return;
    nlohmann::json j{{"user", WritePerson(*user)}, {"friends", nlohmann::json::array()}, {"loggedIn", loggedIn}};
    for (const auto& f : friends) j["friends"].push_back(WritePerson(f));
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
      // The inner block closes the stream before the rename below; Windows refuses to rename a
      // file that is still open.
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << j.dump(2) << "\n";
      if (!out) {
        DebugLog("Social graph: cannot write " + temp.string());
        return;
      }
    }
    std::error_code ec;
    // The error_code overload reports failure without throwing. The state in memory stays changed
    // even when the file could not be replaced.
    std::filesystem::rename(temp, file, ec);
    if (ec) DebugLog("Social graph: cannot replace " + file.string() + ": " + ec.message());
  }

  // Returns a pointer into user or friends, valid only until those change, or null for an unknown
  // id. The user is tried first, so "me" never reaches a friend.
  const Person* Find(std::string_view id) const {
    if (user && (id == user->id || id == "me")) return &*user;
    for (const auto& f : friends) {
      if (f.id == id) return &f;
    }
    return nullptr;
  }

  std::vector<std::uint8_t> Picture(const Person& p) const {
    if (!p.picture.empty()) {
      // Only the last part of the path is kept: "../other/alex.png" becomes "alex.png", so
      // pictures are read from the graph file's folder alone.
      auto path = file.parent_path() / std::filesystem::path(p.picture).filename();
      std::ifstream in(path, std::ios::binary);
      std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // A missing, empty or oversized picture falls through to the coloured square, so the caller
      // still gets an image.
      if (!bytes.empty() && bytes.size() <= kMaxGraphPictureBytes) return bytes;
    }
    // A plain square in a colour of the id's own.
    std::uint32_t h = 2166136261u;
    // FNV-1a over the id, relying on unsigned wrap-around. The low three bytes become red, green
    // and blue, so an id keeps its colour between launches.
    for (unsigned char c : p.id) h = (h ^ c) * 16777619u;
    Texture t(128, 128, PixelFormat::RGB8);
    Color c{static_cast<float>(h & 255) / 255.0f, static_cast<float>((h >> 8) & 255) / 255.0f,
            static_cast<float>((h >> 16) & 255) / 255.0f, 1};
    for (int y = 0; y < 128; ++y) {
      for (int x = 0; x < 128; ++x) t.SetPixel(x, y, c);
    }
    return EncodePng(t);
  }

  // Routes a request by its path parts and method. Failures come back as text in the response's
  // first field; successes fill either the JSON text or the picture bytes.
  GraphResponse Answer(const GraphRequest& r) {
    if (!IsValidGraphPath(r.path)) return {"invalid path", {}, {}};
    if (!loggedIn || !user) return {"not logged in", {}, {}};
    // The leading slash is cut off first, so "/app/scores" gives "app" and "scores". substr(1)
    // would throw on an empty path, hence the path check comes before it.
    const auto parts = Split(std::string_view(r.path).substr(1), '/');
    // Gives the first value under that name, or an empty string when there is none.
    auto param = [&](const std::string& name) -> std::string {
      for (const auto& [k, v] : r.params) {
        if (k == name) return v;
      }
      return {};
    };
    if (parts.size() == 1 && parts[0] == "me" && r.method == GraphMethod::Get) {
      nlohmann::json j{{"id", user->id}};
      // "Anna Maria Lopez" gives "Anna". With no space, find returns npos and the whole name is
      // used.
      j["first_name"] = user->name.substr(0, user->name.find(' '));
      return {{}, j.dump(), {}};
    }
    if (parts.size() == 2 && parts[1] == "picture" && r.method == GraphMethod::Get) {
      const Person* p = Find(parts[0]);
      if (!p) return {"unknown user", {}, {}};
      return {{}, {}, Picture(*p)};
    }
    // "app" is excluded so that its scores reach the branch for the whole table further down.
    if (parts.size() == 2 && parts[1] == "scores" && parts[0] != "app") {
      if (parts[0] != "me" && parts[0] != user->id) return {"only your own scores", {}, {}};
      if (r.method == GraphMethod::Post) {
        std::string value = param("score");
        long long score = 0;
        try {
          std::size_t used = 0;
          // stoll stops at the first character it cannot use: "12abc" gives 12 with used at 2, not
          // 5, and is refused. Empty or overflowing text throws and ends in the catch.
          score = std::stoll(value, &used);
          if (used != value.size()) return {"score is not a whole number", {}, {}};
        } catch (...) {
          return {"score is not a whole number", {}, {}};
        }
        // Overwrites the old score even when the new one is lower.
        user->score = score;
        user->hasScore = true;
        Save();
        return {{}, "true", {}};
      }
      nlohmann::json j{{"data", nlohmann::json::array()}};
      if (user->hasScore) j["data"].push_back(ScoreEntry(*user));
      return {{}, j.dump(), {}};
    }
    if (parts.size() == 2 && parts[0] == "app" && parts[1] == "scores" && r.method == GraphMethod::Get) {
      std::vector<const Person*> people;
      if (user->hasScore) people.push_back(&*user);
      for (const auto& f : friends) {
        if (f.hasScore) people.push_back(&f);
      }
      // The stable sort keeps ties in insertion order: the user first, then friends in file order.
      std::stable_sort(people.begin(), people.end(), [](auto* a, auto* b) { return a->score > b->score; });
      if (people.size() > 30) people.resize(30);
      nlohmann::json j{{"data", nlohmann::json::array()}};
      for (auto* p : people) j["data"].push_back(ScoreEntry(*p));
      return {{}, j.dump(), {}};
    }
    return {"unknown path " + r.path, {}, {}};
  }

  // Appends work for a later Pump(); completions go through here so that none runs inside the
  // caller's own call.
  void Post(std::function<void()> work) { queue.push_back(std::move(work)); }

  // The login takes effect at once, so IsLoggedIn() is already true before the completion runs.
  // The result is copied into the closure because it is a local.
  void LogIn(LoginCompletion done) {
    SocialLoginResult result;
    if (!user) {
      result.status = SocialLoginResult::Status::Error;
      result.error = loadError;
    } else {
      loggedIn = true;
      Save();
      result.status = SocialLoginResult::Status::Success;
      result.accessToken = Token();
    }
    Post([done = std::move(done), result] {
      if (done) done(result);
    });
  }

  // Dereferences user, so callers must know there is one.
  SocialAccessToken Token() const {
    return SocialAccessToken{"local-" + user->id, user->id, {"public_profile", "user_friends", "email"}};
  }
};

LocalSocialNetwork::LocalSocialNetwork(std::filesystem::path file) : impl_(std::make_unique<Impl>()) {
  impl_->file = std::move(file);
  impl_->Load();
}
// Defaulted here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
LocalSocialNetwork::~LocalSocialNetwork() = default;

std::filesystem::path LocalSocialNetwork::DefaultFile() { return UserDataFolder() / "social.json"; }

void LocalSocialNetwork::Pump() {
  if (impl_->queue.empty()) return;  // an idle pump makes no list (no allocation a frame)
  // Swapping the queue out first lets a completion post more work without disturbing this loop;
  // that work waits for the next Pump().
  std::deque<std::function<void()>> batch;
  batch.swap(impl_->queue);
  for (auto& work : batch) work();
}

// The flag turns true in Pump(), just before the completion, so code in the completion already
// sees an initialised network.
void LocalSocialNetwork::Init(InitCompletion done) {
  impl_->Post([this, done = std::move(done)] {
    impl_->initialised = true;
    if (done) done();
  });
}
bool LocalSocialNetwork::IsInitialised() const { return impl_->initialised; }

// The requested permissions are ignored; both login calls give the same token with the same fixed
// list.
void LocalSocialNetwork::LogInWithReadPermissions(std::vector<std::string>, LoginCompletion done) {
  impl_->LogIn(std::move(done));
}
void LocalSocialNetwork::LogInWithPublishPermissions(std::vector<std::string>, LoginCompletion done) {
  impl_->LogIn(std::move(done));
}
void LocalSocialNetwork::LogOut() {
  impl_->loggedIn = false;
  impl_->Save();
}
bool LocalSocialNetwork::IsLoggedIn() const { return impl_->loggedIn && impl_->user; }
std::optional<SocialAccessToken> LocalSocialNetwork::AccessToken() const {
  if (!IsLoggedIn()) return std::nullopt;
  return impl_->Token();
}

// Login state is read when the request is answered. A LogOut() between this call and Pump()
// therefore makes it fail with "not logged in".
void LocalSocialNetwork::Graph(GraphRequest request, GraphCompletion done) {
  impl_->Post([this, request = std::move(request), done = std::move(done)] {
    GraphResponse response = impl_->Answer(request);
    if (done) done(response);
  });
}

// Nothing is stored but a counter, so post ids run "local-post-1", "local-post-2" and start again
// with each new object. Login is judged now, not in Pump().
void LocalSocialNetwork::ShareLink(ShareLinkContent, ShareCompletion done) {
  ShareResult result;
  result.status = IsLoggedIn() ? ShareResult::Status::Posted : ShareResult::Status::Error;
  if (IsLoggedIn()) {
    result.postId = "local-post-" + std::to_string(++impl_->posts);
  } else {
    result.error = "not logged in";
  }
  impl_->Post([done = std::move(done), result] {
    if (done) done(result);
  });
}

void LocalSocialNetwork::Invite(InviteRequest request, InviteCompletion done) {
  InviteResult result;
  if (!IsLoggedIn()) {
    result.status = InviteResult::Status::Error;
    result.error = "not logged in";
  } else {
    // No dialog on the desktop: every friend is invited, up to the limit.
    result.status = InviteResult::Status::Sent;
    for (const auto& f : impl_->friends) {
      // Zero or a negative limit means no limit. With a limit of 2 and five friends, the first two
      // in file order are invited.
      if (request.maxRecipients > 0 && static_cast<int>(result.invitedIds.size()) >= request.maxRecipients) break;
      result.invitedIds.push_back(f.id);
    }
    // A user without friends gets Cancelled, so Sent comes with at least one id.
    if (result.invitedIds.empty()) result.status = InviteResult::Status::Cancelled;
  }
  impl_->Post([done = std::move(done), result] {
    if (done) done(result);
  });
}

}  // namespace bw
