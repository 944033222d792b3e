// Running out of memory anywhere ends the run with the box of failure 7 and
// exit status 2, like any other run-time failure: the data file being
// written is saved and the variables stay for the dump.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "commands/machine.hpp"
#include "core/paths.hpp"
#include "platform/headless/headless.hpp"

using namespace qlumen;

namespace {

// A platform whose caption runs out of memory, and which keeps the last box.
class StarvedPlatform : public HeadlessPlatform {
 public:
  StarvedPlatform() : HeadlessPlatform(HeadlessOptions{}) {}
  void SetCaption(const std::string& caption) override {
    if (caption == "boom") throw std::bad_alloc();
  }
  int MessageBox(const std::string& text, const std::string& title, Buttons, Icon) override {
    boxText = text;
    boxTitle = title;
    return kAnswerOk;
  }
  std::string boxText, boxTitle;
};

}  // namespace

TEST(OutOfMemory, EndsWithFailure7) {
  const std::string folder = testing::TempDir() + "/oom_" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  const std::string script = folder + "/main.qsf";
  std::ofstream(script, std::ios::binary) << "$x=1\r\n/open $@form+\"save.dat\",1\r\n/write $x\r\n/title \"boom\"\r\n$y=1\r\n";
  std::ofstream(folder + "/save.dat", std::ios::binary) << "old\r\n";

  StarvedPlatform platform;
  RunOptions options;
  options.headless = true;
  options.keepCwd = true;
  Machine m(platform, options);
  EXPECT_EQ(m.Run(ScriptName(script, m.in.names)), ExitStatus::RunTimeFailure);
  EXPECT_EQ(platform.boxTitle, "エラー 7");
  EXPECT_EQ(platform.boxText.rfind("メモリが不足しています。\r\n", 0), 0u) << platform.boxText;
  EXPECT_NE(platform.boxText.find("発生文: /title \"boom\""), std::string::npos) << platform.boxText;
  EXPECT_EQ(m.in.vars.FindSlot(T("$y"), false, 0), 0);
  std::ifstream saved(folder + "/save.dat", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "1\r\n");
  std::filesystem::remove_all(folder);
}
