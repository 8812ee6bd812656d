// `kesmor check`'s report: the board worked on, then each finding, as lines or as JSON.
#include "cli/board_check.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/printable_name.h"
#include "base/program_end.h"
#include "board/board_findings.h"
#include "cli/board_open.h"
#include "cli/subcommand_output.h"
#include "store/board_lock.h"

namespace kesmor {
namespace {

// The line that says the board is being worked on, split as a finding's.
struct WorkedOn {
  LockHolder holder;
  std::string text;
  std::string fix;
};

// Keeps what is wrong and what clears it apart, as a finding does, so the plain report can join
// them with "; " and the JSON can give each its own key. A holder that HolderText has no words for
// becomes "another program".
WorkedOn WorkedOnBy(const LockHolder& holder) {
  const std::string by = HolderText(holder);
  return {holder,
          "the board is being worked on by " + (by.empty() ? "another program" : by) +
              ": what a running command leaves on its way is not reported",
          "run kesmor check again once it is done"};
}

// The worked_on key is left out altogether when no holder was seen, while findings is there even
// when empty, so a reader can count on the array.
std::string JsonReport(const std::optional<WorkedOn>& worked_on,
                       const std::vector<Finding>& findings) {
  std::string json = "{";
  if (worked_on) {
    const LockHolder& holder = worked_on->holder;
    json += "\"worked_on\":{\"pid\":" +
            (holder.pid > 0 ? std::to_string(holder.pid) : std::string("null")) + ",\"user\":" +
            (holder.pid > 0 && holder.user
                 ? JsonString(PrintableName(PrintableUserName(*holder.user), /*utf8=*/true))
                 : std::string("null")) +
            ",\"text\":" + JsonString(worked_on->text) + ",\"fix\":" + JsonString(worked_on->fix) +
            "},";
  }
  json += "\"findings\":[";
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const Finding& finding = findings[i];
    // The line break comes before each finding, not after it, so an empty list closes as "[]" on
    // one line and the closing bracket needs its own break only when something was listed.
    json += i == 0 ? "\n" : ",\n";
    // Slot 0 stands for a finding that belongs to no slot and is given as null.
    json += "{\"kind\":" + JsonString(finding.kind) + ",\"file\":" + JsonString(finding.file) +
            ",\"slot\":" + (finding.slot == 0 ? "null" : std::to_string(finding.slot)) +
            ",\"text\":" + JsonString(finding.text) + ",\"fix\":" + JsonString(finding.fix) + "}";
  }
  return json + (findings.empty() ? "]}\n" : "\n]}\n");
}

// The report is gathered whole before anything is written, so a directory that cannot be listed
// leaves the output empty.
int Check(const SubcommandContext& context, bool json) {
  BoardDirectory board;
  if (int status = OpenBoard(context, &board)) return status;
  const BoardLook look = LookOverBoard(board, /*utf8_names=*/json);
  if (look.listing_error != 0) return ListingFailed(context, board, look.listing_error);
  const std::vector<Finding>& findings = look.findings;
  std::optional<WorkedOn> worked_on;
  if (look.worked_on) worked_on = WorkedOnBy(*look.worked_on);
  std::string report;
  if (json) {
    report = JsonReport(worked_on, findings);
  } else {
    if (worked_on) report = worked_on->text + "; " + worked_on->fix + "\n";
    for (const Finding& finding : findings) report += finding.text + "; " + finding.fix + "\n";
  }
  // A failed write is judged before the findings: its error number replaces kFindings or
  // kBoardBusy, since the caller did not get the full report.
  if (int error = WriteAll(context.out, report)) {
    WriteAll(context.err,
             std::string("kesmor: cannot write the findings: ") + std::strerror(error) + "\n");
    return DosErrorFromErrno(error);
  }
  // Findings outrank the lock: with both present the status is kFindings, and kBoardBusy is left
  // for a board with a holder and no findings.
  if (!findings.empty()) return exit_status::kFindings;
  return worked_on ? exit_status::kBoardBusy : exit_status::kOk;
}

}  // namespace

int CheckBoard(const SubcommandContext& context, bool json) {
  return RunGuarded(context, [&] { return Check(context, json); });
}

}  // namespace kesmor
