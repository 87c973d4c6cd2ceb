#pragma once
// Dorsan loaded by file name as the program loads it, with the connection
// manager its factory returns; the manager goes before the library.
#include <gtest/gtest.h>

#include <memory>

#include "phone/CConnectionManager.h"
#include "platform/core/DynamicLibrary.h"

struct LoadedDorsan {
  struct Deleter {
    void operator()(CConnectionManager* m) const { delete m; }
  };

  // False (with the test failed) when the library or its manager is missing.
  bool Load() {
    if (!library.Open(platform::ModulePath("Dorsan"))) {
      ADD_FAILURE() << library.Error();
      return false;
    }
    auto factory = reinterpret_cast<ConnectionManagerFactory>(library.Symbol("CreateInstance"));
    if (factory) manager.reset(factory());
    if (!manager) ADD_FAILURE() << "no connection manager";
    return manager != nullptr;
  }

  platform::DynamicLibrary library;
  std::unique_ptr<CConnectionManager, Deleter> manager;
};
