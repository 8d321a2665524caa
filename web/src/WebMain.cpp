// The game in the browser. The page mounts the save folder on IndexedDB and fills it before
// main runs; main makes the services and hands the browser one frame at a time
// (requestAnimationFrame). The saved state goes back to IndexedDB after each write of the
// preference store and when the page is hidden, so a closed tab loses nothing committed.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "FetchWebClient.h"
#include "WebSocketRoomClient.h"
#include "app/brindlewick/Bot.h"
#include "app/brindlewick/InputFeed.h"
#include "app/brindlewick/GameSession.h"
#include "engine/base/Paths.h"
#include "engine/base/Random.h"
#include "engine/content/ContentErrors.h"
#include "engine/device/Application.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/GameWindow.h"
#include "engine/render/Letterbox.h"
#include "engine/render/OpenAlDevice.h"
#include "engine/services/Services.h"
#include "engine/services/desktop/LocalSocialNetwork.h"
#include "engine/services/fakes/ServiceFakes.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/time/Time.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/localisation/AllLanguages.h"
#include "game/pages/PageMainGame.h"
#include "game/runner/HeroController.h"

namespace {

const std::filesystem::path kSave = "/save";

// Pages open in a new tab of the browser.
class WebApplication final : public bw::Application {
 public:
  bool OpenURL(std::string_view url) override {
    if (!bw::IsOpenableUrl(url)) return false;
    const std::string u(url);
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, u.c_str());
    return true;
  }
  void Quit() override { quit_ = true; }
  bool QuitRequested() const override { return quit_; }

 private:
  bool quit_ = false;
};

// The relay's WebSocket listener the page names (BRINDLEWICK_ROOMS, "ws://HOST:PORT").
bw::WebSocketRoomClient RoomClientForPage() {
  const char* env = std::getenv("BRINDLEWICK_ROOMS");
  std::string url = env ? env : "ws://127.0.0.1:5056";
  const bool secure = url.rfind("wss://", 0) == 0;
  if (const std::size_t at = url.find("://"); at != std::string::npos) url = url.substr(at + 3);
  url = url.substr(0, url.find('/'));
  const std::size_t colon = url.rfind(':');
  const int port = colon == std::string::npos ? (secure ? 443 : 80) : std::atoi(url.c_str() + colon + 1);
  return bw::WebSocketRoomClient(url.substr(0, colon), port, secure);
}

struct WebGame {
  bw::DesktopDevice device{kSave};
  WebApplication app;
  std::unique_ptr<bw::PrefStore> prefs;
  bw::Input input;
  bw::FetchWebClient web;
  bw::FakeAdverts adverts;
  bw::LocalSocialNetwork social{kSave / "social.json"};
  bw::WebSocketRoomClient room = RoomClientForPage();
  bw::FakeVideoRecorder recorder;
  bw::FakeLocalNotifications notifications;
  bw::FakeLocationService location;
  bw::EngineServices set;
  std::unique_ptr<bw::OpenAlDevice> speakers;
  std::unique_ptr<GameSession> session;
  std::unique_ptr<bw::GameWindow> window;
  bw::RealFrameClock clock;
  long long savedStamp = -1;
  long long frames = 0;  // drawn so far
  // ?bot: the built-in player plays, a fixed 1/60 s a frame (for the frame-time benchmark).
  std::unique_ptr<InputFeed> feed;
  std::unique_ptr<Bot> bot;
  std::vector<float> workMs;  // each frame's time in the game's code, until the page takes them
  bool hidden = false;
};

WebGame* game = nullptr;

// Changed since the last sync: the store's files are newer (or other) than what went out.
long long SaveStamp() {
  long long stamp = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(kSave, ec)) {
    struct stat st {};
    if (stat(e.path().c_str(), &st) == 0) stamp += static_cast<long long>(st.st_mtime) * 1000003 + st.st_size;
  }
  return stamp;
}

void SyncSave() {
  const long long stamp = SaveStamp();
  if (stamp == game->savedStamp) return;
  game->savedStamp = stamp;
  EM_ASM({ if (Module.bwSyncSave) Module.bwSyncSave(); });
}

void Frame() {
  if (game->hidden) return;
  const double t0 = emscripten_get_now();
  if (game->bot) game->bot->Think(game->frames, true);
  const float dt = game->bot ? GameSession::kFrame : game->clock.NextDelta();
  if (!game->window->Frame(dt)) emscripten_cancel_main_loop();
  ++game->frames;
  if (game->workMs.size() < 100000) game->workMs.push_back(static_cast<float>(emscripten_get_now() - t0));
  SyncSave();
}

EM_BOOL VisibilityChanged(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  const bool hidden = e->hidden != 0;
  if (hidden && !game->hidden) {
    // Hidden: a run pauses, as it does when the window loses focus, and the save goes out.
    if (PageMainGame* page = PageMainGame::Current()) page->ButtonPauseGameClick();
    game->savedStamp = -1;
    SyncSave();
  }
  if (!hidden && game->hidden) game->clock = bw::RealFrameClock();
  game->hidden = hidden;
  return EM_FALSE;
}

}  // namespace

// The page's test hook: what the game shows, as JSON (scores rounded, as shown and posted).
extern "C" EMSCRIPTEN_KEEPALIVE const char* bw_web_hook() {
  static std::string out;
  const HeroController* hero = RunLinks::Hero();
  out = "{\"ready\": " + std::string(game && game->session ? "true" : "false") +
        ", \"status\": " + std::to_string(static_cast<int>(Modules::statusGame)) +
        ", \"frame\": " + std::to_string(game ? game->frames : 0) +
        ", \"timeScale\": " + std::to_string(RunLinks::TimeScale()) +
        ", \"roomState\": " + std::to_string(game ? static_cast<int>(game->room.State()) : 0) +
        ", \"roomPlayers\": " + std::to_string(game ? game->room.Players().size() : 0) +
        ", \"runEnded\": " + (Modules::gameOverHandled ? "true" : "false") +
        ", \"starts\": " + std::to_string(Modules::totalUseGame) +
        ", \"guide\": " + (Modules::gameGuide == "YES" ? "true" : "false") +
        ", \"guideStep\": " + std::to_string(Modules::stepGuide) +
        ", \"lane\": " + (hero ? std::to_string(hero->numberLaneNew) : "null") +
        ", \"coins\": " + std::to_string(Modules::totalCoin) +
        ", \"runCoins\": " + std::to_string(Modules::coinPlayer) +
        ", \"runScore\": " + std::to_string(std::llround(Modules::scorePlayer)) +
        ", \"bestScore\": " + std::to_string(std::llround(Modules::totalScore)) + "}";
  return out.c_str();
}

// A JSON string literal.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", c);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// An interface object by its path of names below the canvas ("ContainMainGame/UIMenu/ButtonPlay";
// "#N" names the N-th child),
// for tests that tap shipped buttons by name: whether it is on view and pressable, its
// rectangle in the canvas's pixels from the top-left, and the texts shown on it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* bw_web_find(const char* path) {
  static std::string out;
  bw::GameObject* o = game && game->session ? game->session->world().Find("UI") : nullptr;
  std::string name;
  for (const char* p = path;; ++p) {
    if (*p == '/' || *p == 0) {
      if (o && name.size() > 1 && name[0] == '#') {
        // "#N": the N-th child, for copies made at run time from a template.
        const std::size_t i = std::strtoul(name.c_str() + 1, nullptr, 10);
        o = i < o->children().size() ? o->children()[i].get() : nullptr;
      } else if (o) {
        o = o->FindChild(name);
      }
      name.clear();
      if (*p == 0) break;
    } else {
      name += *p;
    }
  }
  auto* rt = o ? o->GetComponent<bw::RectTransform>() : nullptr;
  if (!rt) {
    out = "null";
    return out.c_str();
  }
  int w = 0, h = 0;
  emscripten_get_canvas_element_size("#canvas", &w, &h);
  const bw::PixelRect area = bw::GameArea(w, h, bw::ScreenFit::Portrait);
  const bw::UiRect r = rt->ScreenRect();
  auto* button = o->GetComponent<bw::Button>();
  std::vector<bw::Text*> texts;
  o->GetComponentsInChildren(texts);
  out = "{\"shown\": " + std::string(o->activeInHierarchy() ? "true" : "false") +
        ", \"pressable\": " + (o->activeInHierarchy() && button && button->IsInteractable() ? "true" : "false") +
        ", \"x\": " + std::to_string(area.x + r.x) + ", \"y\": " + std::to_string(h - (area.y + r.y + r.height)) +
        ", \"w\": " + std::to_string(r.width) + ", \"h\": " + std::to_string(r.height) + ", \"texts\": [";
  bool first = true;
  for (const bw::Text* t : texts) {
    if (!t->isActiveAndEnabled()) continue;
    out += (first ? "" : ", ") + Quoted(t->visibleText());
    first = false;
  }
  out += "]}";
  return out.c_str();
}

// The frames' times in the game's code (update and draw calls) since the last call, as a
// JSON list of milliseconds.
extern "C" EMSCRIPTEN_KEEPALIVE const char* bw_web_take_frame_times() {
  static std::string out;
  out = "[";
  if (game) {
    for (std::size_t i = 0; i < game->workMs.size(); ++i) out += (i ? "," : "") + std::to_string(game->workMs[i]);
    game->workMs.clear();
  }
  out += "]";
  return out.c_str();
}

int main() {
  try {
    bw::SetContentFolder("/data");
    const char* bot = std::getenv("BRINDLEWICK_BOT");
    bw::Random::Global().Seed(bot ? 1 : std::random_device{}());
    game = new WebGame;
    game->prefs = bw::OpenSqlitePrefStore(kSave / "prefs.sqlite");
    game->set = {game->prefs.get(), &game->device, &game->app, &game->input, &game->web, &bw::Random::Global(),
                 &game->adverts, &game->social, &game->room, &game->recorder, &game->notifications,
                 &game->location};
    bw::ProgramServices() = game->set;
    AllLanguages::EnsureLoaded();
    Modules::ApplySettings();

    game->speakers = bw::OpenAlDevice::Open();
    SessionOptions options;
    options.speakers = game->speakers.get();
    options.drawn = true;
    game->session = std::make_unique<GameSession>(game->set, options);
    bw::WindowOptions wo;
    int w = 390, h = 844;
    emscripten_get_canvas_element_size("#canvas", &w, &h);
    wo.width = w;
    wo.height = h;
    wo.openGlEs = true;
    wo.vsync = true;
    wo.fillPortrait = true;
    game->window = std::make_unique<bw::GameWindow>(game->session->world(), game->session->input(), wo);
    game->window->SetUi(&game->session->ui());
    bw::ContentErrors errors;
    if (!game->session->Start("Loading", &errors)) {
      std::cerr << "brindlewick: the scene \"Loading\" does not load\n";
      errors.Print(std::cerr);
      return 1;
    }
    if (bot) {
      game->feed = std::make_unique<InputFeed>(game->session->input(), false);
      game->bot = std::make_unique<Bot>(*game->feed);
    }
    game->savedStamp = SaveStamp();
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, VisibilityChanged);
    emscripten_set_main_loop(Frame, 0, 0);
  } catch (const std::exception& e) {
    std::cerr << "brindlewick: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
