#pragma once
// Names the calling thread (at most 15 characters show), so `top -H` and a profiler tell
// the store's threads and the event loops apart.
#include <pthread.h>

namespace bws {

inline void NameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace bws
