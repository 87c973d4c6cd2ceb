#pragma once
// The Copy/Move dialog (178): the media other than the page's list type
// that entries can be copied or moved to.
#include <cstdint>

#include "app/phonebook/CEntryDialogBase.h"

class CPhoneLink;

class CCopyMoveDlg : public CEntryDialogBase {
 public:
  static constexpr uint32_t kDialogId = 178;
  static constexpr uint32_t kList = 1220, kCopyButton = 1060, kMoveButton = 1059;

  explicit CCopyMoveDlg(ui::Window* parent = nullptr);

  void SetListType(int32_t listType) { m_nListType = listType; }
  void SetPhoneLink(CPhoneLink* link) { m_pPhoneLink = link; }
  // After "Copy to" or "Move to": the chosen PhonebookMedia.
  int32_t GetMedia() const { return m_nMedia; }

 protected:
  bool OnInitDialog() override;

 private:
  void Choose(uint32_t button);

  int32_t m_nListType = 0;
  CPhoneLink* m_pPhoneLink = nullptr;
  int32_t m_nMedia = 0;
};
