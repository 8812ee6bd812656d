// The board's names: the list of them, a bulletin file's slot, and the letter-case compare.
#include "base/board_names.h"

#include <array>

namespace kesmor {
namespace {

// Compares plain ranges instead of calling toupper, so the locale has no say and bytes above 127
// pass through unchanged.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// BULLET1.BBS to BULLET20.CLR in any letter case, the number without leading zeros.
bool IsSlotFileName(std::string_view name) {
  // Six letters, one or two digits and a four-character extension make 11 or 12; checking this
  // first keeps every substr and index below in range.
  if (name.size() < 11 || name.size() > 12 || !SameIgnoringCase(name.substr(0, 6), "BULLET")) {
    return false;
  }
  const std::string_view extension = name.substr(name.size() - 4);
  if (!SameIgnoringCase(extension, ".BBS") && !SameIgnoringCase(extension, ".CLR")) return false;
  const std::string_view number = name.substr(6, name.size() - 10);
  if (number[0] < '1' || number[0] > '9') return false;
  if (number.size() == 1) return true;
  // A first digit of 1 admits 10 to 19, and 20 is the only other pair, so BULLET21.BBS fails. This
  // limit is spelled out here and must change together with kSlotCount.
  return number[1] >= '0' && number[1] <= '9' && (number[0] == '1' || number == "20");
}

}  // namespace

std::string BulletinFileName(int n, BulletinKind kind) {
  return "BULLET" + SlotNumberText(n) + (kind == BulletinKind::kPlain ? ".BBS" : ".CLR");
}

// The cut bounds the length, not the value: 120 would give "12", another slot's number, so callers
// must keep n within 1 to kSlotCount.
std::string SlotNumberText(int n) { return std::to_string(n).substr(0, 2); }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = Upper(c);
  return upper;
}

const std::vector<std::string>& BoardNames() {
  // Built once, on the first call; later calls return the same vector, so the reference stays
  // valid between calls.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all = {kConfigurationFileName, kDataFileName, kPlainMenuFileName,
                                    kAnsiMenuFileName};
    for (int n = 1; n <= kSlotCount; ++n) {
      all.push_back(BulletinFileName(n, BulletinKind::kPlain));
      all.push_back(BulletinFileName(n, BulletinKind::kAnsi));
    }
    for (const char* work :
         {kParkedPlainFileName, kParkedAnsiFileName, kWorkFileName, kHeaderFileName}) {
      all.push_back(work);
    }
    return all;
  }();
  return names;
}

int SlotOfFileName(std::string_view name) {
  for (int n = 1; n <= kSlotCount; ++n) {
    // Comparing with generated names means BULLET07.BBS matches no slot and yields 0.
    if (SameIgnoringCase(name, BulletinFileName(n, BulletinKind::kPlain)) ||
        SameIgnoringCase(name, BulletinFileName(n, BulletinKind::kAnsi))) {
      return n;
    }
  }
  return 0;
}

bool IsBoardFileName(std::string_view name) {
  // The size must equal the number of names: a larger one would leave empty views, which an empty
  // name would match.
  static constexpr std::array<std::string_view, 7> kNames = {
      kDataFileName,       kPlainMenuFileName, kAnsiMenuFileName, kParkedPlainFileName,
      kParkedAnsiFileName, kWorkFileName,      kHeaderFileName};
  for (std::string_view board_name : kNames) {
    if (SameIgnoringCase(name, board_name)) return true;
  }
  return IsSlotFileName(name);
}

}  // namespace kesmor
