// `kesmor list`: the twenty slots, their descriptions and their files, as lines or as JSON.
#ifndef KESMOR_CLI_BOARD_LISTING_H_
#define KESMOR_CLI_BOARD_LISTING_H_

#include "cli/subcommand.h"
#include "platform/terminal_codes.h"

namespace kesmor {

// `kesmor list`: the twenty slots on `out`, each with its description and which of its files
// (BULLET<n>.BBS, BULLET<n>.CLR, whether or not ANSI files are on) exist, with their sizes. It
// reads KESMOR.CFG and KESMOR.DAT and lists the directory once; it changes nothing, takes no lock.
//
// Plain: one line per slot, five fields joined by a tab:
//   <n> <used|free> <plain> <ansi> <description>
// <plain> and <ansi> are the file's size in bytes, "-" when there is none, or what the name is
// when not a regular file ("symlink", "directory", "fifo", "socket", "chardev", "blockdev").
// The description is its code page 437 glyphs in the charset, without its trailing spaces (a
// free slot's is its 30 dots).
//
// JSON: one object, {"ansi_files":B,"slots":[...]}, one slot per line in the array:
//   {"slot":N,"free":B,"description":"...","plain":F,"ansi":F}
// The description is UTF-8 from code page 437 without its trailing spaces: every description is
// 30 characters, so padding it with spaces to 30 gives it back whole. F is null when there is no
// file, else {"name":"<the entry's own name>","type":"file","size":N} or, for another kind of
// entry, {"name":...,"type":"<kind as above>"}.
//
// Returns kOk. A KESMOR.CFG or KESMOR.DAT that cannot be read gives its runtime error report on
// `err` and the DOS error number; a directory that cannot be listed one line on `err` and the DOS
// error number; nothing is written on `out` then.
int ListBoard(const SubcommandContext& context, bool json, Charset charset);
// The same in the charset of the locale (LC_CTYPE, as set by the caller).
int ListBoard(const SubcommandContext& context, bool json);

}  // namespace kesmor

#endif  // KESMOR_CLI_BOARD_LISTING_H_
