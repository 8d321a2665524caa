#include "server/lib/PostQueue.h"

#include <stdexcept>

#include "server/lib/Http.h"
#include "server/lib/Spin.h"

namespace bws {

void PostQueue::Submit(ScorePost post, ScoreStore::PostDone done, bool wakeSender) {
  PendingPost pending{std::move(post), std::move(done)};
  // On a busy machine every wake-up is a turn behind the other work: the posts an event
  // thread reads in one round wake a sleeping sender once, at the round's end, and go as one
  // batch.
  const bool atRoundEnd = wakeSender && !CoresToSpare();
  if (queue_.Push(std::move(pending), wakeSender && !atRoundEnd)) {
    if (atRoundEnd) AtRoundEnd(this, [](void* queue) { static_cast<PostQueue*>(queue)->WakeSender(); });
    return;
  }
  pending.done(std::make_exception_ptr(std::runtime_error("the store is closing")));
}

void PostQueue::Finish(std::vector<PendingPost>& batch, std::exception_ptr error) {
  AnswerBatch together;
  for (auto& p : batch) p.done(error);
  batch.clear();
}

}  // namespace bws
