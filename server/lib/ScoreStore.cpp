/*
 * Builds the blocking post on PostAsync and the default health check on PlayerCount, turning
 * exceptions into a report.
 */
#include "server/lib/ScoreStore.h"

#include <exception>
#include <future>

namespace bws {

void ScoreStore::Post(const ScorePost& post) {
  std::promise<void> stored;
  auto future = stored.get_future();
  PostAsync(post, [&stored](std::exception_ptr error) {
    if (error) {
      stored.set_exception(error);
    } else {
      stored.set_value();
    }
  });
  // The callback refers to the local promise, so this wait must outlast it.
  future.get();
}

StoreHealth ScoreStore::Health() {
  try {
    PlayerCount();
    return {};
  } catch (const std::exception& e) {
    return StoreHealth{false, e.what()};
  } catch (...) {
    return StoreHealth{false, "unknown error"};
  }
}

}  // namespace bws
