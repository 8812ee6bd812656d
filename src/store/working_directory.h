#ifndef KESMOR_STORE_WORKING_DIRECTORY_H_
#define KESMOR_STORE_WORKING_DIRECTORY_H_

#include "base/failure_places.h"

namespace kesmor {

// Where a current directory the program cannot work in is reported: 0110:0105.
inline constexpr FailurePlace kWorkingDirectoryPlace = Place(part::kStartup, step::kOpen | 5);

// Whether the current directory, the board directory when no -C names another, is there to work
// in: 0, or the DOS error of its runtime error at kWorkingDirectoryPlace, 3 (path not found) for
// a directory that was removed while the caller stood in it, or the error of the failed look.
int WorkingDirectoryError();

}  // namespace kesmor

#endif  // KESMOR_STORE_WORKING_DIRECTORY_H_
