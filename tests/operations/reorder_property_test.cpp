// Long random sequences of reordering and entry operations on a board whose every bulletin file
// has its own contents; after every step the board must still hold each bulletin whole, under the
// number its description stands at, and nothing else.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "operations/operations.h"
#include "support/reorder_bench.h"

namespace kesmor::testing {
namespace {

constexpr auto kTimeBudget = std::chrono::seconds(5);  // for each variant, all seeds together
// A loaded machine may use up the budget early; this many steps are run all the same, or the test
// would prove little.
constexpr int kMinimumSteps = 200;
constexpr int kStepsPerSeed = 250;
constexpr std::array<unsigned, 4> kSeeds = {11, 2024, 31337, 90210};

// What one bulletin in use must hold: its description and the exact bytes of its files.
struct Bulletin {
  std::string description;
  std::string plain;
  std::string ansi;
};

// The board as the operations promise to leave it. Descriptions and files of bulletins in use sit
// at exact numbers; files left under free slots (leftovers) may end under any free number, so
// only which of them exist is kept.
struct BoardModel {
  std::array<std::optional<Bulletin>, kSlotCount> slots;
  std::multiset<int> leftovers;
  std::map<std::string, std::string> initial_ansi_files;  // kept as they are with AnsiFiles off

  std::optional<Bulletin>& at(int n) { return slots[n - 1]; }
  bool IsFree(int n) const { return !slots[n - 1].has_value(); }
};

struct Variant {
  const char* name;
  bool ansi_files;
  bool leftovers;  // free slots holding files, as Add leaves them after an empty description
};

void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }

std::string Padded(std::string text) {
  text.resize(kDescriptionLength, ' ');
  return text;
}

class ReorderRun {
 public:
  ReorderRun(const Variant& variant, unsigned seed) : variant_(variant), random_(seed) {
    model_ = {};
    for (int n = 1; n <= kSlotCount; ++n) {
      if (Chance(55)) {
        const std::string name = "Bulletin " + std::to_string(n);
        bench_.PutBulletin(n, name);
        model_.at(n) = Bulletin{Padded(name), PlainContent(name), AnsiContent(name)};
      } else if (variant_.leftovers && Chance(40)) {
        const std::string name = "Leftover " + std::to_string(n);
        bench_.PutFilesUnderFreeSlot(n, name);
        model_.leftovers.insert(n);
        leftover_ids_[PlainContent(name)] = n;
        leftover_ids_[AnsiContent(name)] = n;
      }
    }
    for (int n = 1; n <= kSlotCount; ++n) {
      const std::string name = "BULLET" + std::to_string(n) + ".CLR";
      if (bench_.FileExists(name)) model_.initial_ansi_files[name] = bench_.ReadFile(name);
    }
    bench_.program().session.SaveTable();
  }

  // Runs one random operation and checks the board; false at the first fault.
  bool Step() {
    switch (Pick(5)) {
      case 0:
        Swap();
        break;
      case 1:
        Move();
        break;
      case 2:
        last_ = "pack";
        PackBulletins(bench_.program());
        Pack();
        break;
      case 3:
        DeleteAnsweredNo();
        break;
      default:
        Insert();
        break;
    }
    return Check();
  }

  const std::string& last() const { return last_; }

 private:
  bool Chance(int percent) { return Pick(100) < percent; }
  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }

  // A slot number answer: mostly 1 to 20, now and then one the operations refuse.
  std::string Answer() {
    static const std::array<const char*, 4> kRefused = {"0", "21", "", "-7"};
    if (Chance(8)) return kRefused[Pick(4)];
    return std::to_string(1 + Pick(kSlotCount));
  }
  static int Number(const std::string& answer) {
    if (answer.empty()) return -10000;
    return std::stoi(answer);
  }
  static bool Valid(int n) { return n >= 1 && n <= kSlotCount; }

  void Swap() {
    const std::string a = Answer(), b = Answer();
    last_ = "swap " + a + " " + b;
    bench_.keyboard().Line(a).Line(b);
    SwapBulletins(bench_.program());
    const int na = Number(a), nb = Number(b);
    if (Valid(na) && Valid(nb)) std::swap(model_.at(na), model_.at(nb));
  }

  void Move() {
    const std::string s = Answer();
    const int ns = Number(s);
    const bool asks_target = Valid(ns) && !model_.IsFree(ns);
    const std::string t = asks_target ? Answer() : "";
    last_ = "move " + s + (asks_target ? " " + t : "");
    bench_.keyboard().Line(s);
    if (asks_target) bench_.keyboard().Line(t);
    MoveBulletin(bench_.program());
    const int nt = Number(t);
    if (!asks_target || !Valid(nt)) return;
    if (model_.IsFree(nt)) {
      std::swap(model_.at(ns), model_.at(nt));
      return;
    }
    std::vector<std::optional<Bulletin>> list(model_.slots.begin(), model_.slots.end());
    std::optional<Bulletin> moving = list[ns - 1];
    list.erase(list.begin() + (ns - 1));
    list.push_back(std::nullopt);
    list.insert(list.begin() + (nt - 1), moving);
    list.pop_back();
    std::copy(list.begin(), list.end(), model_.slots.begin());
  }

  void Pack() {
    std::vector<std::optional<Bulletin>> list;
    for (const auto& slot : model_.slots) {
      if (slot) list.push_back(slot);
    }
    list.resize(kSlotCount);
    std::copy(list.begin(), list.end(), model_.slots.begin());
  }

  void DeleteAnsweredNo() {
    const std::string n = Answer();
    last_ = "delete " + n + ", answered N";
    bench_.keyboard().Line(n);
    if (Valid(Number(n))) bench_.keyboard().Type(Chance(50) ? "N" : "n");
    DeleteBulletin(bench_.program());
  }

  // The model does not follow where leftovers go, so whether free slot n holds some now is read
  // from the board.
  bool HoldsLeftover(int n) const {
    const std::string number = std::to_string(n);
    return bench_.FileExists("BULLET" + number + ".BBS") ||
           (variant_.ansi_files && bench_.FileExists("BULLET" + number + ".CLR"));
  }

  void Insert() {
    const std::string n = Answer();
    const int nn = Number(n);
    last_ = "insert " + n;
    bench_.keyboard().Line(n);
    // Nothing may fall off the end: slot 20 must be free. Files left under it go with the insert.
    if (!Valid(nn) || !model_.IsFree(kSlotCount)) {
      InsertBulletin(bench_.program());
      return;
    }
    if (HoldsLeftover(kSlotCount)) {
      const int leftover = leftover_ids_.at(bench_.ReadFile("BULLET20.BBS"));
      model_.leftovers.erase(model_.leftovers.find(leftover));
    }
    const std::string name = "New " + std::to_string(++inserted_);
    const std::string plain_source = "NEW" + std::to_string(inserted_) + ".TXT";
    const std::string ansi_source = "NEW" + std::to_string(inserted_) + ".ANS";
    bench_.WriteFile(plain_source, PlainContent(name));
    bench_.WriteFile(ansi_source, AnsiContent(name));
    bench_.keyboard().Line(name).Line(plain_source);
    if (variant_.ansi_files) bench_.keyboard().Line(ansi_source);
    InsertBulletin(bench_.program());
    bench_.RemoveFile(plain_source);
    bench_.RemoveFile(ansi_source);
    for (int i = kSlotCount; i > nn; --i) model_.at(i) = model_.at(i - 1);
    // The two names differ, so only the plain file gets the form-feed header line.
    model_.at(nn) = Bulletin{Padded(name), "\x0c\r\n" + PlainContent(name), AnsiContent(name)};
  }

  bool Check() {
    const Program& program = bench_.program();
    bool ok = bench_.keyboard().remaining() == 0;
    EXPECT_EQ(bench_.keyboard().remaining(), 0u) << "keys left over";
    EXPECT_TRUE(program.session.data_changed);
    std::string data_file;
    for (int n = 1; n <= kSlotCount; ++n) {
      const std::string expected =
          model_.IsFree(n) ? std::string(kEmptySlotMarker) : model_.at(n)->description;
      ok = ok && program.session.table.slot(n) == expected;
      EXPECT_EQ(program.session.table.slot(n), expected) << "slot " << n;
      data_file += expected + "\r\n";
    }
    ok = ok && bench_.ReadFile("KESMOR.DAT") == data_file;
    EXPECT_EQ(bench_.ReadFile("KESMOR.DAT"), data_file);

    // Every file on the board must be accounted for, once.
    auto fault = [&](const std::string& what) {
      ADD_FAILURE() << what;
      ok = false;
    };
    std::set<std::string> seen;
    std::multiset<int> leftovers;
    for (const std::string& name : bench_.FileNames()) {
      if (name == "KESMOR.DAT") continue;
      int n = 0;
      char kind[4] = {};
      if (std::sscanf(name.c_str(), "BULLET%d.%3s", &n, kind) != 2 || !Valid(n) ||
          name != "BULLET" + std::to_string(n) + "." + kind) {
        fault("unexpected file " + name);
        continue;
      }
      seen.insert(name);
      const std::string bytes = bench_.ReadFile(name);
      const bool plain = std::string(kind) == "BBS";
      if (!plain && !variant_.ansi_files) {
        auto initial = model_.initial_ansi_files.find(name);
        if (initial == model_.initial_ansi_files.end() || initial->second != bytes) {
          fault(name + " changed with AnsiFiles off");
        }
      } else if (!model_.IsFree(n)) {
        if (bytes != (plain ? model_.at(n)->plain : model_.at(n)->ansi)) {
          fault(name + " holds \"" + bytes + "\", not its own bulletin's file");
        }
      } else {
        auto leftover = leftover_ids_.find(bytes);
        if (leftover == leftover_ids_.end()) {
          fault(name + " under a free slot holds \"" + bytes + "\"");
        } else if (plain) {
          leftovers.insert(leftover->second);
        } else if (bench_.ReadFile("BULLET" + std::to_string(n) + ".BBS") !=
                   PlainContent("Leftover " + std::to_string(leftover->second))) {
          fault(name + " is parted from its plain file");
        }
      }
    }
    for (int n = 1; n <= kSlotCount; ++n) {
      const std::string number = std::to_string(n);
      if (model_.IsFree(n)) continue;
      if (!seen.count("BULLET" + number + ".BBS")) fault("BULLET" + number + ".BBS is missing");
      if (variant_.ansi_files && !seen.count("BULLET" + number + ".CLR")) {
        fault("BULLET" + number + ".CLR is missing");
      }
    }
    if (!variant_.ansi_files) {
      for (const auto& [name, bytes] : model_.initial_ansi_files) {
        if (!seen.count(name)) fault(name + " is missing");
      }
    }
    if (leftovers != model_.leftovers) fault("files left under free slots were lost or copied");
    return ok;
  }

  Variant variant_;
  std::mt19937 random_;
  ReorderBench bench_{variant_.ansi_files, BoardStorage::kMemory};
  BoardModel model_;
  std::map<std::string, int> leftover_ids_;  // a leftover file's bytes -> its leftover's number
  int inserted_ = 0;
  std::string last_;
};

class ReorderPropertyTest : public ::testing::TestWithParam<Variant> {};

TEST_P(ReorderPropertyTest, NothingIsLostOrDuplicated) {
  const auto deadline = std::chrono::steady_clock::now() + kTimeBudget;
  int steps = 0;
  for (unsigned seed : kSeeds) {
    ReorderRun run(GetParam(), seed);
    for (int step = 1; step <= kStepsPerSeed; ++step) {
      if (steps >= kMinimumSteps && std::chrono::steady_clock::now() > deadline) break;
      const bool ok = run.Step();
      ++steps;
      ASSERT_TRUE(ok) << "seed " << seed << ", step " << step << ": " << run.last();
    }
  }
  RecordProperty("steps", steps);
}

INSTANTIATE_TEST_SUITE_P(Boards, ReorderPropertyTest,
                         ::testing::Values(Variant{"AnsiFiles", true, false},
                                           Variant{"AnsiFilesOff", false, false},
                                           Variant{"FilesUnderFreeSlots", true, true},
                                           Variant{"FilesUnderFreeSlotsAnsiOff", false, true}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace kesmor::testing
