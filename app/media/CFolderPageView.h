#pragma once
// The common part of the pages that list the files of one device folder
// (logos, ring tones): the folder tree in a drop-down pane, the folder kept
// in the registry, the file list in the main pane with its count, title and
// context menu, and the file clipboard's commands. A page adds its list, its
// own commands and what a row of its list opens.
#include <cstdint>
#include <vector>

#include "app/shell/CDocFolderTree.h"
#include "app/shell/CPageView.h"

class CStylusListCtrl;
namespace ui {
class Menu;
}  // namespace ui

class CFolderPageView : public CPageView {
 public:
  static constexpr const char16_t* kStartFolder = u"\\My Documents\\";
  static constexpr const char16_t* kFolderValue = u"LastSelectedFile";

  // Command ids the folder pages' menus share.
  static constexpr uint32_t kNew = 32778;
  static constexpr uint32_t kEdit = 32780;
  static constexpr uint32_t kDelete = 32779;
  static constexpr uint32_t kSendTo = 33033;
  static constexpr uint32_t kUpload = 32908;
  static constexpr uint32_t kDownload = 33081;
  static constexpr uint32_t kCopy = 32943;
  static constexpr uint32_t kCut = 32944;
  static constexpr uint32_t kPaste = 32945;
  static constexpr uint32_t kRename = 32946;
  // The send picture of the pages' tool-bar strips (new, edit, delete,
  // upload, send).
  static constexpr int kSendImage = 4;

  // listId: the file list's control id, whose context menu the page shows.
  CFolderPageView(uint32_t treeId, uint32_t listId);
  ~CFolderPageView() override;

  // CPageView.
  void LoadViewSettings() override;
  void SaveViewSettings() override;
  int GetSelectedCount() override;
  int GetItemCount() override;
  void MoveView(ui::Handle insertAfter, int x, int y, int width, int height, uint32_t flags) override;
  bool TakeFolderChange() override;
  void ShowPanes(int show) override;
  void ShowView(int show, bool refresh) override;
  void GetTitleText(platform::WString& out) override;
  void DrawTitleBar(gdi::DC& dc, platform::WString& text, const gdi::Brush& background) override;

  // The commands on the page's files; the clipboard's are the same on
  // every folder page.
  virtual void OnNew() = 0;
  virtual void OnEdit() = 0;
  virtual void OnDelete() = 0;
  virtual void OnSendTo() = 0;
  virtual void OnUpload() = 0;
  virtual void OnDownload() = 0;
  virtual void OnCopy(bool cut);
  void OnPaste();
  void OnRename();

  CDocFolderTree m_folderTree;
  platform::WString m_chosenFolder;

 protected:
  // The page's file list (alive once the page is created).
  virtual CStylusListCtrl& FileList() = 0;
  // Rows for files a paste added to the current folder, in the list's order.
  virtual void AddPastedFiles(const std::vector<platform::WString>& paths) = 0;
  // Pops the list's context menu up at a screen point.
  virtual void TrackContextMenu(ui::Menu& menu, ui::Point screen) = 0;

  // The command bar: the page's menu, bar bitmap and the first button's tip.
  void SetCommandBar(uint32_t menuId, uint32_t bitmapId, int firstTipText);
  // Creates the folder tree and registers its drop-down pane.
  void CreateFolderTree(const ui::Rect& client);
  // Registers the file list's pane, filling the page.
  void AddListPane(const ui::Rect& client);

  void OnSize(uint32_t type, int cx, int cy) override;
  bool OnNotify(ui::WPARAM wParam, ui::LPARAM lParam, ui::LRESULT* result) override;

  bool HasRow();
  bool DataFileOpen() const { return m_pServices && m_pServices->IsDataFileOpen(); }
  bool PhoneCan(int capability) const;
  void ShowCount();

 private:
  void ShowContextMenu(ui::Point screen);

  uint32_t m_treeId;
  uint32_t m_listId;
};
