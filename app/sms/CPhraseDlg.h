#pragma once
// "Message" (dialog 139): keeps the list of frequently used phrases, one
// string value per phrase ("0", "1", ... in list order) of the phrases key.
// A double tap picks a phrase for the caller; "Close" writes the list back.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/Text.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListControl.h"

class CPhraseDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 139;
  static constexpr uint32_t kEdit = 1116, kUp = 1112, kDown = 1113, kDelete = 1114, kAdd = 1111, kList = 1055;
  static constexpr const char16_t* kPhrasesKey = u"SOFTWARE\\Kelto\\Kalumo\\FUMessage";

  explicit CPhraseDlg(ui::Window* parent = nullptr);

  // The phrases of the key by their number (values named by a number only),
  // lowest first: (number, text).
  static std::vector<std::pair<int, platform::WString>> ReadPhrases();

  // Read after IDOK: the phrase a double tap picked, empty otherwise.
  platform::WString m_picked;

  ui::ListControl& List() { return m_list; }
  // The rows' texts in list order.
  std::vector<platform::WString> Rows() const;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;

 private:
  void OnAdd();
  void MoveBlock(int step);
  void OnDelete();
  void OnDoubleTap();
  void SelectOnly(int first, int last);

  ui::ListControl m_list;
};
