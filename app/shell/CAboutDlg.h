#pragma once
// The About box (dialog 100) with the program's web link.
#include "platform/ui/Dialog.h"
#include "platform/ui/Static.h"

// A static text drawn and tapped as a web link.
class CHyperLink : public ui::Static {
 public:
  CHyperLink();
  // The address a tap opens: the link's text.
  platform::WString Address() const { return GetWindowText(); }

 protected:
  void OnPaint() override;
};

class CAboutDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 100;
  static constexpr uint32_t kIconId = 128;
  static constexpr uint32_t kVersionId = 1083;
  static constexpr uint32_t kLinkId = 1026;

  explicit CAboutDlg(ui::Window* parent = nullptr);
  bool HasHyperLink() const { return m_bHyperLink; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnHelpInfo() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;

 private:
  CHyperLink m_link;
  bool m_bHyperLink = false;
};

const ui::DialogTemplate& AboutTemplate();
