// brindlewick-rooms: the room relay of online races.
//   brindlewick-rooms [--listen HOST:PORT] [--listen-ws HOST:PORT] [--timeout-ms N] [--log-level LEVEL]
//                     [--status-every SECONDS] [--socket-buffer-mib N] [--version]
// Prints "listening on HOST:PORT" once the socket is bound (port 0 picks a free one), and
// "listening for WebSocket on HOST:PORT" for the browsers' listener when asked for; the
// log (levelled lines, a status line a minute) goes to stderr.
#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>

#include "engine/base/LevelLog.h"
#include "engine/services/rooms/wire/RoomWire.h"
#include "server/rooms/RoomRelay.h"

namespace {
// Turns the command line into RelayOptions, starts one RoomRelay with them and pumps it on the
// main thread until a stop signal arrives. Bad values end the program before the relay is built.
// The signal handler and the loop share only this flag; volatile sig_atomic_t is the type a
// handler may write portably.
volatile std::sig_atomic_t stopRequested = 0;
// Does nothing but set the flag, since logging or closing sockets is not allowed inside a signal
// handler; main does both after the loop.
void OnSignal(int) { stopRequested = 1; }
}  // namespace

// Exit codes: 2 for a bad level or address, 1 when the relay cannot start, 0 after a requested
// stop. CLI11 picks its own for the rest.
int main(int argc, char** argv) {
  CLI::App app{"Brindlewick room relay"};
  app.set_version_flag("--version", std::string("brindlewick-rooms ") + BRINDLEWICK_VERSION + " (room protocol " +
                                        std::to_string(bw::roomwire::kProtocolVersion) + ")");
  std::string listen =
      std::string(bw::roomwire::kDefaultRelayHost) + ":" + std::to_string(bw::roomwire::kDefaultRelayPort);
  std::uint32_t timeoutMs = 0;
  std::string logLevel = "info";
  long statusEvery = 60;
  std::size_t bufferMib = 16;
  app.add_option("--listen", listen, "Address to listen on, HOST:PORT (default: the loopback)");
  std::string listenWs;
  app.add_option("--listen-ws", listenWs, "Also listen for WebSocket clients (browsers) on HOST:PORT");
  app.add_option("--timeout-ms", timeoutMs, "Drop a peer silent for this long (default: the transport's own)");
  app.add_option("--log-level", logLevel, "debug, info, warn, error or off (default: info)");
  app.add_option("--status-every", statusEvery, "Seconds between status lines in the log; 0: none (default: 60)")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--socket-buffer-mib", bufferMib,
                 "The socket's kernel buffers each way, in MiB; 0: the transport's 256 KiB (default: 16)")
      ->check(CLI::Range(0, 1024));
  // Returns from main by itself on --help, --version or a parse error.
  CLI11_PARSE(app, argc, argv);

  bw::levellog::Level level;
  // Reports to stderr directly, as the log has no level yet.
  if (!bw::levellog::Parse(logLevel, level)) {
    std::cerr << "brindlewick-rooms: bad --log-level: " << logLevel << " (debug, info, warn, error or off)\n";
    return 2;
  }
  bw::levellog::SetLevel(level);

  bw::rooms::RelayOptions options;
  int port = bw::roomwire::kDefaultRelayPort;
  if (!bw::roomwire::ParseHostPort(listen, options.host, port)) {
    std::cerr << "brindlewick-rooms: bad --listen address: " << listen << "\n";
    return 2;
  }
  options.port = static_cast<std::uint16_t>(port);
  if (!listenWs.empty()) {
    int wsPort = 0;
    // Unlike --listen, this address must name a host.
    if (!bw::roomwire::ParseHostPort(listenWs, options.wsHost, wsPort) || options.wsHost.empty()) {
      std::cerr << "brindlewick-rooms: bad --listen-ws address: " << listenWs << "\n";
      return 2;
    }
    options.wsPort = static_cast<std::uint16_t>(wsPort);
  }
  options.peerTimeoutMs = timeoutMs;
  options.statusEvery = std::chrono::seconds(statusEvery);
  // MiB to bytes: 16 << 20 is 16777216, and 0 stays 0.
  options.socketBufferBytes = bufferMib << 20;
  bw::rooms::RoomRelay relay(options);
  if (!relay.Start()) {
    BW_LOG_ERROR("%s", relay.Error().c_str());
    return 1;
  }
  // Installed before the "listening" line is printed, so whoever waits for that line can already
  // stop the relay in an orderly way.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // std::endl flushes, so a parent reading through a pipe sees the line at once. relay.Port()
  // gives the real port when 0 was asked for.
  std::cout << "listening on " << options.host << ":" << relay.Port() << std::endl;
  if (relay.WsPort()) std::cout << "listening for WebSocket on " << options.wsHost << ":" << relay.WsPort() << std::endl;
  BW_LOG_INFO("brindlewick-rooms %s listening on %s:%u", BRINDLEWICK_VERSION, options.host.c_str(),
              static_cast<unsigned>(relay.Port()));
  while (!stopRequested) relay.Pump(100);
  const auto stats = relay.Stats();
  BW_LOG_INFO("stopping: %zu clients, %zu rooms", stats.clients, stats.rooms);
  return 0;
}
