// Every door a value is stored through gives exactly what the general text
// path gives: random targets and values, stored through each door in turn
// on one machine and as a freshly analysed assignment text on another
// interpreter, with the variables compared after every store, failures
// included. While a store watch is set, it is told of the same stores.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "commands/handlers.hpp"
#include "core/expression.hpp"
#include "platform/headless/headless.hpp"

using namespace qlumen;

namespace {

// What a store ended in: nothing, a script error or a run-time failure.
template <typename F>
std::string Outcome(F store) {
  try {
    store();
    return "ok";
  } catch (const ScriptErrorEx& e) {
    return "error: " + e.message;
  } catch (const RunTimeFailureEx& f) {
    return "failure " + std::to_string(f.number);
  }
}

// Every entry of the NameTable and the value of every slot in use.
std::string State(VariableStore& vars) {
  std::string s;
  for (const NameEntry& e : vars.Names()) s += ToUtf8(e.name) + "@" + std::to_string(e.slot) + " ";
  for (int32_t k = 1; k <= vars.SlotCount(); ++k) {
    const Value& v = vars.Slot(k);
    s += v.isText ? "\"" + ToUtf8(v.text) + "\" " : NumberAscii(v.number) + " ";
  }
  return s;
}

// A command table without commands: the statements here are assignments.
class CommandSetStub : public CommandSet {
 public:
  int Find(TextView) const override { return -1; }
  CommandCode Code(int) const override { return nullptr; }
};

void Start(Interpreter& in) {
  in.vars.CreateSpecials();
  in.vars.DeclareArray(u"$r", 5);
  in.Store(*CompileAssign(u"$i=1"), false);
}

// The stores a watch is told of, in order.
class StoreLog : public StatementWatch {
 public:
  int64_t OnStatement(const Statement&) override { return INT64_MAX; }
  void OnStore(TextView name, int32_t element, const Value& value) override {
    log += ToUtf8(Text(name)) + "[" + std::to_string(element) + "]=" +
           (value.isText ? "\"" + ToUtf8(value.text) + "\"" : NumberAscii(value.number)) + " ";
  }
  std::string log;
};

}  // namespace

TEST(Store, EveryDoorMatchesTheTextPath) {
  HeadlessPlatform platform(HeadlessOptions{});
  Machine m(platform, RunOptions{});
  Interpreter& kept = m.in;
  Interpreter fresh;
  Start(kept);
  Start(fresh);
  const int64_t pages = m.in.memory.Used() - kept.vars.Held();

  const char* targets[] = {"$a",    "$B",    "$r[1]", "$r[$i]", "$r[5]",  "$r[-1]", "$r[$a]", "$@temp",
                           "$@rval", "$1x",  "$r",    "$q[1",   "$n0",    "$n1",    "$ a"};
  const char* values[] = {"0",      "7",        "-3",       "2.5",     "0.5",
                          "123456789012", "\"x\"", "\"\"", "\"12\"", "\"a b\"",
                          "\"a text too long to be held inside its value\""};
  constexpr int kTargets = sizeof targets / sizeof targets[0];
  constexpr int kValues = sizeof values / sizeof values[0];

  // What the kept side keeps between stores, as the program keeps it.
  std::map<std::string, std::unique_ptr<CompiledAssign>> assigns;
  std::map<std::string, std::shared_ptr<const CompiledAssign>> analysed;
  StatementCache results[kTargets];
  // The main loop's door: each assignment as a statement followed by the end mark.
  CommandSetStub commands;
  for (int t = 0; t < kTargets; ++t) {
    for (int v = 0; v < kValues; ++v) {
      Statement st;
      st.text = FromUtf8(std::string(targets[t]) + "=" + values[v]);
      kept.statements.push_back(std::move(st));
      Statement end;
      end.text = Text(1, u'\0');
      kept.statements.push_back(std::move(end));
    }
  }

  // The fresh side is always watched; the kept side now and then, which
  // shuts its fast door.
  StoreLog freshLog, keptLog;
  fresh.WatchStores(&freshLog);
  bool watching = false;

  uint32_t seed = 2024;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int step = 0; step < 3000; ++step) {
    if (next(200) == 0) {  // the store's generation changes: every kept slot is stale
      kept.vars.ResetToSpecials();
      fresh.vars.ResetToSpecials();
      Start(kept);
      Start(fresh);
    }
    if (next(40) == 0) {
      watching = !watching;
      kept.WatchStores(watching ? &keptLog : nullptr);
    }
    freshLog.log.clear();
    keptLog.log.clear();
    const int t = int(next(kTargets)), v = int(next(kValues));
    const std::string target = targets[t], valueText = values[v];
    const Text text = FromUtf8(target + "=" + valueText);
    const bool reserved = next(2) == 0;
    const Value value = fresh.EvaluateExpression(FromUtf8(valueText));
    const int door = int(next(7));
    std::string want, got;
    if (door == 6) {
      // /loop: the counter read, compared with the end and counted on.
      const int32_t end = int32_t(next(10));
      want = Outcome([&] {
        int32_t n = Whole32(fresh.ReadVariable(LowerCase(SqueezeSpaces(FromUtf8(target)))));
        if (n < end) fresh.Store(*CompileAssign(FromUtf8(target) + u"=" + IntText(int64_t(n) + 1)), false);
      });
      auto& a = analysed[target];
      if (!a) a = kept.TargetOf(FromUtf8(target));
      got = Outcome([&] {
        kept.PushLoop(FromUtf8(target), end, a);
        StatementCache statement;
        Dispatch<CmdLoop>(&m, statement);
      });
      while (kept.LoopDepth() > 0) kept.PopLoop();
    } else {
      want = Outcome([&] { fresh.Store(*CompileAssign(text), reserved && door != 0); });
      got = Outcome([&] {
        switch (door) {
          case 0: {  // the main loop
            kept.statementCounter = (t * kValues + v) * 2;
            kept.MainLoop(commands);
            break;
          }
          case 1: {  // the general door with an assignment's own value, run again and again
            auto& a = assigns[target + "=" + valueText];
            if (!a) a = CompileAssign(text);
            kept.Store(*a, reserved);
            break;
          }
          case 2:  // a command's assignment text
            kept.AssignVariable(text, reserved);
            break;
          case 3: {  // a command's result, through its statement's kept target
            Call call(m, results[t]);
            if (value.isText) call.StoreText(FromUtf8(target), value.text, reserved);
            else call.StoreNumber(FromUtf8(target), value.number, reserved);
            break;
          }
          case 4: {  // the fast door into an analysed target, else the general door
            auto& a = analysed[target];
            if (!a) a = kept.TargetOf(FromUtf8(target));
            const bool taken = value.isText ? kept.StoreKept(*a, TextView(value.text), reserved)
                                            : kept.StoreKept(*a, value.number, reserved);
            if (!taken) kept.Store(*a, value, reserved);
            break;
          }
          case 5:  // the general door with a value
            kept.Store(*CompileAssign(text), value, reserved);
            break;
        }
      });
    }
    ASSERT_EQ(got, want) << target << "=" << valueText << " door " << door << " step " << step;
    ASSERT_EQ(State(kept.vars), State(fresh.vars)) << target << "=" << valueText << " door " << door << " step " << step;
    if (watching) {
      ASSERT_EQ(keptLog.log, freshLog.log) << target << "=" << valueText << " door " << door << " step " << step;
    }
    // Every door keeps the memory budget: what the store has taken is what
    // it holds, counted again, and the budget holds that beside the pages.
    ASSERT_EQ(kept.vars.Held(), kept.vars.CountHeld()) << target << "=" << valueText << " door " << door;
    ASSERT_EQ(kept.memory.Used() - kept.vars.Held(), pages) << target << "=" << valueText << " door " << door;
    ASSERT_EQ(fresh.vars.Held(), fresh.vars.CountHeld());
    ASSERT_EQ(fresh.memory.Used(), fresh.vars.Held());
  }
}

// A store that would pass the memory limit is failure 7 and changes nothing;
// a number stored over a text gives its memory back, so a game that keeps
// replacing its texts never runs out.
TEST(Store, MemoryBudget) {
  Interpreter in;
  in.vars.CreateSpecials();
  const Text big(1 << 18, u'x');  // 512 KiB
  in.memory.SetLimit(in.memory.Used() + (int64_t(5) << 18));  // room for two and a half
  in.Store(*CompileAssign(u"$a=1"), false);
  in.vars.DeclareArray(u"$r", 3);
  const int64_t before = in.memory.Used();
  // Through the fast door when it takes the store, else the general door.
  auto put = [&](const char16_t* target, const Value& v) {
    const CompiledAssign& a = *in.TargetOf(target);
    const bool taken = v.isText ? in.StoreKept(a, TextView(v.text), false) : in.StoreKept(a, v.number, false);
    if (!taken) in.Store(a, v, false);
  };
  for (int i = 0; i < 20; ++i) {
    put(u"$a", Value::Str(big));
    put(u"$r[1]", Value::Str(big));
    put(u"$a", Value::Num(i));
    put(u"$r[1]", Value::Num(0));
  }
  EXPECT_EQ(in.memory.Used(), before);

  put(u"$a", Value::Str(big));
  std::string third = Outcome([&] { in.Store(*CompileAssign(u"$r[2]=$a+$a"), false); });
  EXPECT_EQ(third, "failure 7");
  EXPECT_FALSE(in.ReadVariable(u"$r[2]").isText);
  std::string fresh = Outcome([&] { in.Store(*CompileAssign(u"$b=$a+$a"), false); });
  EXPECT_EQ(fresh, "failure 7");
  EXPECT_EQ(in.vars.FindSlot(u"$b", false, 0), 0);
  EXPECT_EQ(in.vars.Held(), in.vars.CountHeld());
  EXPECT_LE(in.memory.Used(), in.memory.Limit());

  // Starting again over gives back everything but the special variables.
  in.vars.ResetToSpecials();
  EXPECT_EQ(in.vars.Held(), in.vars.CountHeld());
  EXPECT_EQ(in.memory.Used(), in.vars.Held());
  EXPECT_LT(in.memory.Used(), 4096);
}
