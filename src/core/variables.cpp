// The variable store. The hash index maps every name (and, for arrays, the
// part of the entry's name from its "$") to the first entry that has it, which
// is the entry a search from entry 1 would find.
//
// The store takes from the memory budget, for every slot in use, the value
// itself and the text it holds (HeldBytes), and for every NameTable entry the
// entry, its name and the index nodes that find it. Held() is the running sum;
// CountHeld() counts it again from scratch.
#include "core/variables.hpp"

#include <algorithm>
#include <utility>

#include "core/failure.hpp"

namespace qlumen {

namespace {
const char* const kSpecialNames[6] = {"$@rval", "$@gval", "$@bval", "$@form", "$@stat", "$@temp"};

// A node of the hash index beside its key.
constexpr int64_t kIndexNodeBytes = 64;

// What one NameTable entry costs: the entry with its name, and an index node
// with a copy of each key that finds it (two for an array).
int64_t EntryBytes(const Text& name) {
  const int64_t chars = int64_t(name.size() + 1) * int64_t(sizeof(Char));
  const size_t dollar = name.find(u'$');
  const int64_t keys = dollar != Text::npos && dollar > 0 ? 2 : 1;
  return int64_t(sizeof(NameEntry)) + chars + keys * (kIndexNodeBytes + chars);
}

// Empties a slot, letting go of its text's memory (assigning an empty value
// would keep the old room).
void Clear(Value& slot) {
  Value none;
  std::swap(slot, none);
}
}  // namespace

VariableStore::VariableStore(MemoryBudget& memory) : memory_(memory) {
  // Room for every slot, made as variables are declared: the room is never
  // moved, so a slot's address stays valid, and what no run reaches is never
  // touched.
  slots_.reserve(kMaxSlots + 1);
  slots_.resize(1);
  names_.reserve(64);
}

void VariableStore::CreateSpecials() {
  names_.clear();
  index_.clear();
  ++generation;
  for (int k = 1; k <= 6; ++k) {
    slotCount_ = k;
    DeclareName(T(kSpecialNames[k - 1]));
    Reach(k);
    Clear(slots_[k]);
    slots_[k] = (k == 4 || k == 6) ? Value::Str(Text()) : Value::Num(0);
  }
  Recount();
}

void VariableStore::ResetToSpecials() {
  // Slots past the last one in use hold nothing already.
  const int32_t last = std::min(slotCount_, kMaxSlots);
  names_.resize(6);
  slotCount_ = 6;
  index_.clear();
  for (int i = 0; i < 6; ++i) index_.emplace(names_[i].name, i);
  for (int32_t k = 7; k <= last; ++k) Clear(slots_[k]);
  ++generation;
  Recount();
}

int64_t VariableStore::CountHeld() const {
  int64_t n = 0;
  for (const NameEntry& e : names_) n += EntryBytes(e.name);
  const int32_t last = std::min(slotCount_, kMaxSlots);
  for (int32_t k = 1; k <= last; ++k) n += int64_t(sizeof(Value)) + HeldBytes(slots_[k].text);
  return n;
}

void VariableStore::Recount() {
  const int64_t now = CountHeld();
  memory_.Change(now - held_);
  held_ = now;
}

void VariableStore::PutResized(Value& dst, Value&& v) {
  const int64_t had = HeldBytes(dst.text);
  const int64_t delta = HeldBytes(v.text) - had;
  if (delta != 0) Hold(delta);
  dst.isText = v.isText;
  dst.number = v.number;
  // The slot takes the new text's room as it is (moving a text that has
  // room of its own hands the slot's old room to v, which lets it go); a
  // short text over a long one is swapped in, so the long room goes too.
  if (had == 0 || delta != -had) dst.text = std::move(v.text);
  else dst.text.swap(v.text);
}

void VariableStore::DeclareName(const Text& name) {
  if (names_.size() >= size_t(kMaxNames)) ScriptError("変数用領域が不足しています");
  Hold(EntryBytes(name));
  NameEntry e;
  e.name = name;
  e.slot = slotCount_;
  size_t dollar = name.find(u'$');
  if (name.find(u'[') != Text::npos) {
    e.count = int32_t(LeadingNumber(TextView(name).substr(0, dollar == Text::npos ? 0 : dollar)));
  }
  int idx = int(names_.size());
  names_.push_back(std::move(e));
  const Text& stored = names_.back().name;
  index_.emplace(stored, idx);
  if (dollar != Text::npos && dollar > 0) index_.emplace(stored.substr(dollar), idx);
}

void VariableStore::CheckRoom() const {
  if (slotCount_ >= kMaxSlots) ScriptError("変数用の容量をオーバーしました。");
}

void VariableStore::DeclareVariable(const Text& name, Value value) {
  CheckRoom();
  Hold(int64_t(sizeof(Value)) + HeldBytes(value.text));
  ++slotCount_;
  Reach(slotCount_);
  // The value's room moves into the empty slot as it is.
  Clear(slots_[slotCount_]);
  slots_[slotCount_] = std::move(value);
  DeclareName(name);
}

void VariableStore::DeclareArray(const Text& name, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (slotCount_ < kMaxSlots) Hold(int64_t(sizeof(Value)));
    ++slotCount_;
    if (i == 0) DeclareName(IntText(count) + name + u"[");
    if (slotCount_ > kMaxSlots) ScriptError("変数用領域の容量オーバーです。");
    Reach(slotCount_);
    slots_[slotCount_] = Value::Num(0);
  }
}

VariableStore::Saved VariableStore::Save() const {
  Saved s;
  s.names = names_;
  s.slotCount = slotCount_;
  const int32_t last = std::min(slotCount_, kMaxSlots);
  s.slots.assign(slots_.begin() + 1, slots_.begin() + 1 + last);
  return s;
}

void VariableStore::Restore(const Saved& saved) {
  const int32_t last = std::min(slotCount_, kMaxSlots);
  const int32_t savedLast = int32_t(saved.slots.size());
  Reach(savedLast);
  for (int32_t k = 1; k <= savedLast; ++k) {
    Value v = saved.slots[size_t(k - 1)];  // a copy holds only the room its text needs
    std::swap(slots_[k], v);
  }
  for (int32_t k = savedLast + 1; k <= last; ++k) Clear(slots_[k]);
  slotCount_ = saved.slotCount;
  names_ = saved.names;
  index_.clear();
  for (int i = 0; i < int(names_.size()); ++i) {
    const Text& stored = names_[size_t(i)].name;
    index_.emplace(stored, i);
    const size_t dollar = stored.find(u'$');
    if (dollar != Text::npos && dollar > 0) index_.emplace(stored.substr(dollar), i);
  }
  ++generation;
  const int64_t now = CountHeld();
  memory_.Restored(now - held_);
  held_ = now;
}

int VariableStore::FindEntry(TextView reference) const {
  auto it = index_.find(Text(reference));
  return it == index_.end() ? -1 : it->second;
}

int32_t VariableStore::FindSlot(TextView prefixOrName, bool hasSubscript, int64_t subscript) const {
  int idx = FindEntry(prefixOrName);
  if (idx < 0) return 0;
  const NameEntry& e = names_[idx];
  if (e.name.find(u'[') == Text::npos) return e.slot;
  // An array: elements 0 .. count-1. A negative subscript never reaches
  // the slots in front of the array.
  if (subscript < 0 || e.count <= subscript) return 0;
  return e.slot + int32_t(subscript);
}

int32_t VariableStore::FindSlotOfReference(TextView reference) const {
  size_t open = reference.find(u'[');
  if (open == TextView::npos) return FindSlot(reference, false, 0);
  int32_t sub = Round32(LeadingNumber(reference.substr(open + 1)));
  return FindSlot(reference.substr(0, open + 1), true, sub);
}

}  // namespace qlumen
