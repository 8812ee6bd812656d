#include "cli/subcommand_output.h"

#include <langinfo.h>

#include <cerrno>
#include <cstdio>
#include <exception>

#include "base/cp437.h"
#include "base/printable_name.h"
#include "base/program_end.h"
#include "store/dos_text_file.h"

namespace kesmor {
namespace {

// Code page 437's letters and signs at 80h to 9Fh without their accents, as the screen shows them
// in code page 437: Ç ü é ... ¢ £ ¥ ₧ ƒ.
constexpr char kUnaccented[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPf";

}  // namespace

Charset LocaleCharset() { return CharsetOfCodeset(nl_langinfo(CODESET)); }

void AppendShown(uint8_t byte, Charset charset, std::string* out) {
  switch (charset) {
    case Charset::kUtf8:
      AppendUtf8(Cp437ToUnicode(byte), out);
      return;
    case Charset::kCp437:
      if (byte >= 0x80 && byte <= 0x9F) {
        out->push_back(kUnaccented[byte - 0x80]);
        return;
      }
      if (byte >= 0x20 && byte != 0x7F) {
        out->push_back(static_cast<char>(byte));
        return;
      }
      break;
    case Charset::kAscii:
      break;
  }
  out->push_back(Cp437ToAscii(byte));
}

std::string ShownText(std::string_view cp437, Charset charset) {
  std::string shown;
  for (char c : cp437) AppendShown(static_cast<uint8_t>(c), charset, &shown);
  return shown;
}

int WriteAll(std::FILE* stream, std::string_view bytes) {
  errno = 0;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
    return errno != 0 ? errno : EIO;
  }
  if (std::fflush(stream) != 0) return errno != 0 ? errno : EIO;
  return 0;
}

int RunGuarded(const SubcommandContext& context, const std::function<int()>& work) {
  try {
    return work();
  } catch (const ProgramEnd& end) {
    WriteAll(context.err, end.report);
    return end.status;
  } catch (const std::exception& failure) {
    WriteAll(context.err, "kesmor: " + PrintableName(failure.what()) + "\n");
    return kDosGeneralFailure;
  }
}

}  // namespace kesmor
