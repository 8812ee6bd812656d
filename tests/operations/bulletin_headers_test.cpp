#include "session/bulletin_headers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations/bulletin_entry.h"
#include "operations/operation_unit.h"
#include "support/entry_board.h"
#include "support/faulty_file_system.h"

namespace kesmor {
namespace {

using testing::EntryBoard;
using testing::FaultyFileSystem;
using testing::kAnsiHeader;
using testing::kPlainHeader;

const std::vector<std::string> kSevenTaken = {"1", "2", "3", "4", "5", "6", "Seven"};

TEST(BulletinHeadersTest, BothFilesGetTheirHeaderLines) {
  EntryBoard board(/*ansi_files=*/true, kSevenTaken);
  PrependBulletinHeaders(board.program().session, 7, HeaderSelection::kBothFiles);
  EXPECT_EQ(board.commands(), (std::vector<std::string>{
                                  "/C COPY BULLET7.BBS TFILE > NUL",
                                  "/C COPY HEADER+TFILE BULLET7.BBS> NUL",
                                  "/C COPY BULLET7.CLR TFILE > NUL",
                                  "/C COPY HEADER+TFILE BULLET7.CLR > NUL",
                              }));
  EXPECT_EQ(board.ReadFile("BULLET7.BBS"), "\x0c\r\nplain 7\r\n");
  EXPECT_EQ(board.ReadFile("BULLET7.CLR"), "\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\nansi 7\r\n");
  EXPECT_EQ(kPlainHeader.size(), 3u);
  EXPECT_EQ(kAnsiHeader.size(), 22u);
  EXPECT_FALSE(board.FileExists("TFILE"));
  EXPECT_FALSE(board.FileExists("HEADER"));
}

TEST(BulletinHeadersTest, SelectionsWithAnsiFilesOnAndOff) {
  struct Case {
    bool ansi_files;
    HeaderSelection selection;
    bool plain_header;
    bool ansi_header;
  };
  const std::vector<Case> cases = {
      {true, HeaderSelection::kPlainFileOnly, true, false},
      {true, HeaderSelection::kAnsiFileOnly, false, true},
      {false, HeaderSelection::kBothFiles, true, false},
      {false, HeaderSelection::kPlainFileOnly, true, false},
      {false, HeaderSelection::kAnsiFileOnly, false, false},
  };
  for (const Case& c : cases) {
    EntryBoard board(c.ansi_files, kSevenTaken);
    board.WriteFile("BULLET7.CLR", "ansi 7\r\n");
    PrependBulletinHeaders(board.program().session, 7, c.selection);
    const std::string label =
        std::string(c.ansi_files ? "on " : "off ") + std::to_string(static_cast<int>(c.selection));
    EXPECT_EQ(board.ReadFile("BULLET7.BBS"),
              std::string(c.plain_header ? "\x0c\r\n" : "") + "plain 7\r\n")
        << label;
    EXPECT_EQ(board.ReadFile("BULLET7.CLR"),
              std::string(c.ansi_header ? "\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\n" : "") + "ansi 7\r\n")
        << label;
    EXPECT_EQ(board.commands().size(), (c.plain_header ? 2u : 0u) + (c.ansi_header ? 2u : 0u))
        << label;
  }
}

// A TFILE and a HEADER left from before are out of the way while the headers go on, and are
// there again, as they were, once the operation has ended.
TEST(BulletinHeadersTest, OldWorkFilesComeBackAfterTheOperation) {
  EntryBoard board(/*ansi_files=*/true, kSevenTaken);
  board.WriteFile("TFILE", "old tfile");
  board.WriteFile("HEADER", "old header");
  {
    OperationUnit unit(board.program());
    PrependBulletinHeaders(board.program().session, 7, HeaderSelection::kBothFiles);
    unit.End(CursorAtEnd::kUntouched);
  }
  EXPECT_EQ(board.ReadFile("BULLET7.BBS"), "\x0c\r\nplain 7\r\n");
  EXPECT_EQ(board.ReadFile("BULLET7.CLR"), "\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\nansi 7\r\n");
  EXPECT_EQ(board.ReadFile("TFILE"), "old tfile");
  EXPECT_EQ(board.ReadFile("HEADER"), "old header");
  EXPECT_EQ(board.Files().size(), 2u + 2 * 7 + 2);
}

// An install writes each bulletin once, header and source in one file, and is told as the copies
// and the header steps; where a source is a file those steps touch, or a work file left from
// before cannot be set aside, the steps run as they read, with the same files at the end.
TEST(BulletinHeadersTest, AnInstallWritesEachBulletinOnceAndIsToldAsTheSteps) {
  struct Case {
    std::string name;
    std::string source;
    bool read_only_tfile;
    int bulletin_writes;  // new files made beside BULLET7.BBS and BULLET7.CLR
    std::string content;  // the source's bytes as the install reads them
  };
  const std::vector<Case> cases = {
      {"one pass", "NEW.TXT", false, 2, "new text\r\n"},
      {"source is the slot's ANSI file", "BULLET7.CLR", false, 4, "old ansi\r\n"},
      {"source is TFILE", "TFILE", false, 4, "stale tfile"},
      {"read-only TFILE", "NEW.TXT", true, 2, "new text\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyFileSystem twin;  // outlives the board, whose KESMOR.DAT stays open on it
    EntryBoard board(/*ansi_files=*/true, {"1", "2", "3", "4", "5", "6"});
    board.WriteFile("NEW.TXT", "new text\r\n");
    board.WriteFile("BULLET7.CLR", "old ansi\r\n");
    board.WriteFile("TFILE", "stale tfile");
    if (c.read_only_tfile) board.MakeReadOnly("TFILE");
    board.program().board.set_files(twin);
    {
      OperationUnit unit(board.program());
      InstallBulletin(board.program().session, 7, c.source, c.source);
      unit.End(CursorAtEnd::kUntouched);
    }
    if (c.read_only_tfile) {
      // The copy to the read-only TFILE fails, as it always has: the board is put back.
      EXPECT_FALSE(board.FileExists("BULLET7.BBS"));
      EXPECT_EQ(board.ReadFile("BULLET7.CLR"), "old ansi\r\n");
      EXPECT_EQ(board.outcomes().back(), CommandOutcome::kFailed);
    } else {
      EXPECT_EQ(board.commands(), (std::vector<std::string>{
                                      "/C COPY " + c.source + " BULLET7.BBS > NUL",
                                      "/C COPY " + c.source + " BULLET7.CLR > NUL",
                                      "/C COPY BULLET7.BBS TFILE > NUL",
                                      "/C COPY HEADER+TFILE BULLET7.BBS> NUL",
                                      "/C COPY BULLET7.CLR TFILE > NUL",
                                      "/C COPY HEADER+TFILE BULLET7.CLR > NUL",
                                  }));
      EXPECT_EQ(board.outcomes(), std::vector<CommandOutcome>(6, CommandOutcome::kDone));
      EXPECT_EQ(board.ReadFile("BULLET7.BBS"), std::string(kPlainHeader) + c.content);
      EXPECT_EQ(board.ReadFile("BULLET7.CLR"), std::string(kAnsiHeader) + c.content);
      EXPECT_EQ(board.ReadFile("TFILE"), "stale tfile");
      EXPECT_FALSE(board.FileExists("HEADER"));
    }
    int creates = 0;
    for (const std::string& call : twin.log())
      creates += call.starts_with("create .BULLET7") ? 1 : 0;
    EXPECT_EQ(creates, c.bulletin_writes);
  }
}

// An old TFILE must not stand in for a bulletin that is not there: the check finds no copy and the
// program ends with error 2, with the board put back as it was.
TEST(BulletinHeadersTest, MissingBulletinEndsTheProgramWithFileNotFound) {
  EntryBoard board(/*ansi_files=*/false, {});
  board.WriteFile("TFILE", "stale");
  const auto before = board.Files();
  try {
    OperationUnit unit(board.program());
    PrependBulletinHeaders(board.program().session, 9, HeaderSelection::kPlainFileOnly);
    ADD_FAILURE() << "the program went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 2);
    EXPECT_TRUE(end.report.starts_with("Runtime error 002 at 0211:")) << end.report;
  }
  EXPECT_EQ(board.Files(), before);
}

}  // namespace
}  // namespace kesmor
