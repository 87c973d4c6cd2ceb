#pragma once
// Who settles a conflict of a run: the phonebook page's policy, which may
// ask the user. Called on the synchronisation worker thread.
#include <cstdint>

#include "app/phonebook/CSyncItem.h"

class IConflictResolver {
 public:
  virtual ~IConflictResolver() = default;
  // The ConflictChoice for the local item and its phone partner (null when
  // the phone has none).
  virtual int32_t ResolveConflict(CLocalItem* local, CSyncItem* partner) = 0;
};
