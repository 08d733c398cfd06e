#include <gtest/gtest.h>

#include "app/screens.hpp"
#include "platform/failure.hpp"
#include "support/fake_host.hpp"
#include "support/screen_fixture.hpp"

namespace kx::app {
namespace {

// Every command goes to a recording interpreter named by COMSPEC.
std::vector<std::string> CommandsFor(float selection, const LaunchSettings& settings, bool* ended = nullptr,
                                     std::uint16_t* failure = nullptr) {
  test::Rig rig;
  rig.environment.entries = {"COMSPEC=/dos/COMMAND.COM"};
  rig.Type("k");  // for a key wait
  Services& s = rig.Services();
  s.console.TakeOver({80, 25}, std::pair{1, 1});
  try {
    Dispatch(selection, settings, s);
  } catch (const platform::NormalEnd&) {
    if (ended) *ended = true;
  } catch (const platform::Failure& f) {
    if (failure) *failure = platform::NumberOf(f.code());
  }
  std::vector<std::string> commands;
  for (const auto& run : rig.launcher.runs) commands.push_back(run.args.empty() ? "" : run.args.at(1));
  return commands;
}

TEST(Dispatch, CommandsOfEachSelection) {
  const LaunchSettings settings{"WC30", "D:"};
  using V = std::vector<std::string>;
  struct Case {
    float selection;
    V commands;
  };
  const Case cases[] = {
      {1, {"CLS", "D:", "cd\\", "cd WC30", "MAKEWILD.EXE"}},
      {2, {"D:", "CD \\", "CD WC30", "MAKEQUES.EXE"}},
      {3, {"D:", "CD \\", "CD WC30", "MKWCTEXT.EXE"}},
      {4, {"D:", "CD \\", "CD WC30", "WCDRAW.EXE"}},
      {5, {"D:", "CD \\", "CD WC30", "WCFILE.EXE"}},
      {6, {"D:", "CD \\", "CD WC30", "WCMODEM.EXE"}},
      {7, {"D:", "CD \\", "CD WC30", "WCRENUM.EXE -A"}},
      {8, {"D:", "CD \\", "CD WC30", "WCREPAIR.EXE"}},
      {9, {"D:", "CD \\", "CD WC30", "WCPRO.EXE"}},
      {10, {"COMMAND.COM"}},
      {11, {}},
      {99, {}},
      {1e3f, {}},
      {-1, {"COMMAND.COM"}},
      {2.5f, {"COMMAND.COM"}},
      {10.000001f, {}},
      {9.999999f, {"COMMAND.COM"}},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandsFor(c.selection, settings), c.commands) << c.selection;

  bool ended = false;
  EXPECT_EQ(CommandsFor(0, settings, &ended), V{});
  EXPECT_TRUE(ended);
}

TEST(Dispatch, SettingsGoToTheInterpreterAsTyped) {
  const LaunchSettings settings{"\\WC30", "C"};
  EXPECT_EQ(CommandsFor(5, settings), (std::vector<std::string>{"C", "CD \\", "CD \\WC30", "WCFILE.EXE"}));
}

TEST(Dispatch, AHomeDirectoryOf122CharactersEndsWithError5AfterTwoCommands) {
  std::uint16_t failure = 0;
  const std::vector<std::string> commands = CommandsFor(5, LaunchSettings{std::string(122, 'h'), "C:"}, nullptr, &failure);
  EXPECT_EQ(commands, (std::vector<std::string>{"C:", "CD \\"}));
  EXPECT_EQ(failure, 5);
  failure = 0;
  CommandsFor(5, LaunchSettings{std::string(121, 'h'), "C:"}, nullptr, &failure);
  EXPECT_EQ(failure, 0);
}

}  // namespace
}  // namespace kx::app
