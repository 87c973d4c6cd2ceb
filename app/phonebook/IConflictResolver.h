#pragma once
// Who settles a conflict of a run: the phonebook page's policy, which may
// ask the user. Called on the synchronisation worker thread.
#include <cstdint>
#include <vector>

#include "platform/core/Text.h"

#include "app/phonebook/CSyncItem.h"
#include "app/phonebook/PhoneIdentity.h"

class IConflictResolver {
 public:
  virtual ~IConflictResolver() = default;
  // The ConflictChoice for the local item and its phone partner (null when
  // the phone has none).
  virtual int32_t ResolveConflict(CLocalItem* local, CSyncItem* partner) = 0;
  // The memory meets another phone or SIM than it was synchronised with:
  // true to merge the two, false to leave both alone. Without anyone to
  // ask nothing is merged.
  virtual bool MergeWithOtherPhone(int32_t memory, const PhoneIdentity& last, const PhoneIdentity& now) {
    (void)memory, (void)last, (void)now;
    return false;
  }
  // The data file is older than the last synchronisation of the memory
  // with this phone (a copy restored, a save lost): true to synchronise
  // anyway, false to leave both alone.
  virtual bool SyncOlderDataFile(int32_t memory) {
    (void)memory;
    return false;
  }
  // The phone's phonebook is not the one the last run left (why: a
  // SyncReport::Foreign kind) and lacks these entries, which the handheld
  // had from a phone. True: they are deleted on the handheld as well;
  // false (also when nobody can be asked): they are written to the phone.
  virtual bool ConfirmHandheldDeletions(int32_t /*why*/, const std::vector<platform::WString>& /*names*/) {
    return false;
  }
};
