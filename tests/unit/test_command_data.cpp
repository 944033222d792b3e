// The reference data (docs/commands.json) against the command table: the same
// 65 words in dispatch order, and only kinds, areas and failures it defines.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "app/command_help.hpp"
#include "commands/commands.hpp"
#include "core/text.hpp"

namespace qlumen {
namespace {

nlohmann::json LoadCommandData() {
  std::ifstream f(QLUMEN_SOURCE_DIR "/docs/commands.json");
  return nlohmann::json::parse(f);
}

TEST(CommandData, WordsMatchTheCommandTableInOrder) {
  nlohmann::json data = LoadCommandData();
  const auto& commands = data.at("commands");
  ASSERT_EQ(int(commands.size()), CommandCount());
  ASSERT_EQ(kCommandHelpCount, CommandCount());
  for (int i = 0; i < CommandCount(); ++i) {
    std::string word = ToUtf8(Text(CommandWord(i)));
    EXPECT_EQ(commands[i].at("word").get<std::string>(), word) << "row " << i;
    EXPECT_EQ(std::string(kCommandHelp[i].word), word) << "row " << i;
  }
}

TEST(CommandData, EveryEntryUsesDefinedKindsAreasAndFailures) {
  nlohmann::json data = LoadCommandData();
  std::set<std::string> areas;
  for (const auto& a : data.at("areas")) areas.insert(a.at("id").get<std::string>());
  for (const auto& c : data.at("commands")) {
    const std::string word = c.at("word").get<std::string>();
    EXPECT_TRUE(areas.count(c.at("area").get<std::string>())) << word;
    for (const auto& a : c.at("args")) EXPECT_TRUE(data.at("kinds").contains(a.at("kind").get<std::string>())) << word;
    for (const auto& e : c.at("errors")) {
      ASSERT_TRUE(e.contains("script") != e.contains("runtime")) << word;
      if (e.contains("runtime"))
        EXPECT_TRUE(data.at("runtime_failures").contains(std::to_string(e.at("runtime").get<int>()))) << word;
    }
    // A command that ignores the text after its word takes no arguments at all.
    if (c.value("ignores_text", false)) EXPECT_TRUE(c.at("args").empty()) << word;
    EXPECT_FALSE(c.at("example").at("lines").empty()) << word;
  }
}

}  // namespace
}  // namespace qlumen
