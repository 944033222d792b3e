// What going back in a run rests on: states of the run saved every so many
// statements, within a memory bound, so that any earlier statement is
// reached by putting back the nearest saved state and running on to it (a
// headless run is the same run again from any saved state: its clock and
// its inputs are part of the state).
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "commands/machine.hpp"
#include "dap/adapter.hpp"

namespace qlumen::dap {

// A moment of the run: its state before statement `count` (counted from 1,
// as --trace counts them), with what the debugger knew there.
template <typename Extra>
struct Moment {
  int64_t count = 0;
  std::shared_ptr<const RunSnapshot> snapshot;
  Extra extra;
  int64_t bytes = 0;
};

template <typename Extra>
class RunHistory {
 public:
  explicit RunHistory(int64_t boundBytes = kHistoryBytes) : bound_(boundBytes) {}

  // The statement before which the next state is due: the first one, and
  // then every so many statements past the latest kept.
  int64_t NextDue() const { return moments_.empty() ? 1 : moments_.back().count + interval_; }
  // Keeps a state. When the states kept pass the bound, every second one
  // between the first and the latest is let go and states come half as
  // often: old moments thin out, recent ones stay close together.
  void Take(Moment<Extra> moment) {
    // A larger state is kept less often: about one byte of state for every
    // two statements run between two of them, never closer than
    // kLeastInterval (a step back runs on at most that far).
    interval_ = std::max(interval_, moment.bytes / 2);
    bytes_ += moment.bytes;
    moments_.push_back(std::move(moment));
    while (bytes_ > bound_ && moments_.size() > 2) {
      std::vector<Moment<Extra>> kept;
      for (size_t i = 0; i < moments_.size(); ++i) {
        if (i == 0 || i + 1 == moments_.size() || i % 2 == 0) kept.push_back(std::move(moments_[i]));
        else bytes_ -= moments_[i].bytes;
      }
      moments_ = std::move(kept);
      interval_ *= 2;
    }
  }
  // The index of the latest moment at or before statement `count`; -1 when none is.
  long Nearest(int64_t count) const {
    long found = -1;
    for (size_t i = 0; i < moments_.size() && moments_[i].count <= count; ++i) found = long(i);
    return found;
  }
  // Lets the moments after statement `count` go: the run took another way
  // from there (a variable changed while it was held).
  void DropAfter(int64_t count) {
    while (moments_.size() > 1 && moments_.back().count > count) {
      bytes_ -= moments_.back().bytes;
      moments_.pop_back();
    }
  }
  // Lets every moment go.
  void Clear() {
    moments_.clear();
    bytes_ = 0;
  }
  const Moment<Extra>& operator[](size_t i) const { return moments_[i]; }
  size_t size() const { return moments_.size(); }
  int64_t Bytes() const { return bytes_; }
  int64_t Interval() const { return interval_; }

 private:
  std::vector<Moment<Extra>> moments_;
  int64_t bytes_ = 0;
  int64_t bound_;
  static constexpr int64_t kLeastInterval = 100000;
  int64_t interval_ = kLeastInterval;
};

}  // namespace qlumen::dap
