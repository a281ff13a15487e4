#pragma once

// What the tests need to know about the system they run on (set by tests/CMakeLists.txt).
namespace tavrel::test {

// Windows: a file this process holds open cannot be deleted or rewritten by others.
inline constexpr bool kWindows = TAVREL_WINDOWS;
// The suffix of program files: ".exe" on Windows.
inline constexpr const char* kProgramSuffix = TAVREL_PROGRAM_SUFFIX;

}  // namespace tavrel::test
