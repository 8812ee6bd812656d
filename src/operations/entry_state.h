#ifndef KESMOR_OPERATIONS_ENTRY_STATE_H_
#define KESMOR_OPERATIONS_ENTRY_STATE_H_

#include <cstdint>
#include <string>

namespace kesmor {

// What the entry operations (add, insert, revise, delete) share and keep between operations.
struct EntryState {
  int16_t current_slot = 0;      // the slot number last read
  std::string input_line;        // the last description, plain file name or answer read
  std::string ansi_input_line;   // the last ANSI file name read
  std::string slot_number_text;  // current_slot in decimal, at most 2 characters
};

}  // namespace kesmor

#endif  // KESMOR_OPERATIONS_ENTRY_STATE_H_
