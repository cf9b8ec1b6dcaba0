/*
 * Loads a shared library on first use and resolves two reading functions from it. All calls share
 * one Library record. Its tried flag limits loading to a single attempt until Reset clears the
 * record. ReadSingle and ReadMask return no value whenever loading failed.
 */
#include "platform/omrapi/omrapi.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace omrapi {
namespace {

using ReadFn = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t);

struct Library {
  bool tried = false;
  void* handle = nullptr;
  ReadFn single = nullptr;
  ReadFn mask = nullptr;
  std::string error;
};

Library& Lib() {
  static Library lib;
  return lib;
}

std::string ExecutableFolder() {
  std::vector<char> buf(4096);
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  std::string path(buf.data(), static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  // The folder keeps its trailing slash, so "/opt/app/prog" gives "/opt/app/", ready for the file
  // name to be appended.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string LibraryPath() {
  const char* env = std::getenv(kLibraryEnv);
  // A variable that is set but empty falls back to the executable's folder.
  if (env && *env) return env;
  return ExecutableFolder() + kLibraryFile;
}

Library& Loaded() {
  Library& lib = Lib();
  if (lib.tried) return lib;
  // tried is set before the attempt, so a failed load is not retried on every call, and its error
  // stays readable through LoadError.
  lib.tried = true;
  const std::string path = LibraryPath();
  lib.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib.handle) {
    const char* why = dlerror();
    lib.error = path + ": " + (why ? why : "cannot load");
    return lib;
  }
  lib.single = reinterpret_cast<ReadFn>(dlsym(lib.handle, "omrapi_read_single"));
  lib.mask = reinterpret_cast<ReadFn>(dlsym(lib.handle, "omrapi_read_mask"));
  // Both functions are required: if either is missing, the library is closed and both pointers are
  // cleared.
  if (!lib.single || !lib.mask) {
    lib.error = path + ": omrapi_read_single or omrapi_read_mask missing";
    dlclose(lib.handle);
    lib.handle = nullptr;
    lib.single = lib.mask = nullptr;
  }
  return lib;
}

}  // namespace

const std::string& LoadError() { return Loaded().error; }

std::optional<int32_t> ReadSingle(int32_t selector, int32_t mark, int32_t line, int32_t count, int32_t step) {
  Library& lib = Loaded();
  if (!lib.single) return std::nullopt;
  return lib.single(selector, mark, line, count, step);
}

std::optional<int32_t> ReadMask(int32_t selector, int32_t mark, int32_t line, int32_t count, int32_t step) {
  Library& lib = Loaded();
  if (!lib.mask) return std::nullopt;
  return lib.mask(selector, mark, line, count, step);
}

void Reset() {
  Library& lib = Lib();
  if (lib.handle) dlclose(lib.handle);
  // After this, the next call loads the library again, from the path as it then stands.
  lib = Library{};
}

}  // namespace omrapi
