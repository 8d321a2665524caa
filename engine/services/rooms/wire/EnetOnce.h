#pragma once
// ENet wants one enet_initialize per process, before any host: the room client and the
// relay (which may share a process in tests) both call this.
#include <enet/enet.h>

#include <cstdlib>
#include <mutex>

namespace bw {

inline void InitEnetOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    enet_initialize();
    std::atexit(enet_deinitialize);
  });
}

}  // namespace bw
