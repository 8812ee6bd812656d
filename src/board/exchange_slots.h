#ifndef KESMOR_BOARD_EXCHANGE_SLOTS_H_
#define KESMOR_BOARD_EXCHANGE_SLOTS_H_

namespace kesmor {

struct BoardSession;

// Exchanges slots a and b, descriptions and files. When both slots hold files (HoldsFiles), each
// pair of files is exchanged in one step (BoardWork::Exchange), so that no name is ever free; a
// pair that cannot be is moved through its work file, as below. Otherwise slot a's files are
// parked in the work files, slot b's move into slot a, and the parked files go to slot b; each of
// these three moves runs only when its slot holds files, so a free slot without files costs no
// file work. With a and b the same slot, its files go to the work files and back. Work files left
// from before are set aside first (KeepParkedFiles). The moves go through the board work
// (BoardWork::MoveFile); the caller's operation unit decides what a failure puts back.
void ExchangeSlots(BoardSession& session, int a, int b);

}  // namespace kesmor

#endif  // KESMOR_BOARD_EXCHANGE_SLOTS_H_
