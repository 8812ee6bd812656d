/*
 * Settles the command line through an optional exit status: an empty result lets the program run,
 * and a number ends it after one text is written.
 */
#include "shell/arguments.h"

#include <string_view>

namespace kesmor {
namespace {

constexpr std::string_view kHelp =
    "Usage: kesmor\n"
    "       kesmor --help | --version\n"
    "\n"
    "Keeps the twenty bulletins of a bulletin board in order and writes the bulletin menus\n"
    "BULLETIN.BBS and BULLETIN.CLR. Run it in the board directory: it reads KESMOR.CFG and\n"
    "KESMOR.DAT there, and every file it uses lies there. It takes no other arguments.\n"
    "\n"
    "Keys: A add, I insert, R revise, D delete, S swap, M move, P pack, C create the menus,\n"
    "X exit. Ctrl+C ends it at once without saving.\n"
    "\n"
    "It needs a terminal of at least 80 x 25 that can address the cursor. See kesmor(1).\n";

void Put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  // Flushed at once, so the text does not wait in the stream's buffer.
  std::fflush(stream);
}

}  // namespace

std::optional<int> HandleArguments(int argc, const char* const* argv, std::FILE* out,
                                   std::FILE* errors) {
  if (argc <= 1) return std::nullopt;
  const std::string_view first = argv[1];
  // The option must stand alone: `kesmor --help --version` has argc 3, passes both tests and is
  // refused with 64.
  if (argc == 2 && first == "--help") {
    Put(out, kHelp);
    return 0;
  }
  if (argc == 2 && first == "--version") {
    // KESMOR_VERSION must be a string literal, since it is joined to its neighbours at compile
    // time.
    Put(out, "kesmor " KESMOR_VERSION "\n");
    return 0;
  }
  Put(errors,
      "kesmor: takes no arguments; run it in the board directory (kesmor --help for more)\n");
  return kArgumentsRefused;
}

}  // namespace kesmor
