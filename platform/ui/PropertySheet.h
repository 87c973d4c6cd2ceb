#pragma once
// Property sheets: a full-screen modal window with the pages' tabs along
// the bottom. A page's window is made the first time the page is shown
// (OnInitDialog then runs); switching away asks OnKillActive (false keeps
// the page), the new page OnSetActive. OK asks the shown page OnKillActive,
// then every page that was made OnApply; Cancel calls their OnCancel.
#include <vector>

#include "platform/ui/Dialog.h"

namespace ui {

class PropertySheet;

class PropertyPage : public Dialog {
 public:
  explicit PropertyPage(const DialogTemplate& tmpl);

  virtual bool OnSetActive();
  virtual bool OnKillActive();  // default: exchange the data
  virtual bool OnApply();       // default: OnOK
  PropertySheet* GetSheet() const { return sheet_; }
  // Whether the page was ever shown in its sheet's last run.
  bool WasCreated() const { return created_; }
  void SetModified(bool modified = true) { modified_ = modified; }
  bool IsModified() const { return modified_; }

 protected:
  // A page's OK and Cancel do not end anything: the sheet does.
  void OnOK() override;
  void OnCancel() override;

 private:
  friend class PropertySheet;
  PropertySheet* sheet_ = nullptr;
  bool created_ = false;
  bool modified_ = false;
};

class PropertySheet : public Dialog {
 public:
  explicit PropertySheet(platform::WStringView caption, Window* parent = nullptr, int startPage = 0);
  ~PropertySheet() override;

  void AddPage(PropertyPage* page);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  PropertyPage* GetPage(int index) const;
  int GetActiveIndex() const { return active_; }
  PropertyPage* GetActivePage() const { return GetPage(active_); }
  // As a tap on the page's tab.
  bool SetActivePage(int index);
  void SetTitle(platform::WStringView caption);
  void SetTabText(int index, platform::WStringView text);
  platform::WString GetTabText(int index) const;
  Rect GetTabRect(int index) const;  // client coordinates
  intptr_t DoModal() override;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnSize(uint32_t type, int cx, int cy) override;

 private:
  Rect PageArea() const;
  DialogTemplate tmpl_;
  platform::WString caption_;
  std::vector<PropertyPage*> pages_;
  std::vector<platform::WString> tabTexts_;
  int start_ = 0;
  int active_ = -1;
  Window* tabs_ = nullptr;
};

}  // namespace ui
