#ifndef KESMOR_CLI_SUBCOMMAND_OUTPUT_H_
#define KESMOR_CLI_SUBCOMMAND_OUTPUT_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cli/subcommand.h"
#include "platform/terminal_codes.h"

namespace kesmor {

// The charset of the locale's codeset (LC_CTYPE as the caller has set it with setlocale).
Charset LocaleCharset();

// Appends the glyph a code page 437 byte shows as on a PC screen, in the charset: its Unicode
// glyph in UTF-8; the byte itself in code page 437 unless a terminal would act on it (bytes 0 to
// 31 and 127, which get the ASCII stand-in, and 128 to 159, which an 8-bit terminal reads as C1
// controls: those letters lose their accents, as on the screen); the nearest ASCII otherwise.
// Never a control byte.
void AppendShown(uint8_t byte, Charset charset, std::string* out);

// Code page 437 text as its glyphs in the charset (AppendShown for every byte).
std::string ShownText(std::string_view cp437, Charset charset);

// Writes all the bytes to the stream and flushes it: 0, or the errno value of the failure.
int WriteAll(std::FILE* stream, std::string_view bytes);

// Runs a subcommand's work and gives its status. Nothing escapes it: a ProgramEnd (the runtime
// error report of a reader) puts its report on `err` and gives its status; any other exception
// gives one line on `err` and the DOS general failure, 162.
int RunGuarded(const SubcommandContext& context, const std::function<int()>& work);

}  // namespace kesmor

#endif  // KESMOR_CLI_SUBCOMMAND_OUTPUT_H_
