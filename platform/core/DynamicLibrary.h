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
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  void* Symbol(const char* name) const;
  const std::string& Error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// The folder of the run-time libraries: $KALUMO_MODULE_DIR, else the folder
// the build or the installation placed them in.
std::string ModuleDir();
// ModuleDir() + "/" + name + ".so".
std::string ModulePath(const std::string& name);

}  // namespace platform
