#pragma once
// A non-owning handle on what the connection manager of a phone link owns:
// its phone interface or its settings record. The manager replaces its
// phone interface whenever settings are loaded or applied, inside the
// settings dialog too and when the test of new settings fails, and the link
// may replace its manager; a copied pointer would then name a freed object.
// So the handle keeps no pointer to the object: each use asks the bound
// link's manager, and a link that goes unbinds the handles bound to it.
// Null while unbound.
#include <cstddef>

#include "phone/CConnectionManager.h"

class CPhoneInterface;
class CPhoneLink;

// The manager the link holds now; null without a link or a manager.
CConnectionManager* ManagerOfLink(const CPhoneLink* link);

template <class T, T* (CConnectionManager::*Current)()>
class PhoneLinkHandle {
 public:
  PhoneLinkHandle() = default;
  // A copy would not be unbound with its link.
  PhoneLinkHandle(const PhoneLinkHandle&) = delete;
  PhoneLinkHandle& operator=(const PhoneLinkHandle&) = delete;

  void Bind(const CPhoneLink* link) { link_ = link; }
  void Unbind(const CPhoneLink* link) {
    if (link_ == link) link_ = nullptr;
  }
  PhoneLinkHandle& operator=(std::nullptr_t) {
    link_ = nullptr;
    return *this;
  }

  T* get() const {
    CConnectionManager* manager = ManagerOfLink(link_);
    return manager ? (manager->*Current)() : nullptr;
  }
  T* operator->() const { return get(); }
  operator T*() const { return get(); }

 private:
  const CPhoneLink* link_ = nullptr;
};

using PhoneHandle = PhoneLinkHandle<CPhoneInterface, &CConnectionManager::GetPhoneInterface>;
using ProfileHandle = PhoneLinkHandle<PhoneProfile, &CConnectionManager::GetProfile>;
