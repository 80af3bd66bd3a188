/*
 * Wraps dlopen and dlsym: Open gives a shared owner of the handle, and Find looks up symbols in
 * it.
 */
#include "platform/posix/shared_library.h"

#include <dlfcn.h>

namespace platform::posix {

std::shared_ptr<const SharedLibrary> SharedLibrary::Open(const char* soname) {
  void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr)
    return nullptr;
  return std::shared_ptr<const SharedLibrary>(new SharedLibrary(handle));
}

void* SharedLibrary::Find(const char* name) const {
  return ::dlsym(handle_, name);
}

}  // namespace platform::posix
