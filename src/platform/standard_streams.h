// The standard streams the program was started without, opened on /dev/null first thing.
#ifndef KESMOR_PLATFORM_STANDARD_STREAMS_H_
#define KESMOR_PLATFORM_STANDARD_STREAMS_H_

namespace kesmor {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that the program was started without (0
// for reading, 1 and 2 for writing; not closed on exec, like any standard stream), so that no
// file the program opens later becomes a standard stream and nothing it says can land in a board
// file. Called first thing, before anything opens a file. Where /dev/null cannot be opened the
// root directory stands in (reads and writes on it fail). Gives 0, or the errno value of a
// descriptor left closed even so: the program must not go on.
int OpenClosedStandardStreams();

}  // namespace kesmor

#endif  // KESMOR_PLATFORM_STANDARD_STREAMS_H_
