#pragma once
// Loading of the libraries that are opened at run time, by absolute path.
#include <string>

namespace platform {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();  // unloads
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Refuses relative paths. False with Error() set when loading fails.
  bool Open(const std::string& absolutePath);
  // A library of the system by its file name ("libcrypto.so.3"), found
  // where the dynamic loader finds the program's own libraries; for one
  // that only some of the program's work needs, loaded when first used.
  bool OpenSystemLibrary(const std::string& soname);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  void* Symbol(const char* name) const;
  const std::string& Error() const { return error_; }

 private:
  bool Load(const std::string& name);

  void* handle_ = nullptr;
  std::string error_;
};

// The folder of the run-time libraries: $KALUMO_MODULE_DIR, else the
// installed program's own (<prefix>/lib/kalumo beside <prefix>/bin), else the
// folder the build or the configured installation placed them in.
std::string ModuleDir();
// The folder at relative (for example "../lib/kalumo") from the running
// executable's own folder when it exists, else empty: an installed program
// finds its parts under whatever prefix it was installed to.
std::string InstalledDir(const char* relative);
// ModuleDir() + "/" + name + ".so".
std::string ModulePath(const std::string& name);

}  // namespace platform
