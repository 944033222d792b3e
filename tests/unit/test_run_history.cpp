// The debugger's moments kept for going back: when the next is due, the
// nearest at or before a statement, and the thinning that keeps them within
// their bound (the first and the latest always stay).
#include <gtest/gtest.h>

#include <vector>

#include "dap/run_history.hpp"

using namespace qlumen;
using namespace qlumen::dap;

namespace {

std::vector<int64_t> Counts(const RunHistory<int>& h) {
  std::vector<int64_t> out;
  for (size_t i = 0; i < h.size(); ++i) out.push_back(h[i].count);
  return out;
}

}  // namespace

TEST(RunHistory, DueNearestAndThinning) {
  RunHistory<int> h(1000);  // bytes
  EXPECT_EQ(h.NextDue(), 1);
  EXPECT_EQ(h.Nearest(5), -1);
  const int64_t every = h.Interval();
  for (int64_t k = 0; k < 5; ++k) h.Take({1 + k * every, nullptr, int(k), 100});
  EXPECT_EQ(h.NextDue(), 1 + 5 * every);
  EXPECT_EQ(h.Bytes(), 500);
  // Nearest: the latest at or before; the first statement's moment before that.
  for (auto [count, index] : std::vector<std::pair<int64_t, long>>{
           {0, -1}, {1, 0}, {every, 0}, {every + 1, 1}, {3 * every + 1, 3}, {1'000'000'000, 4}}) {
    EXPECT_EQ(h.Nearest(count), index) << count;
  }
  // Past the bound every second moment between the first and the latest
  // goes, and moments come half as often.
  for (int64_t k = 5; k < 11; ++k) h.Take({1 + k * every, nullptr, int(k), 100});
  EXPECT_LE(h.Bytes(), 1000);
  EXPECT_EQ(h.Interval(), 2 * every);
  const std::vector<int64_t> kept = Counts(h);
  ASSERT_GE(kept.size(), 3u);
  EXPECT_EQ(kept.front(), 1);
  EXPECT_EQ(kept.back(), 1 + 10 * every);
  for (size_t i = 1; i < kept.size(); ++i) EXPECT_LT(kept[i - 1], kept[i]);
  EXPECT_EQ(h.NextDue(), kept.back() + 2 * every);
}

TEST(RunHistory, ALargeStateIsKeptLessOften) {
  RunHistory<int> h(int64_t(1) << 30);
  const int64_t least = h.Interval();
  h.Take({1, nullptr, 0, least});  // a state smaller than twice the least interval
  EXPECT_EQ(h.Interval(), least);
  h.Take({1 + least, nullptr, 0, 8 * least});
  EXPECT_EQ(h.Interval(), 4 * least);
  EXPECT_EQ(h.NextDue(), 1 + 5 * least);
}

TEST(RunHistory, MomentsPastAChangeGoTheFirstStays) {
  RunHistory<int> h(int64_t(1) << 30);
  const int64_t every = h.Interval();
  for (int64_t k = 0; k < 4; ++k) h.Take({1 + k * every, nullptr, int(k), 100});
  h.DropAfter(1 + every);  // a moment at the statement itself stays
  EXPECT_EQ(Counts(h), (std::vector<int64_t>{1, 1 + every}));
  EXPECT_EQ(h.Bytes(), 200);
  EXPECT_EQ(h.NextDue(), 1 + 2 * every);
  h.DropAfter(0);
  EXPECT_EQ(Counts(h), std::vector<int64_t>{1});
}
