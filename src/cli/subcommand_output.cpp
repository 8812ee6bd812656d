#include "cli/subcommand_output.h"

#include <langinfo.h>

#include <cerrno>
#include <cstdio>
#include <exception>

#include "base/cp437.h"
#include "base/program_end.h"
#include "store/dos_text_file.h"

namespace kesmor {

Charset LocaleCharset() { return CharsetOfCodeset(nl_langinfo(CODESET)); }

void AppendShown(uint8_t byte, Charset charset, std::string* out) {
  switch (charset) {
    case Charset::kUtf8:
      AppendUtf8(Cp437ToUnicode(byte), out);
      return;
    case Charset::kCp437:
      if (byte >= 0x20 && byte != 0x7F && (byte < 0x80 || byte > 0x9F)) {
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

std::string EscapedName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      escaped += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      escaped.push_back(c);
    } else {
      escaped += "\\x";
      escaped.push_back(kHex[byte >> 4]);
      escaped.push_back(kHex[byte & 0xF]);
    }
  }
  return escaped;
}

int WriteAll(std::FILE* stream, std::string_view bytes) {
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
    WriteAll(context.err, "kesmor: " + EscapedName(failure.what()) + "\n");
    return kDosGeneralFailure;
  }
}

}  // namespace kesmor
