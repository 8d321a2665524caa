#include "server/lib/LeaderboardServer.h"

// Boost 1.74's asio uses std::exchange without including <utility> itself.
#include <utility>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/base/LevelLog.h"
#include "server/lib/Http.h"
#include "server/lib/LeaderboardService.h"
#include "server/lib/OperatorPage.h"
#include "server/lib/ReplayRoutes.h"
#include "server/lib/Spin.h"
#include "server/lib/ThreadName.h"

namespace bws {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

constexpr std::size_t kMaxBody = 64 * 1024;
constexpr std::size_t kMaxHeader = 16 * 1024;
// How long a keep-alive connection may sit idle, and a request or an answer take to cross.
constexpr auto kIdle = std::chrono::seconds(5);

HttpResponse Plain(int status, const char* text) {
  HttpResponse res;
  res.status = status;
  res.SetContent(text, "text/plain; charset=utf-8");
  return res;
}

// Closed when the server stops, so an answer that finishes afterwards (a post stored late,
// a worker's page) is dropped instead of reaching a loop being torn down.
struct Gate {
  std::mutex mutex;
  bool open = true;
};

class Session;
struct Loop;

// One event thread's lines of the access log, handed to the kernel in writes of whole lines
// of at most PIPE_BUF bytes, so the lines of several threads never mix in a pipe either; held
// while the thread has more requests at hand, written before it sleeps.
class AccessLog {
 public:
  explicit AccessLog(int fd) : fd_(fd) {}
  ~AccessLog() { Flush(); }
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  void Add(std::chrono::system_clock::time_point when, std::string_view method, std::string_view route, int status,
           std::chrono::steady_clock::duration took) {
    const auto sinceEpoch = when.time_since_epoch();
    const std::time_t second = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count();
    if (second != second_) {
      second_ = second;
      std::tm utc{};
      gmtime_r(&second, &utc);
      std::strftime(stamp_, sizeof stamp_, "%Y-%m-%dT%H:%M:%S", &utc);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
    const double tookMs = std::chrono::duration<double, std::milli>(took).count();
    char line[160];
    int n = std::snprintf(line, sizeof line, "%s.%03dZ %.*s %.*s %d %.3fms\n", stamp_, static_cast<int>(ms),
                          static_cast<int>(std::min<std::size_t>(method.size(), 16)), method.data(),
                          static_cast<int>(std::min<std::size_t>(route.size(), 64)), route.data(), status, tookMs);
    if (n <= 0) return;
    n = std::min<int>(n, sizeof line - 1);
    if (buffer_.size() + static_cast<std::size_t>(n) > PIPE_BUF) Flush();
    buffer_.append(line, static_cast<std::size_t>(n));
  }

  void Flush() {
    if (buffer_.empty()) return;
    // A full pipe or a closed one loses these lines rather than holding up the answers.
    const ssize_t ignored = ::write(fd_, buffer_.data(), buffer_.size());
    (void)ignored;
    buffer_.clear();
  }

 private:
  int fd_;
  std::string buffer_;
  std::time_t second_ = -1;
  char stamp_[32] = {};
};

// Answers held by this thread's AnswerBatch, by event loop.
struct HeldAnswer {
  std::weak_ptr<Session> session;
  HttpResponse response;
};
thread_local AnswerBatch::Held* tHeld = nullptr;

// What handlers left for the end of this event thread's round (AtRoundEnd); null on other
// threads.
using RoundEndWork = std::vector<std::pair<void*, void (*)(void*)>>;
thread_local RoundEndWork* tRoundEnd = nullptr;

void RunRoundEnd(RoundEndWork& work) {
  // Work may leave more work; each piece runs once.
  for (std::size_t i = 0; i < work.size(); ++i) work[i].second(work[i].first);
  work.clear();
}

// A socket watched for a handler (WatchReadable); the descriptor goes with its loop.
struct WatchState {
  std::optional<asio::posix::stream_descriptor> socket;
  std::function<bool()> readable;
  bool alive = true;
  void Drop() {
    alive = false;
    if (!socket) return;
    beast::error_code ignored;
    socket->cancel(ignored);
    socket->release();
    socket.reset();
  }
};

// One event thread's loop and the connections it serves (touched on that thread only, or
// once every loop has stopped).
struct Loop {
  std::unordered_set<Session*> sessions;  // outlives `io`, whose end frees the last sessions
  // Answers from other threads, taken by the loop between its events: while it is awake no
  // one has to wake it (a system call each time), and `asleep` tells a deliverer when to.
  std::mutex inboxMutex;
  std::vector<HeldAnswer> inbox;  // guarded by inboxMutex
  std::atomic<bool> pending{false};
  std::atomic<bool> asleep{false};
  std::optional<AccessLog> accessLog;  // this thread's lines, when there is a log
  std::vector<std::weak_ptr<WatchState>> watches;
  asio::io_context io{1};
};

thread_local Loop* tLoop = nullptr;  // the loop this thread runs

void Arm(const std::shared_ptr<WatchState>& state) {
  state->socket->async_wait(asio::posix::stream_descriptor::wait_read, [state](beast::error_code ec) {
    if (ec || !state->alive) return;
    // Waits again before it reads: the reactor tells of a socket only when it becomes
    // readable, so what comes in while `readable` reads would otherwise go unnoticed.
    Arm(state);
    if (!state->readable()) state->Drop();
  });
}

class LoopSocketWatch final : public SocketWatch {
 public:
  explicit LoopSocketWatch(std::shared_ptr<WatchState> state) : state_(std::move(state)) {}
  ~LoopSocketWatch() override { state_->Drop(); }

 private:
  std::shared_ptr<WatchState> state_;
};

void Hold(Loop& loop, const std::shared_ptr<Gate>& gate, HeldAnswer answer);
void Deliver(Loop& loop, std::vector<HeldAnswer> answers);

struct Context {
  const Router& router;
  asio::thread_pool& workers;
  std::shared_ptr<Gate> gate;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Loop& loop, const Context& context)
      : loop_(loop), context_(context), stream_(std::move(socket)) {
    loop_.sessions.insert(this);
    beast::error_code ec;
    auto remote = stream_.socket().remote_endpoint(ec);
    if (!ec) peer_ = remote.address().to_string(ec);
  }
  ~Session() { loop_.sessions.erase(this); }

  void Start() { Read(); }

  // With every loop stopped: drops the connection and what held it open.
  void Abandon() {
    beast::error_code ignored;
    stream_.socket().close(ignored);
    waiting_.reset();
  }

  // On the loop's thread.
  void Answer(HttpResponse r) {
    if (loop_.accessLog) {
      loop_.accessLog->Add(readWall_, method_, route_ ? std::string_view(route_->path) : std::string_view("-"), r.status,
                           std::chrono::steady_clock::now() - read_);
    }
    auto self = std::move(waiting_);
    response_ = {};
    response_.version(version_);
    response_.result(static_cast<http::status>(r.status));
    response_.set(http::field::content_type, r.contentType);
    for (auto& [name, value] : r.headers) response_.insert(name, value);
    // The browser game reads answers from a page served elsewhere; its requests are simple
    // ones (GET, form posts) without credentials, so the one header is all CORS asks.
    if (fromPage_) response_.set(http::field::access_control_allow_origin, "*");
    response_.body() = std::move(r.body);
    response_.keep_alive(keepAlive_);
    response_.prepare_payload();
    stream_.expires_after(kIdle);
    http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->Close();
      if (!self->response_.keep_alive()) return self->Close();
      self->Read();
    });
  }

 private:
  void Read() {
    parser_.emplace();
    parser_->body_limit(kMaxBody);
    parser_->header_limit(kMaxHeader);
    stream_.expires_after(kIdle);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    read_ = std::chrono::steady_clock::now();
    readWall_ = std::chrono::system_clock::now();
    route_ = nullptr;
    method_ = "-";
    if (ec) {
      keepAlive_ = false;
      if (ec == http::error::body_limit) return Answer(Plain(413, "Payload Too Large"));
      if (ec == http::error::header_limit) return Answer(Plain(431, "Request Header Fields Too Large"));
      // A request that does not parse; end of stream, time-outs and resets just close.
      if (ec.category() == beast::error_code(http::error::end_of_stream).category() && ec != http::error::end_of_stream &&
          ec != http::error::partial_message) {
        return Answer(Plain(400, "Bad Request"));
      }
      return Close();
    }
    auto& message = parser_->get();
    version_ = message.version();
    keepAlive_ = message.keep_alive();
    fromPage_ = message.find(http::field::origin) != message.end();
    HttpRequest req;
    req.peer = peer_;
    req.method = std::string(message.method_string());
    req.target = std::string(message.target());
    req.headers.reserve(8);
    for (const auto& field : message) req.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    req.body = std::move(message.body());
    ParseRequestParams(req);
    Dispatch(std::move(req));
  }

  void Dispatch(HttpRequest req) {
    const Route* route = context_.router.Find(req.method, req.path);
    method_ = req.method;
    route_ = route;
    if (!route) return Answer(Plain(404, "Not Found"));
    // Held until the answer is written: only this session's loop lets go of it.
    waiting_ = shared_from_this();
    Respond respond = MakeRespond();
    try {
      if (route->deferred) return route->deferred(req, respond);
      if (route->quick) {
        HttpResponse res;
        if (route->quick(req, res)) return respond(std::move(res));
        if (!route->slow) return respond(Plain(503, "Error"));
      }
    } catch (...) {
      return respond(FailedAnswer(req.path, std::current_exception()));
    }
    asio::post(context_.workers, [route, req = std::move(req), respond = std::move(respond)]() mutable {
      HttpResponse res;
      try {
        route->slow(req, res);
      } catch (...) {
        res = FailedAnswer(req.path, std::current_exception());
      }
      respond(std::move(res));
    });
  }

  // The first call answers; later ones (a handler that also threw) are ignored.
  Respond MakeRespond() {
    struct Once {
      std::weak_ptr<Session> session;
      Loop* loop;
      std::shared_ptr<Gate> gate;
      std::atomic<bool> used{false};
    };
    auto once = std::make_shared<Once>();
    once->session = weak_from_this();
    once->loop = &loop_;
    once->gate = context_.gate;
    return [once](HttpResponse res) {
      if (once->used.exchange(true)) return;
      if (tHeld) return Hold(*once->loop, once->gate, HeldAnswer{once->session, std::move(res)});
      std::vector<HeldAnswer> one;
      one.push_back(HeldAnswer{once->session, std::move(res)});
      std::lock_guard lock(once->gate->mutex);
      if (once->gate->open) Deliver(*once->loop, std::move(one));
    };
  }

  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.socket().close(ignored);
  }

  Loop& loop_;
  const Context& context_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> response_;
  unsigned version_ = 11;
  bool keepAlive_ = true;
  bool fromPage_ = false;  // the request came from a web page (it named its Origin)
  std::shared_ptr<Session> waiting_;
  std::string peer_;
  // For the access log: the request at hand.
  std::chrono::steady_clock::time_point read_;
  std::chrono::system_clock::time_point readWall_;
  const Route* route_ = nullptr;
  std::string method_ = "-";
};

// Serves a loop until it is stopped. A loop with nothing to do looks again for a short while
// before it sleeps in the kernel, while the machine has cores to spare (Spin.h): most answers
// from the store then find it awake.
void DrainInbox(Loop& loop) {
  if (!loop.pending.exchange(false)) return;
  std::vector<HeldAnswer> answers;
  {
    std::lock_guard lock(loop.inboxMutex);
    answers.swap(loop.inbox);
  }
  for (auto& a : answers) {
    if (auto s = a.session.lock()) s->Answer(std::move(a.response));
  }
}

void RunLoop(Loop& loop) {
  NameThisThread("bw-event-loop");
  const auto lookAgain = LookAgainFor();
  auto idleSince = std::chrono::steady_clock::now();
  RoundEndWork roundEnd;
  tRoundEnd = &roundEnd;
  tLoop = &loop;
  while (!loop.io.stopped()) {
    DrainInbox(loop);
    const bool worked = loop.io.poll() > 0;
    RunRoundEnd(roundEnd);
    if (worked) {
      idleSince = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - idleSince >= lookAgain || !CoresToSpare()) {
      if (loop.accessLog) loop.accessLog->Flush();
      // Told before looking at the inbox once more, while a deliverer adds before looking
      // at `asleep`: one of the two sees the other.
      loop.asleep.store(true);
      if (!loop.pending.load()) {
        SleepingLooker asleep;
        loop.io.run_one();
      }
      loop.asleep.store(false);
      RunRoundEnd(roundEnd);
      idleSince = std::chrono::steady_clock::now();
    }
  }
  RunRoundEnd(roundEnd);
  tRoundEnd = nullptr;
  tLoop = nullptr;
  if (loop.accessLog) loop.accessLog->Flush();
}

}  // namespace

struct AnswerBatch::Held {
  std::shared_ptr<Gate> gate;  // one server's answers share one gate
  std::vector<std::pair<Loop*, std::vector<HeldAnswer>>> byLoop;
};

namespace {

void Hold(Loop& loop, const std::shared_ptr<Gate>& gate, HeldAnswer answer) {
  auto& held = *tHeld;
  if (held.gate && held.gate != gate) {
    // Answers of another server: sent at once rather than mixed up.
    std::lock_guard lock(gate->mutex);
    if (gate->open) Deliver(loop, {std::move(answer)});
    return;
  }
  held.gate = gate;
  for (auto& [l, answers] : held.byLoop) {
    if (l == &loop) return answers.push_back(std::move(answer));
  }
  held.byLoop.emplace_back(&loop, std::vector<HeldAnswer>{}).second.push_back(std::move(answer));
}

void Deliver(Loop& loop, std::vector<HeldAnswer> answers) {
  {
    std::lock_guard lock(loop.inboxMutex);
    if (loop.inbox.empty()) {
      loop.inbox = std::move(answers);
    } else {
      for (auto& a : answers) loop.inbox.push_back(std::move(a));
    }
    loop.pending.store(true);
  }
  if (loop.asleep.load()) asio::post(loop.io, [&loop] { DrainInbox(loop); });
}

}  // namespace

bool OnEventThread() { return tLoop != nullptr; }

std::unique_ptr<SocketWatch> WatchReadable(int fd, std::function<bool()> readable) {
  if (!tLoop) return nullptr;
  auto state = std::make_shared<WatchState>();
  state->socket.emplace(tLoop->io, fd);
  state->readable = std::move(readable);
  auto& watches = tLoop->watches;
  watches.erase(std::remove_if(watches.begin(), watches.end(), [](const auto& w) { return w.expired(); }), watches.end());
  watches.push_back(state);
  Arm(state);
  return std::make_unique<LoopSocketWatch>(std::move(state));
}

void AtRoundEnd(void* key, void (*work)(void*)) {
  if (!tRoundEnd) return work(key);
  for (const auto& [k, w] : *tRoundEnd) {
    if (k == key && w == work) return;
  }
  tRoundEnd->emplace_back(key, work);
}

AnswerBatch::AnswerBatch() {
  if (tHeld) return;
  held_ = new Held;
  tHeld = held_;
}

AnswerBatch::~AnswerBatch() {
  if (!held_) return;
  tHeld = nullptr;
  if (held_->gate) {
    std::lock_guard lock(held_->gate->mutex);
    if (held_->gate->open) {
      for (auto& [loop, answers] : held_->byLoop) Deliver(*loop, std::move(answers));
    }
  }
  delete held_;
}

struct LeaderboardServer::Impl {
  ServerOptions options;
  Router router;
  LeaderboardService service;
  OperatorPage operatorPage;
  // Shared with the posts' callbacks, which may come after the server has gone.
  std::shared_ptr<RecentPosts> recentPosts = std::make_shared<RecentPosts>();
  std::optional<ReplayRoutes> replayRoutes;
  std::optional<VerdictFollower> verdicts;
  std::optional<GhostRoute> ghosts;
  std::vector<std::unique_ptr<Loop>> loops;
  asio::thread_pool workers;
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  Context context;
  std::optional<tcp::acceptor> acceptor;
  std::optional<asio::steady_timer> retryAccept;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
  std::size_t nextLoop = 0;
  std::atomic<bool> running{false};
  std::atomic<bool> stopped{false};

  Impl(ScoreStore& store, ServerOptions o)
      : options(std::move(o)),
        service(store, options.unixClock ? options.unixClock : [] {
          return static_cast<std::int64_t>(
              std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count());
        }),
        operatorPage(store, options.operatorToken,
                     LoginThrottle::Rules{options.loginFirstWait, options.loginMaxWait}),
        workers(static_cast<std::size_t>(std::max(options.workers, 1))),
        context{router, workers, gate} {
    const int threads = std::max(options.threads, 1);
    for (int i = 0; i < threads; ++i) {
      loops.push_back(std::make_unique<Loop>());
      if (options.accessLogFd >= 0) loops.back()->accessLog.emplace(options.accessLogFd);
      keepRunning.push_back(asio::make_work_guard(loops.back()->io));
    }
    if (options.replays) {
      auto clock = options.unixClock ? options.unixClock : [] {
        return static_cast<std::int64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
      };
      service.OnPosted([recent = recentPosts, clock](const std::string& id, std::int64_t score) {
        recent->Note(id, score, clock());
      });
      replayRoutes.emplace(*options.replays, *recentPosts, clock);
      replayRoutes->Register(router);
      verdicts.emplace(*options.replays, store);
      verdicts->Start(options.verdictsEvery);
      ghosts.emplace(*options.replays, store, options.verifiedWorld);
      ghosts->Register(router);
    }
    service.OnlyVerifiedOnWorld(options.verifiedWorld);
    service.Register(router);
    operatorPage.Register(router);
  }

  ~Impl() {
    Stop();
    workers.join();
    // Every loop has stopped: what still waits for an answer is dropped here, before the
    // loops (and the sockets' services with them) go.
    for (auto& loop : loops) {
      std::vector<std::shared_ptr<Session>> held;
      for (Session* s : loop->sessions) {
        if (auto p = s->weak_from_this().lock()) held.push_back(std::move(p));
      }
      for (auto& s : held) s->Abandon();
      // Sockets watched for handlers are theirs: let go of them before the loop goes.
      for (auto& w : loop->watches) {
        if (auto state = w.lock()) state->Drop();
      }
    }
  }

  void Accept() {
    Loop& loop = *loops[nextLoop++ % loops.size()];
    acceptor->async_accept(loop.io, [this, &loop](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      if (ec) {
        // Out of descriptors, say: try again a little later rather than at once, for ever.
        BW_LOG_WARN("accept failed: %s", ec.message().c_str());
        retryAccept->expires_after(std::chrono::milliseconds(50));
        retryAccept->async_wait([this](beast::error_code e) {
          if (!e) Accept();
        });
        return;
      }
      socket.set_option(tcp::no_delay(true), ec);
      // The session is made on its own loop's thread, which alone touches its list.
      asio::post(loop.io, [this, &loop, socket = std::move(socket)]() mutable {
        std::make_shared<Session>(std::move(socket), loop, context)->Start();
      });
      Accept();
    });
  }

  void Stop() {
    if (stopped.exchange(true)) return;
    {
      std::lock_guard lock(gate->mutex);
      gate->open = false;
    }
    keepRunning.clear();
    for (auto& loop : loops) loop->io.stop();
  }
};

int DefaultEventThreads() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores * 2 / 5, 2, 8);
}

LeaderboardServer::LeaderboardServer(ScoreStore& store, ServerOptions options)
    : impl_(std::make_unique<Impl>(store, std::move(options))) {}
LeaderboardServer::~LeaderboardServer() = default;

int LeaderboardServer::Bind() {
  auto& o = impl_->options;
  beast::error_code ec;
  auto address = asio::ip::make_address(o.host, ec);
  if (ec) throw std::runtime_error("cannot listen on " + o.host + ": not an IP address");
  tcp::endpoint endpoint(address, static_cast<unsigned short>(o.port));
  tcp::acceptor& a = impl_->acceptor.emplace(impl_->loops.front()->io);
  impl_->retryAccept.emplace(impl_->loops.front()->io);
  a.open(endpoint.protocol(), ec);
  if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(endpoint, ec);
  if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    throw std::runtime_error("cannot listen on " + o.host + ":" + std::to_string(o.port) + ": " + ec.message());
  }
  return a.local_endpoint().port();
}

void LeaderboardServer::Run() {
  if (!impl_->acceptor) throw std::logic_error("Run() before Bind()");
  impl_->Accept();
  std::vector<std::thread> others;
  for (std::size_t i = 1; i < impl_->loops.size(); ++i) {
    others.emplace_back([loop = impl_->loops[i].get()] { RunLoop(*loop); });
  }
  impl_->running = true;
  RunLoop(*impl_->loops.front());
  for (auto& t : others) t.join();
  impl_->running = false;
}

bool LeaderboardServer::IsRunning() const { return impl_->running; }

std::int64_t LeaderboardServer::PostsWaiting() const { return impl_->service.PostsWaiting(); }

void LeaderboardServer::Stop() { impl_->Stop(); }

}  // namespace bws
