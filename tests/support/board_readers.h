#ifndef KESMOR_TESTS_SUPPORT_BOARD_READERS_H_
#define KESMOR_TESTS_SUPPORT_BOARD_READERS_H_

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace kesmor::testing {

// The names a caller's node opens on a board: KESMOR.DAT, the two menus and every bulletin file.
const std::vector<std::string>& CallerNames();

// What a caller finds under one name when it opens the name and reads it to the end: nothing
// (ENOENT), a regular file's bytes, or something else (another errno value, or no regular file).
struct NameSight {
  enum class Kind { kMissing, kFile, kOther };
  Kind kind = Kind::kMissing;
  std::string bytes;  // kFile: every byte read; kOther: what went wrong
  bool operator==(const NameSight&) const = default;
};

NameSight LookAtName(const std::filesystem::path& board, const std::string& name);

using BoardSight = std::map<std::string, NameSight>;

// Every name of `names` as a caller finds it now.
BoardSight LookAtBoard(const std::filesystem::path& board,
                       const std::vector<std::string>& names = CallerNames());

// How strictly the sights between two ends are judged.
enum class Passage {
  // One command run through: a name holding a file at both ends holds one of those two at every
  // look and never the old one again once it held the new one; a name the command creates
  // appears once, a name it removes disappears once, a name free at both ends stays free.
  kOnce,
  // A rollback or a recovery may take a name's new file back to its old one, and a name free at
  // both ends may appear and go again; a name holding a file at both ends is still never missing.
  kThereAndBack,
};

// The sights of every name, one after another, each with the moment it was taken (consecutive
// equal sights are kept once), and the judgement of them.
class NameTraces {
 public:
  void Record(const std::string& name, const NameSight& sight, const std::string& moment);
  void RecordBoard(const BoardSight& sight, const std::string& moment);

  // The breaches of the reader rule between `before` and `after`, the board at the two ends, one
  // line each (the first of each kind for each name): a name missing, a third content, an error,
  // a name that came and went more often than the passage allows. `also` holds further contents a
  // name may show (the board after the command when a rollback ends before it).
  std::vector<std::string> Breaches(const BoardSight& before, const BoardSight& after,
                                    Passage passage, const BoardSight& also = {}) const;
  // The number of sights recorded, all names together.
  std::size_t sights() const { return sights_; }

 private:
  struct Step {
    NameSight sight;
    std::string moment;
  };
  std::map<std::string, std::vector<Step>> traces_;
  std::size_t sights_ = 0;
};

// Threads that open and read every caller's name in a tight loop, as callers' nodes do, each
// keeping its own traces, until Stop.
class ReaderThreads {
 public:
  ReaderThreads(std::filesystem::path board, int count,
                std::vector<std::string> names = CallerNames());
  ~ReaderThreads();
  ReaderThreads(const ReaderThreads&) = delete;
  ReaderThreads& operator=(const ReaderThreads&) = delete;

  // Ends the loops and waits for the threads.
  void Stop();
  // Every breach any reader saw (Stop first).
  std::vector<std::string> Breaches(const BoardSight& before, const BoardSight& after,
                                    Passage passage, const BoardSight& also = {}) const;
  // How many names the readers opened, all together, so far.
  std::size_t looks() const;

 private:
  void Loop(std::size_t index);

  std::filesystem::path board_;
  std::vector<std::string> names_;
  std::atomic<bool> stop_{false};
  std::vector<NameTraces> traces_;
  std::vector<std::atomic<std::size_t>> looks_;
  std::vector<std::thread> threads_;
};

// The breaches, one per line, for a failure message.
std::string Lines(const std::vector<std::string>& breaches);

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_BOARD_READERS_H_
