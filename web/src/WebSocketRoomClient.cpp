/*
 * Runs the room wire over one browser WebSocket. OpenLink creates the socket and hands its
 * callbacks a Link; these only queue what happened, and Pump later turns the queue into
 * LinkOpened, Received and Lost calls. The link therefore counts as open only once Pump has
 * delivered the Opened event, not when the browser connects.
 */
#include "WebSocketRoomClient.h"

#include <emscripten/websocket.h>

namespace bw {

struct WebSocketRoomClient::Link {
  EMSCRIPTEN_WEBSOCKET_T socket = 0;
  bool open = false;
  // What the browser handed since the last Pump, in order.
  struct Event {
    enum Kind { Opened, Message, Closed } kind;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Event> events;

  ~Link() {
    if (socket <= 0) return;
    if (open) emscripten_websocket_close(socket, 1000, "");
    emscripten_websocket_delete(socket);  // and its callbacks with it
  }

  static EM_BOOL OnOpen(int, const EmscriptenWebSocketOpenEvent*, void* self) {
    static_cast<Link*>(self)->events.push_back({Event::Opened, {}});
    return EM_TRUE;
  }
  static EM_BOOL OnMessage(int, const EmscriptenWebSocketMessageEvent* e, void* self) {
    // Text messages are dropped, as the wire is binary. The bytes are copied because the event's
    // buffer lasts only as long as the callback.
    if (!e->isText) static_cast<Link*>(self)->events.push_back({Event::Message, {e->data, e->data + e->numBytes}});
    return EM_TRUE;
  }
  static EM_BOOL OnClose(int, const EmscriptenWebSocketCloseEvent*, void* self) {
    static_cast<Link*>(self)->events.push_back({Event::Closed, {}});
    return EM_TRUE;
  }
};

WebSocketRoomClient::WebSocketRoomClient(std::string host, int port, bool secure)
    : WireRoomClient(std::move(host), port), secure_(secure) {}
WebSocketRoomClient::~WebSocketRoomClient() = default;

bool WebSocketRoomClient::OpenLink(const std::string& host, int port) {
  if (!emscripten_websocket_is_supported()) return false;
  const std::string url = std::string(secure_ ? "wss://" : "ws://") + host + ":" + std::to_string(port) + "/";
  EmscriptenWebSocketCreateAttributes attributes;
  emscripten_websocket_init_create_attributes(&attributes);
  attributes.url = url.c_str();
  attributes.createOnMainThread = EM_TRUE;
  auto link = std::make_unique<Link>();
  link->socket = emscripten_websocket_new(&attributes);
  // Zero or a negative value means no socket was made; link_ is then left as it was.
  if (link->socket <= 0) return false;
  emscripten_websocket_set_onopen_callback(link->socket, link.get(), &Link::OnOpen);
  emscripten_websocket_set_onmessage_callback(link->socket, link.get(), &Link::OnMessage);
  emscripten_websocket_set_onclose_callback(link->socket, link.get(), &Link::OnClose);
  // Moving the unique_ptr leaves the Link at the same address, so the pointer given to the
  // callbacks stays valid.
  link_ = std::move(link);
  return true;
}

void WebSocketRoomClient::CloseLink() { link_.reset(); }

bool WebSocketRoomClient::LinkOpen() const { return link_ && link_->open; }

// Needs a link: link_ is dereferenced unchecked.
bool WebSocketRoomClient::SendBytes(const std::vector<std::uint8_t>& bytes) {
  auto* data = const_cast<std::uint8_t*>(bytes.data());
  return emscripten_websocket_send_binary(link_->socket, data, static_cast<std::uint32_t>(bytes.size())) ==
         EMSCRIPTEN_RESULT_SUCCESS;
}

void WebSocketRoomClient::Pump() {
  // A listener may disconnect (and so drop the link) while the events are delivered.
  while (link_ && !link_->events.empty()) {
    std::vector<Link::Event> events;
    // The batch is moved out of the Link first, since a handler may destroy the Link and its
    // vector with it.
    events.swap(link_->events);
    for (auto& e : events) {
      if (!link_) break;
      switch (e.kind) {
        case Link::Event::Opened:
          link_->open = true;
          LinkOpened();
          break;
        case Link::Event::Message:
          Received(e.bytes.data(), e.bytes.size());
          break;
        // Opened and Closed queued together give ServerClosed, as Opened has set the flag by then;
        // Closed alone gives ServerUnreachable.
        case Link::Event::Closed: {
          // The browser tells no more than that the link went (and whether it was ever up).
          const bool wasOpen = link_->open;
          link_->open = false;
          Lost(wasOpen ? DisconnectCause::ServerClosed : DisconnectCause::ServerUnreachable);
          break;
        }
      }
    }
  }
  // Also reached while the socket is still connecting.
  if (link_) SendTick();
}

}  // namespace bw
