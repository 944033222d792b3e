// What going back in a run rests on: the run's inputs, recorded as
// --record writes them, and states of the run saved now and then, so that
// any earlier statement is reached by putting back the nearest saved state
// and running on to it with the recorded inputs.
#pragma once
#include <cstdint>
#include <string>

namespace qlumen::dap {

class RunHistory {
 public:
  virtual ~RunHistory() = default;
  // Before statement `count` (counted from 1, as --trace counts) runs:
  // may save the run's state there. Returns the statement before which it
  // wants to be asked next.
  virtual int64_t Take(int64_t count) = 0;
  // The statement whose saved state is the latest at or before `count`;
  // -1 when none is: the run cannot go back there.
  virtual int64_t Nearest(int64_t count) const = 0;
  // The recording of the run's inputs ("" when there is none).
  virtual const std::string& Inputs() const = 0;
};

// A history that saves no state: the run's inputs are recorded, but it
// cannot go back yet.
class InputsOnly final : public RunHistory {
 public:
  explicit InputsOnly(std::string inputs) : inputs_(std::move(inputs)) {}
  int64_t Take(int64_t) override { return INT64_MAX; }
  int64_t Nearest(int64_t) const override { return -1; }
  const std::string& Inputs() const override { return inputs_; }

 private:
  std::string inputs_;
};

}  // namespace qlumen::dap
