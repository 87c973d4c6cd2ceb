#pragma once
// What both kinds of IrMC object do alike once an object is fetched: the
// change counter and the change log. Each kind fetches in its own way.
#include "phone/CIrmcSync.h"

class CIrmcSyncBase : public CIrmcSync {
 public:
  int GetChangeCounter(uint32_t* counter) override;
  int GetChangeLog(uint32_t changeCounter, IrmcChangeLog* log) override;

 protected:
  // GET of the object into a buffer of this object; a missing object
  // (0xC4) is success with no data when missingIsEmpty.
  virtual bool Fetch(const char* name, const uint8_t** data, int32_t* length, bool missingIsEmpty = false) = 0;
};
