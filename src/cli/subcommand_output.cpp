// The subcommands' output: shown text, JSON strings, whole writes, lines, reports, the guard.
#include "cli/subcommand_output.h"

#include <langinfo.h>

#include <cerrno>
#include <cstdio>

#include "base/program_end.h"
#include "store/dos_text_file.h"

namespace kesmor {
Charset LocaleCharset() { return TextCharsetOfCodeset(nl_langinfo(CODESET)); }

std::string ShownText(std::string_view cp437, Charset charset) {
  std::string shown;
  for (char c : cp437) AppendGlyph(static_cast<uint8_t>(c), charset, &shown);
  return shown;
}

std::string JsonString(std::string_view utf8) {
  std::string quoted = "\"";
  for (char c : utf8) {
    // Unsigned, so that bytes from 0x80 on stay out of the control range and UTF-8 sequences pass
    // through whole.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted.push_back('\\');
      quoted.push_back(c);
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      quoted += escape;
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "\"";
}

int WriteAll(std::FILE* stream, std::string_view bytes) {
  // Cleared so that an older error is not reported as this one; where the stream sets none, EIO
  // stands in and a failure never returns 0.
  errno = 0;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
    return errno != 0 ? errno : EIO;
  }
  // fwrite may only have filled the stream's buffer, so a full disk may first show here.
  if (std::fflush(stream) != 0) return errno != 0 ? errno : EIO;
  return 0;
}

void Say(const SubcommandContext& context, std::string_view line) {
  WriteAll(context.err, "kesmor: " + std::string(line) + "\n");
}

void WriteRuntimeReport(const SubcommandContext& context, std::string_view report) {
  std::string text;
  for (char byte : report) {
    if (byte != '\r') text.push_back(byte);
  }
  WriteAll(context.err, text);
}

// Keeps the two constants equal: the build stops if either is changed alone.
static_assert(kUnexpectedFailure == kDosGeneralFailure);

int RunGuarded(const SubcommandContext& context, const std::function<int()>& work) {
  // An ordinary status is wrapped with an empty report, so finished work and caught exceptions
  // come back in the same form and only the latter can have text to write.
  const ProgramEnd end = EndOf([&] { return ProgramEnd{work(), ""}; });
  if (!end.report.empty()) WriteRuntimeReport(context, end.report);
  return end.status;
}

}  // namespace kesmor
