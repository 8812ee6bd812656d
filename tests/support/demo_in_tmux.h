#ifndef KESMOR_TESTS_SUPPORT_DEMO_IN_TMUX_H_
#define KESMOR_TESTS_SUPPORT_DEMO_IN_TMUX_H_

// Header only: it needs the test binary's KESMOR_BINARY and KESMOR_DEMO_DIR.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "store/board_history.h"
#include "store/hidden_names.h"
#include "support/headless.h"
#include "support/tmux_board.h"
#include "support/tmux_session.h"

namespace kesmor::testing {

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every file of a directory with its bytes, but the board's lock file, which the program makes
// once and leaves, and its history.
inline std::map<std::string, std::string> FilesOf(const std::filesystem::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().filename() == kLockFileName) continue;
    if (entry.path().filename() == kHistoryDirectoryName) continue;
    files[entry.path().filename().string()] = ReadBytes(entry.path());
  }
  return files;
}

// The real program started in a tmux pane on a fresh copy of the demo board, `stty -a` run in the
// same pane after it ends.
class DemoBoardInTmux : public TempBoard {
 public:
  // `prepare` may change the board's files before the program starts.
  using Prepare = std::function<void(const std::filesystem::path& board)>;
  explicit DemoBoardInTmux(TmuxOptions options = {}, const Prepare& prepare = {})
      : session_(Start(std::move(options), prepare)) {}

  TmuxSession& session() { return session_; }
  const std::filesystem::path& board() const { return board_path(); }

  // Waits until the main screen is up (the title screen takes four seconds).
  ::testing::AssertionResult WaitForMainScreen(
      std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    return session_.WaitForText("OPTIONS:", timeout);
  }
  // Types the text, then Enter.
  void TypeLine(std::string_view text) {
    if (!text.empty()) session_.SendText(text);
    session_.SendKey("Enter");
  }

 private:
  TmuxSession Start(TmuxOptions options, const Prepare& prepare) {
    std::filesystem::remove(board_path());
    CopyBoard(KESMOR_DEMO_DIR, board_path().string());
    if (prepare) prepare(board_path());
    options.directory = board_path();
    if (options.after.empty()) options.after = "stty -a";
    return TmuxSession(KESMOR_BINARY, options);
  }

  TmuxSession session_;
};

// A file of the demo board as checked in.
inline std::string DemoFile(std::string_view name) {
  return ReadBytes(std::filesystem::path(KESMOR_DEMO_DIR) / name);
}

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_DEMO_IN_TMUX_H_
