// A shared library opened while the program runs (dlopen), and the functions found in it.
//
// The program loads the libraries it needs only for a digest or a fetch when it first needs them,
// so that its start does not wait for them (and for the dozens of libraries they bring along).
#pragma once

#include <memory>

namespace platform::posix {

class SharedLibrary {
 public:
  // Opens `soname` (for example "libcurl.so.4"), looked up as the dynamic loader looks up a
  // program's libraries, with every symbol bound at once and none added to the program's own.
  // Null when it cannot be found or loaded. The library stays loaded until the process ends:
  // the libraries loaded this way keep threads and handlers that must not outlive their code.
  static std::shared_ptr<const SharedLibrary> Open(const char* soname);

  // The address of the function `name`, or null when the library has none of that name.
  void* Find(const char* name) const;

  // Sets `function` to the function `name`; false (and `function` null) when there is none.
  template <typename Function>
  bool Bind(Function*& function, const char* name) const {
    function = reinterpret_cast<Function*>(Find(name));
    return function != nullptr;
  }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace platform::posix
