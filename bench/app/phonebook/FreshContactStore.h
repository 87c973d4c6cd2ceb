#pragma once
// What the contact-store benches start each round with: the program's store
// and exchange record gone, logged off, so the next use logs on anew.
#include <filesystem>

#include "app/common/COutlookSession.h"
#include "app/common/CPoomApp.h"
#include "platform/core/DevicePath.h"

namespace bench {

inline void ForgetContactStore() {
  COutlookSession::ReleaseInstance();
  CPoomApp::ResetInstance();
  for (const char* f : {"/contacts.db", "/contacts.db-journal", "/contacts.db-wal", "/contacts.db-shm",
                        "/contacts-exchange.dat"})
    std::filesystem::remove(platform::KalumoHome() + f);
}

}  // namespace bench
