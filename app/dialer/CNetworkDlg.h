#pragma once
// The Choose Network dialog (296): the current operator, a search of the
// networks the phone sees, and a manual choice of one of them.
#include "platform/ui/Dialog.h"

class CDialerLine;

class CNetworkDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 296;
  static constexpr uint32_t kList = 1236, kCurrent = 1237, kFind = 1142, kChoose = 1143;
  // The host answers whether a data file is open.
  CNetworkDlg(CDialerLine& line, bool dataFileOpen, ui::Window* parent = nullptr);

 protected:
  bool OnInitDialog() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;

 private:
  bool AlignedIfInfrared();
  void ShowCurrent();
  void FillList();
  void OnFind();
  void OnChoose();

  CDialerLine& m_line;
  bool m_bDataFileOpen;
};
