// The replace-while-reading holder behind reloadable tables: replaced values are freed, but never
// while a reader still holds them.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "common/published.hpp"

namespace {

std::atomic<int> g_alive{0};

// A value that counts its live copies and checks its own contents.
struct Counted {
  explicit Counted(int v) : value(v), check(~v) { g_alive.fetch_add(1); }
  ~Counted() {
    check = 0;
    g_alive.fetch_sub(1);
  }
  bool intact() const { return check == ~value; }
  int value;
  int check;
};

std::unique_ptr<const Counted> counted(int v) { return std::make_unique<const Counted>(v); }

TEST(Published, ReplacedValuesAreFreedOnceNoReaderHoldsThem) {
  auto& published = saal::Published<Counted>::instance();
  EXPECT_FALSE(published.view());
  published.publish(counted(1));
  const int base = g_alive.load();
  for (int i = 2; i < 50; ++i) published.publish(counted(i));
  EXPECT_EQ(g_alive.load(), base);
  EXPECT_EQ(published.retired_count(), 0u);

  {
    auto held = published.view();
    ASSERT_EQ(held->value, 49);
    {
      auto nested = published.view();  // inside a view the same value is seen, whatever is published
      published.publish(counted(50));
      auto inner = published.view();
      EXPECT_EQ(inner->value, 49);
    }
    published.publish(counted(51));
    EXPECT_EQ(held->value, 49);
    EXPECT_TRUE(held->intact());
    EXPECT_EQ(published.retired_count(), 1u);  // 49 is held; 50 was freed
  }
  published.publish(counted(52));
  EXPECT_EQ(published.retired_count(), 0u);
  EXPECT_EQ(g_alive.load(), base);
  EXPECT_EQ(published.view()->value, 52);
}

TEST(Published, ReadersOnManyThreadsNeverSeeAFreedValue) {
  auto& published = saal::Published<Counted>::instance();
  published.publish(counted(0));
  std::atomic<bool> writing{true};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 6; ++r)
    readers.emplace_back([&] {
      do {
        auto view = published.view();
        if (!view->intact()) torn.fetch_add(1);
      } while (writing.load());
    });
  // Threads that come and go hand their slots back for later threads.
  for (int i = 1; i <= 2000; ++i) {
    published.publish(counted(i));
    if (i % 500 == 0) std::thread([&] { (void)published.view()->intact(); }).join();
  }
  writing.store(false);
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(torn.load(), 0);
  published.publish(counted(-1));
  EXPECT_EQ(published.retired_count(), 0u);
}

}  // namespace
