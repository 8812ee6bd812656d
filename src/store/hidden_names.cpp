// The program's hidden names: ".<name>.kesmor-<kind>-<n>" made and recognised.
#include "store/hidden_names.h"

#include <array>

namespace kesmor {
namespace {

// Building and parsing hidden names share one table of infixes, so a name HiddenPath makes for a
// listed kind is one ParseHiddenName can take apart again.
struct KindText {
  HiddenKind kind;
  std::string_view infix;
};

constexpr std::array<KindText, 3> kKinds = {{
    {HiddenKind::kNew, ".kesmor-new-"},
    {HiddenKind::kKept, ".kesmor-kept-"},
    {HiddenKind::kJournal, ".kesmor-journal-"},
}};

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::filesystem::path HiddenPath(const std::filesystem::path& of, HiddenKind kind, unsigned n) {
  std::string name = "." + of.filename().string();
  for (const KindText& k : kKinds) {
    if (k.kind == kind) name += k.infix;
  }
  return of.parent_path() / (name + std::to_string(n));
}

std::optional<HiddenEntry> ParseHiddenName(std::string_view entry) {
  if (entry.size() < 2 || entry[0] != '.') return std::nullopt;
  const std::string_view rest = entry.substr(1);
  for (const KindText& k : kKinds) {
    // The last infix counts, as the original's own name may contain one; at 0 that name would be
    // empty.
    const std::size_t at = rest.rfind(k.infix);
    if (at == std::string_view::npos || at == 0) continue;
    // A failed tail moves on to the next kind: ".A.kesmor-new-1.kesmor-kept-2" fails as kNew on
    // "1.kesmor-kept-2", then matches kKept with original "A.kesmor-new-1".
    if (!AllDigits(rest.substr(at + k.infix.size()))) continue;
    return HiddenEntry{k.kind, std::string(rest.substr(0, at))};
  }
  return std::nullopt;
}

}  // namespace kesmor
