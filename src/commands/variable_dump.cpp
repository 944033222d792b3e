// The variable dump.
#include "commands/variable_dump.hpp"

#include "commands/machine.hpp"
#include "core/text.hpp"
#include "core/value.hpp"

namespace qlumen {

// Writes one line per plain variable and one line per array element, in the order that Names()
// lists its entries.
void WriteVariables(Machine& m, std::FILE* f) {
  auto valueText = [&m](const Value& v) {
    return v.isText ? "\"" + Printable(ToUtf8(v.text, &m.in.names)) + "\"" : NumberAscii(v.number);
  };
  VariableStore& vars = m.in.vars;
  for (const NameEntry& e : vars.Names()) {
    // An entry whose name has no "[" is a plain variable.
    if (e.name.find(u'[') == Text::npos) {
      std::fprintf(f, "%s=%s\n", Printable(ToUtf8(e.name)).c_str(), valueText(vars.Slot(e.slot)).c_str());
      continue;
    }
    // An array's entry name ends in "[". The substring runs from the "$" and drops that final "["
    // before the name is printed.
    size_t dollar = e.name.find(u'$');
    std::string name = Printable(ToUtf8(e.name.substr(dollar, e.name.size() - dollar - 1)));
    // The loop also stops at the last slot, so an array that runs past it is cut short. For
    // example, with slot 10, count 5 and SlotCount 12, only elements 0 to 2 are written.
    for (int32_t i = 0; i < e.count && e.slot + i <= vars.SlotCount(); ++i)
      std::fprintf(f, "%s[%d]=%s\n", name.c_str(), i, valueText(vars.Slot(e.slot + i)).c_str());
  }
}

}  // namespace qlumen
