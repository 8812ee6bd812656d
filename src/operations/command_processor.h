#ifndef KESMOR_OPERATIONS_COMMAND_PROCESSOR_H_
#define KESMOR_OPERATIONS_COMMAND_PROCESSOR_H_

#include "platform/dos_text_file.h"

namespace kesmor {

// Carries out the copy and delete commands of the operations on the board directory.
class CommandProcessor {
 public:
  explicit CommandProcessor(const BoardDirectory& board) : board_(board) {}

 private:
  const BoardDirectory& board_;
};

}  // namespace kesmor

#endif  // KESMOR_OPERATIONS_COMMAND_PROCESSOR_H_
