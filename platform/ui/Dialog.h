#pragma once
// Dialogs built from our templates. A modal dialog (DoModal) fills the
// screen's work area under the navigation bar, shows its caption there
// (with an "ok" button when the template has no IDOK button), disables its
// owner and runs a nested message loop until EndDialog; timers, posted
// messages and calls of workers are served meanwhile. The template's
// controls are made with the template's font, their places converted from
// dialog units. OK and Cancel (IDOK, IDCANCEL, Enter, Esc, WM_CLOSE) reach
// OnOK and OnCancel; OnOK exchanges the data (DoDataExchange) first.
#include <cstdint>

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Window.h"

namespace ui {

class DataExchange;

class Dialog : public Window {
 public:
  explicit Dialog(const DialogTemplate& tmpl, Window* parent = nullptr);
  // A template registered with Resources::AddDialog.
  explicit Dialog(uint32_t templateId, Window* parent = nullptr);
  ~Dialog() override;

  virtual intptr_t DoModal();
  // Modeless (a child dialog, as property pages are, when the template or
  // the style asks for WS_CHILD).
  bool CreateModeless(Window* parent, uint32_t extraStyle = 0);
  void EndDialog(intptr_t result);
  bool IsModal() const { return modal_; }
  bool IsEnded() const { return ended_; }
  intptr_t Result() const { return result_; }

  uint32_t TemplateId() const { return tmpl_ ? tmpl_->id : 0; }
  const DialogTemplate* Template() const { return tmpl_; }
  Window* Owner() const { return owner_; }
  // Whether the template has an input-panel helper (SipPref).
  bool HasSipPref() const { return sipPref_; }

  // Dialog units of the template's font to pixels.
  Rect MapDialogRect(const Rect& dialogUnits) const;
  // The pixels of a template's rectangle, as a dialog made from it has them.
  static Rect MapTemplateRect(const DialogTemplate& tmpl, const Rect& dialogUnits);
  Size BaseUnits() const { return base_; }

  bool UpdateData(bool saveAndValidate = true);

  void SetDlgItemText(uint32_t id, platform::WStringView text);
  platform::WString GetDlgItemText(uint32_t id) const;
  void SetDlgItemInt(uint32_t id, int value, bool isSigned = true);
  int GetDlgItemInt(uint32_t id, bool* ok = nullptr, bool isSigned = true) const;
  void CheckDlgButton(uint32_t id, int check);
  int IsDlgButtonChecked(uint32_t id) const;
  void CheckRadioButton(uint32_t first, uint32_t last, uint32_t check);
  uint32_t GetCheckedRadioButton(uint32_t first, uint32_t last) const;
  void GotoDlgCtrl(Window* control);
  void NextDlgCtrl();
  void SetDefID(uint32_t id) { defId_ = id; }
  uint32_t GetDefID() const { return defId_; }
  // Shows or hides the navigation bar's "ok".
  void SetDoneButton(bool shown);
  // As a tap on button id (BM_CLICK); for any other control id a
  // WM_COMMAND of that id.
  void PressButton(uint32_t id);

 protected:
  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(DataExchange& dx);

  bool OnCmdMsg(uint32_t id, int code, void* extra, bool probe) override;
  bool PreTranslateMessage(MSG& msg) override;
  LRESULT WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  void OnClose() override;
  void OnActivate(uint32_t state, Window* other, bool minimized) override;
  void OnSettingChange(uint32_t flags, const char16_t* section) override;
  int ControlKind() const override;

  // Makes the window and its controls and sends WM_INITDIALOG.
  bool CreateFromTemplate(Window* parent, bool child, uint32_t extraStyle);

 private:
  const DialogTemplate* tmpl_ = nullptr;
  Window* parent_ = nullptr;
  Window* owner_ = nullptr;
  bool modal_ = false;
  bool ended_ = false;
  intptr_t result_ = -1;
  void* loop_ = nullptr;
  uint32_t defId_ = IDOK;
  bool sipPref_ = false;
  Size base_{4, 8};
  Handle lastFocus_ = 0;
};

}  // namespace ui
