// DOS error numbers, and the one for a POSIX errno value.
#ifndef KESMOR_STORE_DOS_ERRORS_H_
#define KESMOR_STORE_DOS_ERRORS_H_

namespace kesmor {

// DOS error numbers, as CheckIo reports them.
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosDiskFull = 101;
inline constexpr int kDosWriteProtected = 150;
inline constexpr int kDosDriveNotReady = 152;
inline constexpr int kDosGeneralFailure = 162;

// The DOS error number for a POSIX errno value.
int DosErrorFromErrno(int error);

}  // namespace kesmor

#endif  // KESMOR_STORE_DOS_ERRORS_H_
