#include "cli/subcommand_output.h"

#include <langinfo.h>

#include <cerrno>
#include <cstdio>
#include <exception>

#include "base/printable_name.h"
#include "base/program_end.h"
#include "store/dos_text_file.h"

namespace kesmor {
Charset LocaleCharset() { return CharsetOfCodeset(nl_langinfo(CODESET)); }

std::string ShownText(std::string_view cp437, Charset charset) {
  std::string shown;
  for (char c : cp437) AppendGlyph(static_cast<uint8_t>(c), charset, &shown);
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

void Say(const SubcommandContext& context, std::string_view line) {
  WriteAll(context.err, "kesmor: " + std::string(line) + "\n");
}

int RunGuarded(const SubcommandContext& context, const std::function<int()>& work) {
  try {
    return work();
  } catch (const ProgramEnd& end) {
    WriteAll(context.err, end.report);
    return end.status;
  } catch (const std::exception& failure) {
    Say(context, PrintableName(failure.what()));
    return kDosGeneralFailure;
  }
}

}  // namespace kesmor
