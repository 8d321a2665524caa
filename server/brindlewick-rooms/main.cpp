// brindlewick-rooms: the room relay of online races.
//   brindlewick-rooms [--listen HOST:PORT] [--timeout-ms N]
// Prints "listening on HOST:PORT" once the socket is bound (port 0 picks a free one).
#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>

#include "engine/services/rooms/wire/RoomWire.h"
#include "server/rooms/RoomRelay.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Brindlewick room relay"};
  std::string listen =
      std::string(bw::roomwire::kDefaultRelayHost) + ":" + std::to_string(bw::roomwire::kDefaultRelayPort);
  std::uint32_t timeoutMs = 0;
  app.add_option("--listen", listen, "Address to listen on, HOST:PORT (default: the loopback)");
  app.add_option("--timeout-ms", timeoutMs, "Drop a peer silent for this long (default: the transport's own)");
  CLI11_PARSE(app, argc, argv);

  bw::rooms::RelayOptions options;
  int port = bw::roomwire::kDefaultRelayPort;
  if (!bw::roomwire::ParseHostPort(listen, options.host, port)) {
    std::cerr << "brindlewick-rooms: bad --listen address: " << listen << "\n";
    return 2;
  }
  options.port = static_cast<std::uint16_t>(port);
  options.peerTimeoutMs = timeoutMs;
  bw::rooms::RoomRelay relay(options);
  if (!relay.Start()) {
    std::cerr << "brindlewick-rooms: " << relay.Error() << "\n";
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::cout << "listening on " << options.host << ":" << relay.Port() << std::endl;
  while (!stopRequested) relay.Pump(100);
  return 0;
}
