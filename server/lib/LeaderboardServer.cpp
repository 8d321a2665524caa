#include "server/lib/LeaderboardServer.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "server/lib/LeaderboardService.h"
#include "server/lib/OperatorPage.h"

namespace bws {

struct LeaderboardServer::Impl {
  ServerOptions options;
  httplib::Server http;
  LeaderboardService service;
  OperatorPage operatorPage;

  Impl(ScoreStore& store, ServerOptions o)
      : options(std::move(o)),
        service(store, options.unixClock ? options.unixClock : [] {
          return static_cast<std::int64_t>(
              std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count());
        }),
        operatorPage(store, options.operatorToken) {
    int threads = options.threads > 0 ? options.threads : 1;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    // Headers and body go out in separate writes; without this every answer waits on a delayed ACK.
    http.set_tcp_nodelay(true);
    http.set_keep_alive_max_count(100000);
    http.set_keep_alive_timeout(5);
    http.set_payload_max_length(64 * 1024);
    http.set_read_timeout(5, 0);
    http.set_write_timeout(5, 0);
    http.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
      std::string what = "unknown";
      try {
        if (ep) std::rethrow_exception(ep);
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
      }
      // The path only: form bodies carry player identifiers.
      std::fprintf(stderr, "brindlewick-server: %s failed: %s\n", req.path.c_str(), what.c_str());
      res.status = 500;
      res.set_content("Error", "text/plain; charset=utf-8");
    });
    service.Register(http);
    operatorPage.Register(http);
  }
};

LeaderboardServer::LeaderboardServer(ScoreStore& store, ServerOptions options)
    : impl_(std::make_unique<Impl>(store, std::move(options))) {}
LeaderboardServer::~LeaderboardServer() { Stop(); }

int LeaderboardServer::Bind() {
  auto& o = impl_->options;
  int port = o.port;
  if (port == 0) {
    port = impl_->http.bind_to_any_port(o.host);
    if (port <= 0) throw std::runtime_error("cannot listen on " + o.host);
  } else if (!impl_->http.bind_to_port(o.host, port)) {
    throw std::runtime_error("cannot listen on " + o.host + ":" + std::to_string(port));
  }
  return port;
}

void LeaderboardServer::Run() { impl_->http.listen_after_bind(); }

bool LeaderboardServer::IsRunning() const { return impl_->http.is_running(); }

void LeaderboardServer::Stop() {
  if (impl_) impl_->http.stop();
}

}  // namespace bws
