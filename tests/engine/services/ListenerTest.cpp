// The delivery machinery every service shares: subscriptions and the pumped queue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/services/Service.h"

namespace bw {
namespace {

using ::testing::ElementsAre;

// Emit is called through a derived class, so a test can deliver a value at the exact moment it
// picks.
class Source : public EventSource<int> {
 public:
  void Fire(int v) { Emit(v); }
};

TEST(Subscription, EndsWithItsOwner) {
  Source source;
  std::vector<int> heard;
  {
    Subscription s = source.Subscribe([&](int v) { heard.push_back(v); });
    source.Fire(1);
  }
  // The inner scope has closed, so the destructor of s has already removed the lambda. Were it
  // still registered, heard would hold 1 and 2.
  source.Fire(2);
  EXPECT_THAT(heard, ElementsAre(1));
  EXPECT_EQ(source.ListenerCount(), 0u);
}

TEST(Subscription, MovedSubscriptionKeepsListening) {
  Source source;
  int calls = 0;
  Subscription outer;
  {
    Subscription inner = source.Subscribe([&](int) { ++calls; });
    // The move hands the registration to outer, so the end of inner at the brace must not cancel
    // it.
    outer = std::move(inner);
  }
  source.Fire(0);
  EXPECT_EQ(calls, 1);
  outer.Reset();
  source.Fire(0);
  EXPECT_EQ(calls, 1);
}

TEST(Subscription, MayOutliveTheSource) {
  auto source = std::make_unique<Source>();
  Subscription s = source->Subscribe([](int) {});
  source.reset();
  s.Reset();  // must not touch the freed source
  EXPECT_FALSE(s.Active());
}

TEST(Subscription, ListenerRemovedDuringDeliveryIsNotCalledAgain) {
  Source source;
  std::vector<std::string> heard;
  Subscription second;
  Subscription first = source.Subscribe([&](int) {
    heard.push_back("first");
    second.Reset();
  });
  second = source.Subscribe([&](int) { heard.push_back("second"); });
  Subscription added;
  Subscription third = source.Subscribe([&](int) {
    heard.push_back("third");
    // The Active check makes only the first Fire subscribe. The subscription is held outside the
    // callback, because a local one would end as soon as the callback returned.
    if (!added.Active()) added = source.Subscribe([&](int) { heard.push_back("added"); });
  });
  source.Fire(0);
  EXPECT_THAT(heard, ElementsAre("first", "third"));  // "added" only hears the next one
  heard.clear();
  source.Fire(0);
  EXPECT_THAT(heard, ElementsAre("first", "third", "added"));
}

TEST(DeliveryQueue, WorkPostedWhileRunningWaitsForTheNextRun) {
  DeliveryQueue q;
  std::vector<int> done;
  // The first Run does 1, queues 3 behind 2, does 2 and stops. A queue that drained until empty
  // would give 1, 2, 3 at once.
  q.Post([&] {
    done.push_back(1);
    q.Post([&] { done.push_back(3); });
  });
  q.Post([&] { done.push_back(2); });
  q.Run();
  EXPECT_THAT(done, ElementsAre(1, 2));
  q.Run();
  EXPECT_THAT(done, ElementsAre(1, 2, 3));
}

}  // namespace
}  // namespace bw
