#include "board/bulletin_install.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board_session.h"
#include "board/session_unit.h"
#include "operations/keys_ending.h"
#include "support/entry_board.h"
#include "support/faulty_file_system.h"

namespace kesmor {
namespace {

using testing::EntryBoard;
using testing::FaultyFileSystem;
using testing::kAnsiHeader;
using testing::kPlainHeader;

// An install writes each bulletin file once, header and source together, whatever the source:
// the slot's own files and the operator's TFILE and HEADER too, which stay as they were.
TEST(BulletinHeadersTest, AnInstallWritesEachBulletinFileOnceFromAnySource) {
  struct Case {
    std::string source;
    std::string content;  // the source's bytes as the install reads them
  };
  const std::vector<Case> cases = {
      {"NEW.TXT", "new text\r\n"},     {"BULLET7.BBS", "old plain\r\n"},
      {"BULLET7.CLR", "old ansi\r\n"}, {"TFILE", "stale tfile"},
      {"HEADER", "stale header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    FaultyFileSystem twin;  // outlives the board, whose KESMOR.DAT stays open on it
    EntryBoard board(/*ansi_files=*/true, {"1", "2", "3", "4", "5", "6"});
    board.WriteFile("NEW.TXT", "new text\r\n");
    board.WriteFile("BULLET7.BBS", "old plain\r\n");
    board.WriteFile("BULLET7.CLR", "old ansi\r\n");
    board.WriteFile("TFILE", "stale tfile");
    board.WriteFile("HEADER", "stale header");
    board.program().session.board.set_files(twin);
    {
      SessionUnit unit(board.program().session);
      InstallBulletin(board.program().session, 7, c.source, c.source);
      unit.End(Verdict::kDone,
               KeysEnding(board.program(), Redraw::kNothing, 0, CursorAtEnd::kUntouched));
    }
    EXPECT_EQ(board.ReadFile("BULLET7.BBS"), std::string(kPlainHeader) + c.content);
    EXPECT_EQ(board.ReadFile("BULLET7.CLR"), std::string(kAnsiHeader) + c.content);
    EXPECT_EQ(board.ReadFile("TFILE"), "stale tfile");
    EXPECT_EQ(board.ReadFile("HEADER"), "stale header");
    int creates = 0;
    for (const std::string& call : twin.log())
      creates += call.starts_with("create .BULLET7") ? 1 : 0;
    EXPECT_EQ(creates, 2);
  }
}

// The work files' rule, in its order: a TFILE that could not be set aside fails the unit before
// anything is written; then a HEADER that could not be ends the program with error 5 at its
// create place, the plain file's unless only the ANSI file gets a header.
TEST(BulletinHeadersTest, WorkFilesInTheWayFailTheUnitOrEndTheProgram) {
  struct Case {
    std::string name;
    bool read_only_tfile;
    bool read_only_header;
    BulletinKind kind;
    std::string report;  // empty: the unit fails and the program goes on
  };
  const std::vector<Case> cases = {
      {"read-only TFILE", true, false, BulletinKind::kPlain, ""},
      {"read-only TFILE and HEADER", true, true, BulletinKind::kPlain, ""},
      {"read-only HEADER", false, true, BulletinKind::kPlain,
       "Runtime error 005 at 0211:0202.\r\n"},
      {"read-only HEADER, ANSI file", false, true, BulletinKind::kAnsi,
       "Runtime error 005 at 0211:0212.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntryBoard board(/*ansi_files=*/true, {"1", "2", "3", "4", "5", "6", "7"});
    board.WriteFile("NEW.TXT", "new text\r\n");
    board.WriteFile("TFILE", "stale tfile");
    board.WriteFile("HEADER", "stale header");
    if (c.read_only_tfile) board.MakeReadOnly("TFILE");
    if (c.read_only_header) board.MakeReadOnly("HEADER");
    const auto files = board.Files();
    BoardSession& session = board.program().session;
    std::string report;
    try {
      SessionUnit unit(board.program().session);
      if (HeaderWorkFilesAllow(session, c.kind, {BulletinFileName(7, c.kind)})) {
        InstallWithHeader(session, 7, c.kind, "NEW.TXT");
      }
      EXPECT_TRUE(session.work.unit_failed());
      unit.End(Verdict::kDone,
               KeysEnding(board.program(), Redraw::kNothing, 0, CursorAtEnd::kUntouched));
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 5);
      report = end.report;
    }
    EXPECT_EQ(report, c.report);
    EXPECT_TRUE(board.outcomes().empty());
    EXPECT_EQ(board.Files(), files);
  }
}

// A bulletin file that cannot be replaced fails its install first, whatever the work files are:
// the tone at the keys, as the copy before the header steps always gave, never an ending.
TEST(BulletinHeadersTest, AReadOnlyBulletinFailsBeforeTheWorkFilesAreLookedAt) {
  EntryBoard board(/*ansi_files=*/true, {"1", "2", "3", "4", "5", "6", "7"});
  board.WriteFile("NEW.TXT", "new text\r\n");
  board.WriteFile("BULLET7.CLR", "old ansi\r\n");
  board.MakeReadOnly("BULLET7.CLR");
  board.WriteFile("HEADER", "stale header");
  board.MakeReadOnly("HEADER");
  const auto files = board.Files();
  SessionUnit unit(board.program().session);
  InstallBulletin(board.program().session, 7, "NEW.TXT", "NEW.TXT");
  EXPECT_TRUE(board.program().session.work.unit_failed());
  unit.End(Verdict::kDone,
           KeysEnding(board.program(), Redraw::kNothing, 0, CursorAtEnd::kUntouched));
  EXPECT_EQ(board.Files(), files);
}

// A bulletin file to put the header in front of that is not there ends the program with error 2;
// an old TFILE never stands in for it, and the board is put back as it was.
TEST(BulletinHeadersTest, MissingSourceEndsTheProgramWithFileNotFound) {
  EntryBoard board(/*ansi_files=*/false, {});
  board.WriteFile("TFILE", "stale");
  const auto before = board.Files();
  try {
    SessionUnit unit(board.program().session);
    InstallWithHeader(board.program().session, 9, BulletinKind::kPlain, "GONE.TXT");
    ADD_FAILURE() << "the program went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 2);
    EXPECT_EQ(end.report, "Runtime error 002 at 0211:0101.\r\n");
  }
  EXPECT_EQ(board.Files(), before);
}

}  // namespace
}  // namespace kesmor
