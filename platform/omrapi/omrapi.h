#pragma once
// The external mark reader: a shared library that exports two C functions of
// five 32-bit integers (selector, mark, line, count, step), answering like the
// built-in single-choice and multi-mark readers:
//   int32_t omrapi_read_single(int32_t, int32_t, int32_t, int32_t, int32_t);
//   int32_t omrapi_read_mask(int32_t, int32_t, int32_t, int32_t, int32_t);
// It is looked up in the file named by the environment variable
// OMR_OMRAPI_LIBRARY, else as "libomrapi.so" beside the executable. Loaded once
// on first use; errors are values.
#include <cstdint>
#include <optional>
#include <string>

namespace omrapi {

constexpr const char* kLibraryEnv = "OMR_OMRAPI_LIBRARY";
constexpr const char* kLibraryFile = "libomrapi.so";

// Empty when the library is loaded with both functions; otherwise what went
// wrong (the path tried and the loader's reason).
const std::string& LoadError();

// The reader's answer, or nullopt when the library is not available.
std::optional<int32_t> ReadSingle(int32_t selector, int32_t mark, int32_t line, int32_t count, int32_t step);
std::optional<int32_t> ReadMask(int32_t selector, int32_t mark, int32_t line, int32_t count, int32_t step);

// Drops the loaded library so that the next call looks it up again (tests
// that change the environment).
void Reset();

}  // namespace omrapi
