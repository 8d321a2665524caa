#pragma once
// The kernel buffers of an ENet host's UDP socket. ENet asks for 256 KiB each way; a
// relay with thousands of peers takes bursts far larger than that (every player's stream
// tick lands at once), and what does not fit in the receive buffer is dropped by the
// kernel, to be sent again by ENet after a timeout, with the peer's send window cut
// meanwhile. So the relay asks for more.
#include <enet/enet.h>
#include <sys/socket.h>

#include <cstddef>

namespace bw {

struct SocketBuffers {
  std::size_t receive = 0;  // as the kernel reports them (it counts its own overhead)
  std::size_t send = 0;
};

// Asks for `bytes` each way: beyond the system's cap (net.core.rmem_max, wmem_max) when
// the process may, else up to it. Returns what the socket has then.
inline SocketBuffers GrowSocketBuffers(ENetSocket socket, std::size_t bytes) {
  const int want = bytes > static_cast<std::size_t>(1 << 30) ? (1 << 30) : static_cast<int>(bytes);
  auto grow = [&](int force, int plain) {
    if (setsockopt(socket, SOL_SOCKET, force, &want, sizeof want) != 0)
      setsockopt(socket, SOL_SOCKET, plain, &want, sizeof want);
  };
  grow(SO_RCVBUFFORCE, SO_RCVBUF);
  grow(SO_SNDBUFFORCE, SO_SNDBUF);
  SocketBuffers out;
  int value = 0;
  socklen_t size = sizeof value;
  if (getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &value, &size) == 0) out.receive = static_cast<std::size_t>(value);
  size = sizeof value;
  if (getsockopt(socket, SOL_SOCKET, SO_SNDBUF, &value, &size) == 0) out.send = static_cast<std::size_t>(value);
  return out;
}

}  // namespace bw
