#include "server/lib/PostQueue.h"

#include <stdexcept>

#include "server/lib/Http.h"

namespace bws {

void PostQueue::Submit(ScorePost post, ScoreStore::PostDone done, bool wakeSender) {
  PendingPost pending{std::move(post), std::move(done)};
  if (queue_.Push(std::move(pending), wakeSender)) return;
  pending.done(std::make_exception_ptr(std::runtime_error("the store is closing")));
}

void PostQueue::Finish(std::vector<PendingPost>& batch, std::exception_ptr error) {
  AnswerBatch together;
  for (auto& p : batch) p.done(error);
  batch.clear();
}

}  // namespace bws
