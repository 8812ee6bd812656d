// `kesmor history`'s listing: each entry's time, user, command, slots, bytes and undo.
#include "cli/board_history_command.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/board_names.h"
#include "base/printable_name.h"
#include "base/program_end.h"
#include "board/history_bulletins.h"
#include "board/history_entries.h"
#include "cli/board_open.h"
#include "cli/subcommand_output.h"

namespace kesmor {
namespace {

using Bulletins = std::vector<BulletinBefore>;

// Second 0 in UTC gives "1970-01-01T00:00:00Z"; local time is written with a space and no zone. A
// time whose year does not fit a tm is given as its bare number of seconds, so a damaged or
// far-off value still shows. Even an eleven-character year needs only 27 characters, which the
// buffer holds.
std::string TimeText(std::int64_t seconds, bool utc) {
  const time_t at = static_cast<time_t>(seconds);
  tm parts{};
  if ((utc ? ::gmtime_r(&at, &parts) : ::localtime_r(&at, &parts)) == nullptr) {
    return std::to_string(seconds);
  }
  char text[32];
  const std::size_t length =
      std::strftime(text, sizeof text, utc ? "%Y-%m-%dT%H:%M:%SZ" : "%Y-%m-%d %H:%M:%S", &parts);
  return std::string(text, length);
}

// Bit n-1 stands for slot n, so 9 (binary 1001) gives slots 1 and 4, in rising order. Bits above
// kSlotCount are not looked at.
std::vector<int> Slots(std::uint32_t bits) {
  std::vector<int> slots;
  for (int n = 1; n <= kSlotCount; ++n) {
    if ((bits >> (n - 1) & 1U) != 0) slots.push_back(n);
  }
  return slots;
}

// The names the entry's unit changed, in the order it changed them.
std::vector<std::string> Names(const HistoryEntry& entry) {
  std::vector<std::string> names;
  for (const JournalRecord& left : entry.left) names.push_back(left.name);
  return names;
}

// What the listing adds for a marker: why its unit cannot be undone.
std::string UnkeptNote(const HistoryEntry& entry) {
  // Empty for an ordinary entry, so EntryLine can append the note without asking; the two leading
  // spaces are the gap the line has between its fields.
  if (!IsUnkeptEntry(entry.entry)) return "";
  return "  " + UnkeptText(entry.entry.size, entry.entry.bound);
}

// Begins with its own comma because it follows the last fixed key of the entry's object. For an
// ordinary entry the key is absent, not null.
std::string UnkeptJson(const HistoryEntry& entry) {
  if (!IsUnkeptEntry(entry.entry)) return "";
  return ",\"unkept\":{\"bytes\":" + std::to_string(entry.entry.size) +
         ",\"bound\":" + std::to_string(entry.entry.bound) + "}";
}

// The slots an entry touched as the listing names them: each with its bulletin's description
// before the command ("4 \"Local events\"", "3 free"), or the numbers alone where the entry keeps
// no table to tell them by.
std::string SlotsText(const HistoryEntry& entry, const std::optional<Bulletins>& before,
                      Charset charset) {
  std::string slots;
  // A table that was read decides the form even when it lists no slots: the bits are the fallback
  // only when there is no table at all. Bits 12 without one give "3,4".
  if (before) {
    for (const BulletinBefore& bulletin : *before) {
      slots += (slots.empty() ? "" : ", ") + std::to_string(bulletin.slot) +
               (bulletin.free ? std::string(" free")
                              : " \"" + ShownText(bulletin.description, charset) + "\"");
    }
  } else {
    for (int slot : Slots(entry.entry.slots))
      slots += (slots.empty() ? "" : ",") + std::to_string(slot);
  }
  // A dash holds the field's place when no slot was touched.
  return slots.empty() ? "-" : slots;
}

// Null says the entry keeps no table to tell the descriptions by; an empty array says there was
// one and no slot was listed from it.
std::string BulletinsJson(const std::optional<Bulletins>& before) {
  if (!before) return "null";
  std::string json;
  for (const BulletinBefore& bulletin : *before) {
    // A free slot's description is null, so its filler text is not taken for a bulletin's name.
    json += std::string(json.empty() ? "" : ",") + "{\"slot\":" + std::to_string(bulletin.slot) +
            ",\"free\":" + (bulletin.free ? "true" : "false") + ",\"description\":" +
            (bulletin.free ? std::string("null")
                           : JsonString(ShownText(bulletin.description, Charset::kUtf8))) +
            "}";
  }
  return "[" + json + "]";
}

// One entry as a line of the listing.
std::string EntryLine(const HistoryView& view, const HistoryEntry& entry,
                      const std::optional<Bulletins>& before, Charset charset) {
  const std::uint64_t n = entry.name.number;
  // Fields are parted by two spaces because the command and the descriptions may hold single ones.
  // The time is local here and UTC in the JSON.
  std::string line = std::to_string(n) + "  " + TimeText(entry.entry.time, false) + "  " +
                     PrintableUserName(entry.entry.owner) + "  " + EntryCommandText(entry) +
                     "  slots " + SlotsText(entry, before, charset) + "  " +
                     std::to_string(entry.entry.bytes) + " bytes";
  // Number 0 means no entry in both directions, so it adds nothing to the line. What this entry
  // undoes is stored in it; what undid it has to be looked up in the view.
  if (entry.entry.undoes != 0) line += "  undoes " + std::to_string(entry.entry.undoes);
  if (const std::uint64_t by = view.UndoneBy(n)) line += "  undone by " + std::to_string(by);
  return line + UnkeptNote(entry) + "\n";
}

// Slots always come from the entry's bits, so they are there even when bulletins is null. Trusted
// is fixed at true because the entries given here have passed that check; History builds the
// objects for refused ones itself.
std::string EntryJson(const HistoryView& view, const HistoryEntry& entry,
                      const std::optional<Bulletins>& before) {
  const std::uint64_t n = entry.name.number;
  std::string slots;
  for (int slot : Slots(entry.entry.slots))
    slots += (slots.empty() ? "" : ",") + std::to_string(slot);
  std::string names;
  for (const std::string& name : Names(entry)) {
    names += (names.empty() ? "" : ",") + JsonString(PrintableName(name, true));
  }
  const std::uint64_t by = view.UndoneBy(n);
  return "{\"number\":" + std::to_string(n) + ",\"trusted\":true,\"time\":\"" +
         TimeText(entry.entry.time, true) +
         "\",\"user\":" + JsonString(PrintableName(PrintableUserName(entry.entry.owner), true)) +
         ",\"what\":" + JsonString(PrintableName(entry.entry.text, true)) + ",\"slots\":[" + slots +
         "],\"bulletins\":" + BulletinsJson(before) + ",\"names\":[" + names +
         "],\"bytes\":" + std::to_string(entry.entry.bytes) +
         ",\"undoes\":" + (entry.entry.undoes != 0 ? std::to_string(entry.entry.undoes) : "null") +
         ",\"undone_by\":" + (by != 0 ? std::to_string(by) : "null") + UnkeptJson(entry) + "}";
}

// Works in a fixed order: read the view, judge again the entries refused as not ours, build a line
// for each entry, then sort. The second look must come before the lines, because UndoneBy and
// BulletinsBefore work from the view and should see the entries it brings back.
int History(const SubcommandContext& context, bool json) {
  BoardDirectory board;
  if (int status = OpenBoard(context, &board)) return status;
  FileSystem& files = board.files();
  int fd = -1;
  const int opened = OpenHistory(files, board.handle(), board.operators(), false, &fd);
  HistoryView view;
  OpenFile history;  // open to the end: the listing reads the tables the entries keep
  // A history that does not exist (ENOENT) takes neither branch: the view stays empty and the
  // listing is an empty one with kOk.
  if (opened == 0) {
    history = OpenFile(files, fd);
    if (int error = ReadHistory(files, fd, board.operators(), &view)) {
      Say(context,
          "cannot read the history " + ShownHistoryPath(board) + ": " + std::strerror(error));
      return DosErrorFromErrno(error);
    }
    // An entry refused for a second name may be one a unit is moving in meanwhile.
    std::vector<HistoryView::Refused> refused;
    // Only kNotOurs can be put right by a unit finishing its move, so entries refused for other
    // reasons are carried over without being read again.
    for (const HistoryView::Refused& each : view.refused) {
      if (each.trust != EntryTrust::kNotOurs) {
        refused.push_back(each);
        continue;
      }
      HistoryEntry entry;
      EntryTrust trust = each.trust;
      int error = 0;
      // An entry that gives no reading this time is dropped from both lists and gets no line.
      if (!ReadListedEntry(board, fd, each.name, &entry, &trust, &error)) continue;
      // Still refused, but with the reason found by the second reading, which may differ from the
      // first.
      if (trust != EntryTrust::kTrusted) {
        refused.push_back({each.name, trust});
        continue;
      }
      // Goes in before the first higher number, so a list in rising order stays so: 7 added to 3,
      // 5, 9 lands before the 9.
      const auto at =
          std::find_if(view.entries.begin(), view.entries.end(),
                       [&](const HistoryEntry& e) { return e.name.number > entry.name.number; });
      view.entries.insert(at, std::move(entry));
    }
    // Replaced only after the loop, which is still walking the old list.
    view.refused = std::move(refused);
  } else if (opened != ENOENT) {
    Say(context, "the history directory " + ShownHistoryPath(board) +
                     " is not the program's own: " + std::strerror(opened));
    return exit_status::kRefused;
  }
  // Newest first, the entries refused among them by number.
  struct Line {
    std::uint64_t number;
    std::string text;
  };
  std::vector<Line> lines;
  const Charset charset = LocaleCharset();
  for (const HistoryEntry& entry : view.entries) {
    // The tables are read through the open history directory, so it has to stay open until this
    // loop ends.
    const std::optional<Bulletins> before =
        history.is_open() ? BulletinsBefore(board, history.fd(), view, entry) : std::nullopt;
    lines.push_back({entry.name.number, json ? EntryJson(view, entry, before)
                                             : EntryLine(view, entry, before, charset)});
  }
  for (const HistoryView::Refused& refused : view.refused) {
    const std::string number = std::to_string(refused.name.number);
    // A refused entry shows only its number, file and problem; nothing read from its contents is
    // passed on.
    lines.push_back({refused.name.number,
                     json ? "{\"number\":" + number + ",\"trusted\":false,\"file\":" +
                                JsonString(PrintableName(refused.name.file, true)) +
                                ",\"problem\":" + JsonString(EntryTrustText(refused.trust)) + "}"
                          : number + "  refused: " + ShownHistoryPath(board, refused.name.file) +
                                " " + EntryTrustText(refused.trust) + "\n"});
  }
  // Stable, so where a trusted and a refused entry share a number, the trusted one stays first, as
  // it was added first.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.number > b.number; });
  std::string text = json ? "{\"entries\":[\n" : "";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i].text;
    // Plain lines already end in a line break. JSON objects do not, and take a comma after all but
    // the last; with no entries the array closes straight after its opening line.
    if (json) text += i + 1 < lines.size() ? ",\n" : "\n";
  }
  if (json) text += "]}\n";
  // Written in one go at the end, so a history that cannot be read puts nothing on the output.
  if (int error = WriteAll(context.out, text)) {
    WriteAll(context.err,
             std::string("kesmor: cannot write the history: ") + std::strerror(error) + "\n");
    return DosErrorFromErrno(error);
  }
  return exit_status::kOk;
}

}  // namespace

int ShowHistory(const SubcommandContext& context, bool json) {
  return RunGuarded(context, [&] { return History(context, json); });
}

}  // namespace kesmor
