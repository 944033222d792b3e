// The variable store: the NameTable binding names to value slots, and the
// value slots. Lookups go through a hash index that gives the same entry as
// a search from the first entry. What the store holds (its slots, its names
// and the texts in its slots) is taken from the run's memory budget.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/memory_budget.hpp"
#include "core/text.hpp"
#include "core/value.hpp"

namespace qlumen {

constexpr int kMaxNames = 10000;
constexpr int kMaxSlots = 10000;

struct NameEntry {
  Text name;
  int32_t slot = 0;
  int32_t count = 0;  // element count for an array entry ("N$name["), else 0
};

class VariableStore {
 public:
  explicit VariableStore(MemoryBudget& memory);

  // Start-up: the six special variables in slots 1-6.
  void CreateSpecials();
  // Back to only the six special variables, keeping their values.
  void ResetToSpecials();

  // ScriptError when every slot is in use.
  void CheckRoom() const;
  // A new variable holding `value` in the next slot (ScriptError when the
  // slots or the NameTable are full).
  void DeclareVariable(const Text& name, Value value);
  // /array: `count` elements holding 0 in the next slots, entered as
  // "count$name[" (ScriptError when the slots or the NameTable are full).
  void DeclareArray(const Text& name, int32_t count);
  // Entry index (0-based) of the first entry matching the reference, or -1.
  // The reference is a name, or a name cut after its "[".
  int FindEntry(TextView reference) const;
  // The slot for a name or a "name[" prefix with a subscript; 0 when none.
  int32_t FindSlot(TextView prefixOrName, bool hasSubscript, int64_t subscript) const;
  // FindSlot of a full reference text ("$a", "$a[12]").
  int32_t FindSlotOfReference(TextView reference) const;

  // A slot's value. Numbers may be written into a slot that holds a number;
  // anything that changes a slot's text goes through Put, which keeps the
  // memory budget right.
  Value& Slot(int32_t slot) { return slots_[slot]; }
  const Value& Slot(int32_t slot) const { return slots_[slot]; }
  // Stores `v` into `dst`, a slot of this store, taking its text's memory
  // from the budget first (failure OutOfMemory, with the slot unchanged).
  // The slot's old text is let go of.
  void Put(Value& dst, Value&& v) {
    if (dst.text.capacity() == v.text.capacity()) {  // the same room: nothing to take or give
      dst.isText = v.isText;
      dst.number = v.number;
      dst.text = std::move(v.text);
      return;
    }
    PutResized(dst, std::move(v));
  }
  // Stores a text into `dst` in place when it fits the room the slot's text
  // has already (true); false, with nothing done, when it needs more.
  bool PutInPlace(Value& dst, TextView text) {
    if (text.size() > dst.text.capacity()) return false;
    dst.isText = true;
    dst.number = 0;
    dst.text.assign(text);
    return true;
  }
  // The bytes the store has taken from the budget, and the same counted
  // again from what it holds now: the two are always equal.
  int64_t Held() const { return held_; }
  int64_t CountHeld() const;
  const std::vector<NameEntry>& Names() const { return names_; }
  // The last slot in use.
  int32_t SlotCount() const { return slotCount_; }
  int NameCount() const { return int(names_.size()); }
  // What the store holds, for a run's state saved and put back: the
  // NameTable and the slots in use.
  struct Saved {
    std::vector<NameEntry> names;
    std::vector<Value> slots;  // slots 1 to the last in use
    int32_t slotCount = 0;
  };
  Saved Save() const;
  // Puts a saved state back: the budget then counts what the store holds
  // (the state was within the limit when it was saved), and the generation
  // moves on, so no reference keeps a slot found before.
  void Restore(const Saved& saved);
  // Changes whenever entries are removed, so cached lookups know to search again.
  uint32_t generation = 1;
  // False while every store must take the general door (Interpreter::WatchStores):
  // a reference then keeps where its entry is, but never as a plain variable's slot.
  bool keepPlain = true;

 private:
  // Appends a NameTable entry bound to slot slotCount_ (ScriptError when full).
  void DeclareName(const Text& name);
  // Takes (or gives back) `delta` bytes for the store.
  void Hold(int64_t delta) {
    memory_.Change(delta);
    held_ += delta;
  }
  // Put of a text whose room differs from the slot's.
  [[gnu::noinline]] void PutResized(Value& dst, Value&& v);
  // Gives back what the store no longer holds after a reset.
  void Recount();

  MemoryBudget& memory_;
  int64_t held_ = 0;

  int32_t slotCount_ = 0;
  std::vector<NameEntry> names_;
  // Index 0 unused. Slots are made up to the highest ever in use; the room
  // for all kMaxSlots is reserved once, so a slot's address stays valid.
  std::vector<Value> slots_;
  void Reach(int32_t k) {
    if (size_t(k) >= slots_.size()) slots_.resize(size_t(k) + 1);
  }
  std::unordered_map<Text, int> index_;
};

}  // namespace qlumen
