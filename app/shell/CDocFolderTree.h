#pragma once
// The folder tree pane of the logo and ring-tone pages: "My Documents", its
// subfolders and the "My Documents" folders of the storage cards.
#include <memory>
#include <vector>

#include "platform/ui/TreeControl.h"

class CPageView;

class CDocFolderTree : public ui::TreeControl {
 public:
  explicit CDocFolderTree(CPageView* owner = nullptr);
  ~CDocFolderTree() override;

  void Fill(platform::WStringView selectedFolder);
  void OnClick();
  void SetOwner(CPageView* owner) { m_pOwner = owner; }
  const platform::WString& SelectedPath() const { return m_selectedPath; }
  // The folder of an item.
  platform::WString PathOf(ui::TreeItem item) const;

  CPageView* m_pOwner = nullptr;
  platform::WString m_selectedPath;
  ui::TreeItem m_selectedItem = nullptr;

 protected:
  void OnLButtonUp(uint32_t flags, ui::Point point) override;

 private:
  ui::Point m_lastTap;
  ui::TreeItem AddItem(platform::WStringView text, platform::WStringView path, ui::TreeItem parent);
  void FreePaths();
  std::vector<std::unique_ptr<platform::WString>> m_paths;
};
