#pragma once
// The room client of the game's own room relay (server/brindlewick-rooms), over ENet.
#include <memory>
#include <string>
#include <vector>

#include "engine/services/rooms/WireRoomClient.h"

namespace bw {

class EnetRoomClient final : public WireRoomClient {
 public:
  // The relay to use when Connect's settings name none.
  EnetRoomClient();
  EnetRoomClient(std::string relayHost, int relayPort);
  // A client destroyed while connected tells the relay it has gone.
  ~EnetRoomClient() override;

  // Handles what arrived (waiting for nothing), then runs one send tick.
  void Pump() override;
  int PingMs() const override;
  // Waits up to timeoutMs for the first message before Pump's work (benchmarks, tools).
  void PumpFor(unsigned timeoutMs);

 private:
  struct Link;
  bool OpenLink(const std::string& host, int port) override;
  void CloseLink() override;
  bool HasLink() const override { return link_ != nullptr; }
  bool LinkOpen() const override;
  bool SendBytes(const std::vector<std::uint8_t>& bytes) override;

  std::unique_ptr<Link> link_;
};

}  // namespace bw
