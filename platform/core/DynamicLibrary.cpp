#include "platform/core/DynamicLibrary.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <utility>

namespace platform {

DynamicLibrary::~DynamicLibrary() { Close(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)), error_(std::move(o.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& o) noexcept {
  if (this != &o) {
    Close();
    handle_ = std::exchange(o.handle_, nullptr);
    error_ = std::move(o.error_);
  }
  return *this;
}

bool DynamicLibrary::Open(const std::string& path) {
  Close();
  if (path.empty() || path[0] != '/') {
    error_ = "not an absolute path: " + path;
    return false;
  }
  return Load(path);
}

bool DynamicLibrary::OpenSystemLibrary(const std::string& soname) {
  Close();
  if (soname.empty() || soname.find('/') != std::string::npos) {
    error_ = "not a library name: " + soname;
    return false;
  }
  return Load(soname);
}

bool DynamicLibrary::Load(const std::string& name) {
  handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* e = dlerror();
    error_ = e ? e : "dlopen failed";
    return false;
  }
  error_.clear();
  return true;
}

void DynamicLibrary::Close() {
  if (handle_) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

void* DynamicLibrary::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

std::string InstalledDir(const char* relative) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  std::filesystem::path dir = (exe.parent_path() / relative).lexically_normal();
  return std::filesystem::is_directory(dir, ec) ? dir.string() : std::string();
}

std::string ModuleDir() {
  if (const char* d = std::getenv("KALUMO_MODULE_DIR"); d && *d) return d;
  if (std::string installed = InstalledDir("../lib/kalumo"); !installed.empty()) return installed;
  std::error_code ec;
#ifdef KALUMO_BUILD_MODULE_DIR
  if (std::filesystem::is_directory(KALUMO_BUILD_MODULE_DIR, ec)) return KALUMO_BUILD_MODULE_DIR;
#endif
#ifdef KALUMO_INSTALL_MODULE_DIR
  return KALUMO_INSTALL_MODULE_DIR;
#else
  return ".";
#endif
}

std::string ModulePath(const std::string& name) { return ModuleDir() + "/" + name + ".so"; }

}  // namespace platform
