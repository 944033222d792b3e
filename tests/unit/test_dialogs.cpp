// The buttons and icon of each /dialog type, and /title reaching the caption.
#include <gtest/gtest.h>

#include "commands/handlers.hpp"
#include "platform/headless/headless.hpp"

using namespace qlumen;

TEST(DialogStyle, Types) {
  struct Case { int32_t type; Buttons buttons; Icon icon; };
  const Case cases[] = {
      {0, Buttons::Ok, Icon::None},          {1, Buttons::YesNo, Icon::None},
      {2, Buttons::Ok, Icon::Information},   {3, Buttons::YesNo, Icon::Information},
      {4, Buttons::Ok, Icon::Question},      {5, Buttons::YesNo, Icon::Question},
      {6, Buttons::Ok, Icon::Warning},       {7, Buttons::YesNo, Icon::Warning},
      {8, Buttons::Ok, Icon::Error},         {9, Buttons::YesNo, Icon::Error},
      {10, Buttons::Ok, Icon::None},         {11, Buttons::YesNo, Icon::None},
      {-1, Buttons::YesNo, Icon::None},      {-2, Buttons::Ok, Icon::None},
      {32767, Buttons::YesNo, Icon::None},   {-32768, Buttons::Ok, Icon::None},
  };
  for (const Case& c : cases) {
    DialogStyle s = DialogStyleOf(c.type);
    EXPECT_EQ(s.buttons, c.buttons) << c.type;
    EXPECT_EQ(s.icon, c.icon) << c.type;
  }
}

// /title run as the main loop runs a command: through its statement's cache,
// twice, so the second run takes the kept analysis of its argument.
TEST(Title, SetsTheCaption) {
  HeadlessPlatform platform(HeadlessOptions{});
  Machine m(platform, RunOptions{});
  m.in.vars.CreateSpecials();
  for (const char* argument : {"3", "\"ゲーム\" + 2"}) {
    StatementCache statement;
    statement.argument = FromUtf8(argument);
    for (int run = 0; run < 2; ++run) {
      Dispatch<CmdTitle>(&m, statement);
      EXPECT_EQ(platform.Caption(), argument[0] == '3' ? "3" : "ゲーム2") << run;
    }
  }
}
