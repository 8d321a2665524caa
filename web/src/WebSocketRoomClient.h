#pragma once
// The room client in the browser, which has no UDP: the room wire over a WebSocket to the
// relay's --listen-ws listener, one binary message a request or note. The browser hands
// what arrives between frames; Pump delivers it, so the view changes there as over ENet.
#include <memory>
#include <string>
#include <vector>

#include "engine/services/rooms/WireRoomClient.h"

namespace bw {

class WebSocketRoomClient final : public WireRoomClient {
 public:
  // The relay's WebSocket listener, to use when Connect's settings name none; `secure`
  // for wss:// (a page served over https may open no other).
  WebSocketRoomClient(std::string host, int port, bool secure);
  ~WebSocketRoomClient() override;

  void Pump() override;
  // 0: the browser does not say, and the wire carries no pings of its own.
  int PingMs() const override { return 0; }

 private:
  struct Link;
  bool OpenLink(const std::string& host, int port) override;
  void CloseLink() override;
  bool HasLink() const override { return link_ != nullptr; }
  bool LinkOpen() const override;
  bool SendBytes(const std::vector<std::uint8_t>& bytes) override;

  bool secure_ = false;
  std::unique_ptr<Link> link_;
};

}  // namespace bw
