// What the subcommands write: text in the locale's charset, JSON, error lines and reports.
#ifndef KESMOR_CLI_SUBCOMMAND_OUTPUT_H_
#define KESMOR_CLI_SUBCOMMAND_OUTPUT_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cli/subcommand.h"
#include "platform/terminal_codes.h"

namespace kesmor {

// The charset of the locale's codeset for text (TextCharsetOfCodeset; LC_CTYPE as the caller has
// set it with setlocale): Latin-1 and Latin-9 show their own letters.
Charset LocaleCharset();

// Code page 437 text as its glyphs in the charset (AppendGlyph for every byte).
std::string ShownText(std::string_view cp437, Charset charset);

// UTF-8 text as a JSON string: quotes and backslashes escaped, control bytes as \u00XX, every
// other byte as it is.
std::string JsonString(std::string_view utf8);

// Writes all the bytes to the stream and flushes it: 0, or the errno value of the failure.
int WriteAll(std::FILE* stream, std::string_view bytes);

// One line on the context's error stream: "kesmor: ", the text (names in it already escaped), a
// line end.
void Say(const SubcommandContext& context, std::string_view line);

// A runtime error report on the context's error stream, its lines ended as a script reads them
// (LF, not the terminal's CR LF).
void WriteRuntimeReport(const SubcommandContext& context, std::string_view report);

// Runs a subcommand's work through the program's error boundary (EndOf) and gives its status.
// Nothing escapes it: a ProgramEnd (the runtime error report of a reader) puts its report on `err`
// as WriteRuntimeReport does (LF line ends, as every subcommand's report) and gives its status; any
// other exception the report of an unexpected failure and its error number, 162.
int RunGuarded(const SubcommandContext& context, const std::function<int()>& work);

}  // namespace kesmor

#endif  // KESMOR_CLI_SUBCOMMAND_OUTPUT_H_
