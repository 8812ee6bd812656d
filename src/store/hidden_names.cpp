#include "store/hidden_names.h"

#include <array>

namespace kesmor {
namespace {

struct KindText {
  HiddenKind kind;
  std::string_view infix;
};

constexpr std::array<KindText, 3> kKinds = {{
    {HiddenKind::kNew, ".kesmor-new-"},
    {HiddenKind::kKept, ".kesmor-kept-"},
    {HiddenKind::kJournal, ".kesmor-journal-"},
}};

constexpr std::array<std::string_view, 4> kOldNewFiles = {"KESMOR.DAT", "BULLETIN.BBS",
                                                          "BULLETIN.CLR", "HEADER"};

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
    const std::size_t at = rest.rfind(k.infix);
    if (at == std::string_view::npos || at == 0) continue;
    if (!AllDigits(rest.substr(at + k.infix.size()))) continue;
    return HiddenEntry{k.kind, std::string(rest.substr(0, at))};
  }
  constexpr std::string_view kOldCopy = ".kesmor-copy";
  if (rest.size() > kOldCopy.size() && rest.ends_with(kOldCopy)) {
    return HiddenEntry{HiddenKind::kNew,
                       std::string(rest.substr(0, rest.size() - kOldCopy.size()))};
  }
  for (std::string_view name : kOldNewFiles) {
    if (rest.size() == name.size() + 4 && rest.starts_with(name) && rest.ends_with(".new")) {
      return HiddenEntry{HiddenKind::kNew, std::string(name)};
    }
  }
  return std::nullopt;
}

}  // namespace kesmor
