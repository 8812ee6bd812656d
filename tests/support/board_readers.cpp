/*
 * Watches a board's files as callers would see them while something changes the board, and judges
 * afterwards whether a reader could have met a missing, mixed or outdated file. LookAtName takes
 * one sight of one name, NameTraces strings the sights of a name together, and its Breaches
 * compares them with the board before and after. ReaderThreads does the looking from several
 * threads, each writing to its own NameTraces without a lock, so Stop must have joined them before
 * the traces are judged.
 */
#include "support/board_readers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace kesmor::testing {
namespace {

bool Holds(const NameSight& sight) { return sight.kind == NameSight::Kind::kFile; }

// The start of a content, line ends shown, for a breach's line.
std::string Shown(const std::string& bytes) {
  // The limit counts original bytes, before line ends grow to two characters; the length at the
  // end is that of the whole content.
  constexpr std::size_t kMost = 40;
  std::string shown;
  for (const char c : bytes.substr(0, kMost)) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
      shown += '?';
    } else {
      shown += c;
    }
  }
  return "\"" + shown + (bytes.size() > kMost ? "...\"" : "\"") + " (" +
         std::to_string(bytes.size()) + " bytes)";
}

// A name that is not in the map counts as missing, so an empty `also` allows no further content.
NameSight Sight(const BoardSight& board, const std::string& name) {
  const auto found = board.find(name);
  return found == board.end() ? NameSight{} : found->second;
}

}  // namespace

// Gives 43 names: 3 fixed ones and two for each of 20 bulletins. The list is built once, and the
// reference stays valid.
const std::vector<std::string>& CallerNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all = {"KESMOR.DAT", "BULLETIN.BBS", "BULLETIN.CLR"};
    for (int n = 1; n <= 20; ++n) {
      all.push_back("BULLET" + std::to_string(n) + ".BBS");
      all.push_back("BULLET" + std::to_string(n) + ".CLR");
    }
    return all;
  }();
  return names;
}

NameSight LookAtName(const std::filesystem::path& board, const std::string& name) {
  const std::string path = (board / name).string();
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    // ENOENT alone means missing; a refused permission, for example, is kOther and gets reported
    // as an error.
    if (errno == ENOENT) return NameSight{};
    return NameSight{NameSight::Kind::kOther, std::string("open: ") + std::strerror(errno)};
  }
  NameSight sight{NameSight::Kind::kFile, ""};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    sight = NameSight{NameSight::Kind::kOther, "no regular file"};
  } else {
    char piece[65536];
    for (;;) {
      // The reads share one descriptor, so a file renamed over the name meanwhile does not mix
      // into these bytes. A file rewritten in place can, and then shows up as a third content.
      const ssize_t got = ::read(fd, piece, sizeof piece);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        sight = NameSight{NameSight::Kind::kOther, std::string("read: ") + std::strerror(errno)};
        break;
      }
      if (got == 0) break;
      sight.bytes.append(piece, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return sight;
}

// The names are opened one after another, so this is the state of one moment only while nothing
// changes the board.
BoardSight LookAtBoard(const std::filesystem::path& board, const std::vector<std::string>& names) {
  BoardSight sight;
  for (const std::string& name : names) sight[name] = LookAtName(board, name);
  return sight;
}

void NameTraces::Record(const std::string& name, const NameSight& sight,
                        const std::string& moment) {
  ++sights_;
  std::vector<Step>& steps = traces_[name];
  // Compares with the last step alone: sights A, A, B, A leave the steps A, B, A and a count of 4.
  // The moment kept is the first of a run of equal sights.
  if (!steps.empty() && steps.back().sight == sight) return;
  steps.push_back(Step{sight, moment});
}

void NameTraces::RecordBoard(const BoardSight& sight, const std::string& moment) {
  for (const auto& [name, seen] : sight) Record(name, seen, moment);
}

std::vector<std::string> NameTraces::Breaches(const BoardSight& before, const BoardSight& after,
                                              Passage passage, const BoardSight& also) const {
  std::vector<std::string> breaches;
  // Names without a recorded sight are not judged, even when the two ends differ.
  for (const auto& [name, steps] : traces_) {
    const NameSight old_one = Sight(before, name);
    const NameSight new_one = Sight(after, name);
    const NameSight other = Sight(also, name);
    const bool held_throughout = Holds(old_one) && Holds(new_one);
    auto allowed = [&](const std::string& bytes) {
      return (Holds(old_one) && bytes == old_one.bytes) ||
             (Holds(new_one) && bytes == new_one.bytes) || (Holds(other) && bytes == other.bytes);
    };
    bool missing = false;
    bool third = false;
    bool error = false;
    bool back = false;
    bool seen_new = false;
    // Starts from the state before, so a first sight that differs from it already counts as a
    // turn.
    bool present = Holds(old_one);
    std::vector<std::string> turns;  // the moments a name appeared or disappeared at
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Step& step = steps[i];
      const NameSight& sight = step.sight;
      if (sight.kind == NameSight::Kind::kOther) {
        if (!error) breaches.push_back(name + ": " + sight.bytes + " at " + step.moment);
        error = true;
        // An error leaves `present` alone, so it does not count as a disappearance.
        continue;
      }
      const bool holds = Holds(sight);
      if (holds != present) {
        turns.push_back((holds ? "appeared at " : "disappeared at ") + step.moment);
        present = holds;
      }
      if (!holds) {
        if (held_throughout && !missing) {
          // Equal neighbours were merged when recorded, so the next step is the first look that
          // found something else.
          breaches.push_back(name + ": missing at " + step.moment + "; back at " +
                             (i + 1 < steps.size() ? steps[i + 1].moment : "the end"));
        }
        missing = missing || held_throughout;
        continue;
      }
      if (!allowed(sight.bytes)) {
        if (!third) {
          breaches.push_back(name + ": a third content " + Shown(sight.bytes) + " at " +
                             step.moment);
        }
        third = true;
        continue;
      }
      // Equal ends are left out, since the same bytes would count as new and old at once. With
      // differing ends, the sights old, new, old set seen_new at the second and give the breach at
      // the third.
      if (passage == Passage::kOnce && held_throughout && old_one != new_one) {
        if (sight.bytes == new_one.bytes) seen_new = true;
        if (sight.bytes == old_one.bytes && seen_new && !back) {
          breaches.push_back(name + ": its old file again after its new one at " + step.moment);
          back = true;
        }
      }
    }
    // Closes the gap between the last look and the state after, so the number of turns fits the
    // two ends: odd when just one of them holds a file, even otherwise.
    if (Holds(new_one) != present)
      turns.push_back(Holds(new_one) ? "appeared at the end" : "disappeared at the end");
    if (held_throughout) continue;  // a missing look is told above
    // Names held at both ends are gone by now, so equal ends mean no file at either. A file that
    // came and went makes 2 turns: too many for kOnce, which allows 0, but within the 2 of
    // kThereAndBack. A name created by the command may turn once, so 3 turns are a breach.
    const std::size_t most = Holds(old_one) != Holds(new_one) ? 1
                             : passage == Passage::kOnce      ? 0
                                                              : 2;
    if (turns.size() > most) {
      std::string breach = name + ": appeared or disappeared " + std::to_string(turns.size()) +
                           " times (at most " + std::to_string(most) + "):";
      for (const std::string& turn : turns) breach += "\n    " + turn;
      breaches.push_back(std::move(breach));
    }
  }
  return breaches;
}

ReaderThreads::ReaderThreads(std::filesystem::path board, int count, std::vector<std::string> names)
    : board_(std::move(board)),
      names_(std::move(names)),
      traces_(static_cast<std::size_t>(count)),
      looks_(static_cast<std::size_t>(count)) {
  // Threads start once traces_ and looks_ have their final size; resizing them later would pull
  // the elements away from running readers.
  for (std::size_t i = 0; i < traces_.size(); ++i) threads_.emplace_back([this, i] { Loop(i); });
}

// Joins before the members go, since destroying a thread that is still joinable ends the program.
ReaderThreads::~ReaderThreads() { Stop(); }

// May be called again, as joined threads are passed over. A reader finishes the look it is in
// before it ends.
void ReaderThreads::Stop() {
  stop_ = true;
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void ReaderThreads::Loop(std::size_t index) {
  // Each reader starts at another name, so that the names are not all looked at in one order.
  const std::size_t count = names_.size();
  // With an empty list the inner loop does not run, so there is no remainder by zero, and the
  // thread spins until stop_.
  for (std::size_t round = 0; !stop_; ++round) {
    for (std::size_t j = 0; j < count && !stop_; ++j) {
      // With the 43 default names, reader 0 starts at KESMOR.DAT and reader 1 at index 7,
      // BULLET3.BBS.
      const std::string& name = names_[(j + index * 7) % count];
      traces_[index].Record(name, LookAtName(board_, name),
                            "reader " + std::to_string(index) + ", round " + std::to_string(round));
      // Relaxed order is enough for a plain count, which looks() may read while the readers run;
      // the traces rely on the join in Stop instead.
      looks_[index].fetch_add(1, std::memory_order_relaxed);
    }
  }
}

// A breach seen by two readers is listed twice, told apart by the reader number in its moment.
std::vector<std::string> ReaderThreads::Breaches(const BoardSight& before, const BoardSight& after,
                                                 Passage passage, const BoardSight& also) const {
  std::vector<std::string> all;
  for (const NameTraces& traces : traces_) {
    for (std::string& breach : traces.Breaches(before, after, passage, also)) {
      all.push_back(std::move(breach));
    }
  }
  return all;
}

std::size_t ReaderThreads::looks() const {
  std::size_t all = 0;
  for (const std::atomic<std::size_t>& each : looks_) all += each.load(std::memory_order_relaxed);
  return all;
}

// Each line begins with its own line break, so the text can follow a message directly and is empty
// when there are no breaches.
std::string Lines(const std::vector<std::string>& breaches) {
  std::string lines;
  for (const std::string& breach : breaches) lines += "\n  " + breach;
  return lines;
}

}  // namespace kesmor::testing
