#pragma once
// The common base of the frame's five pages: the hooks through which the
// frame and its title bar drive a page (data-file broadcasts, view
// settings, activation, find mode, the titles painted into the title bar,
// drop-down panes), the layout of the page's panes, and the file clipboard
// of the pages that list files in folders.
#include <array>
#include <cstdint>
#include <vector>

#include "app/shell/IFrameServices.h"
#include "platform/core/Text.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

class CPhoneLink;
class CNameNumberArray;
class CStylusListCtrl;
namespace ui {
class Dialog;
class ListControl;
}  // namespace ui

// One page's command bar.
struct PageBarSpec {
  int32_t firstTipSlot = 0;
  int32_t menuId = 0;
  int32_t bitmapId = 0;
  int32_t tipTextIds[4] = {0, 0, 0, 0};
  // The buttons after the popups, one per tip: the command each sends and
  // its picture in the bitmap.
  uint32_t buttonCommands[4] = {0, 0, 0, 0};
  int32_t buttonImages[4] = {0, 1, 2, 3};
};

// One pane of a page.
struct PaneSlot {
  ui::Handle window = 0;
  int32_t dropDown = 0;
  int32_t shown = 0;
  ui::Rect button;
  ui::Rect place;
  int32_t fullWidth = 1;
  int32_t fullHeight = 1;
  int32_t atTop = 1;
  int32_t atLeft = 1;
};

// Bitmaps of the title bar.
constexpr uint32_t kPageIconsBitmap = 157;
constexpr uint32_t kFindButtonBitmap = 243;
constexpr uint32_t kFindButtonActiveBitmap = 244;
constexpr uint32_t kDropArrowBitmap = 130;
constexpr gdi::Color kIconKeyColor = 0xFEFFFF;
constexpr int kTitleBarHeight = 22;

class CPageView : public ui::Window {
 public:
  static constexpr int kMaxPanes = 5;

  CPageView();
  ~CPageView() override;

  virtual void JumpToLetter(const char16_t* text);
  virtual bool HandleExternalRequest();
  virtual bool IsBusy();
  virtual void OnDataFileLoaded();
  virtual void OnFrameActivated();
  virtual ui::Dialog* CreateRecipientsDialog(CNameNumberArray* list);
  virtual void TakeQueryText();
  virtual void AttachFrameServices(IFrameServices* services);
  virtual bool OpenDataFile(platform::WStringView path);
  virtual bool SaveDataFile(platform::WStringView path);
  virtual bool NewDataFile(platform::WStringView path);
  virtual bool QuerySaveDataFile(platform::WStringView path);
  // Changes that a save at exit would write (the window's close asks first).
  virtual bool HasUnsavedChanges();
  virtual void LoadViewSettings();
  virtual void SaveViewSettings();
  virtual void ShowQueryEdit(bool clearText);
  virtual void DrawTitleIcon(gdi::DC& dc);
  virtual void LayoutTitleBar(platform::WStringView title);
  virtual void ClearList();
  virtual int GetSelectedCount();
  virtual int GetItemCount();
  // What the status line says in place of the count while the page is
  // still reading its records; false when it has them all.
  virtual bool GetReadingText(platform::WString& out);
  virtual void MoveView(ui::Handle insertAfter, int x, int y, int width, int height, uint32_t flags);
  virtual void ApplyFindMode();
  virtual bool TakeFolderChange();
  virtual void GetVisiblePaneRect(ui::Rect* out);
  virtual bool GetVisiblePane();
  virtual void ShowPanes(int show);
  virtual void ShowView(int show, bool refresh);
  virtual void RefreshView();
  virtual void GetTitleText(platform::WString& out);
  virtual void DrawTitleBar(gdi::DC& dc, platform::WString& text, const gdi::Brush& background);
  virtual int OnTitleBarTap(int x, int y, gdi::DC& dc, bool released);

  void LayoutListTitle(platform::WStringView text, int rightEdge);
  void HighlightRect(const ui::Rect& rect, gdi::DC& dc);
  void LayoutPanes();
  void DrawTitle(gdi::DC& dc);
  void DrawListTitle(gdi::DC& dc, platform::WStringView text, const gdi::Brush& background);
  void HitTestTitle(int x, int y, gdi::DC& dc, bool released);
  void HitTestPanes(int x, int y, gdi::DC& dc, bool released);
  bool UpdateCommandBar();
  bool PromptPhoneReady(int textId);
  void OnSwitchFolders();
  // Registers a pane; false when all slots are taken.
  bool AddPane(const PaneSlot& pane);

  // File clipboard.
  void CopySelectedFiles(ui::ListControl& list, int* lastRow);
  void PasteFiles(bool* changed, std::vector<platform::WString>* added);
  void RenameFile(ui::ListControl& list, platform::WString* oldPath, bool* done);
  bool IsCurrentFolder(platform::WStringView path, platform::WStringView fileName) const;
  platform::WString CopyToFreeName(platform::WStringView path);
  bool IsCutPending(platform::WStringView path) const;
  // The plain files of a device folder that a file list shows, as full
  // paths: those cut from it for a paste elsewhere are left out when a page
  // is given.
  static std::vector<platform::WString> ListedFiles(platform::WStringView folder, const CPageView* page);
  // The full path a row of the page's file list carries (the logo page's
  // rows a text object, the ring-tone page's the text itself).
  virtual platform::WString RowPath(ui::ListControl& list, int row);

  // Pixel width of a text in the title bar's font.
  static int TitleTextWidth(platform::WStringView text);

  std::array<PaneSlot, kMaxPanes> m_panes{};
  ui::Rect m_titleButton;
  ui::Rect m_listTitleButton;
  ui::Rect m_findButton;
  int32_t m_bFindMode = 0;
  int32_t m_nListType = 0;
  platform::WString m_folder;
  int32_t m_nPageIndex = 0;
  int32_t m_nPaneCount = 0;
  char16_t m_tips[4][IFrameServices::kTipChars] = {};
  PageBarSpec m_barSpec;
  CPhoneLink* m_pPhoneLink = nullptr;
  IFrameServices* m_pServices = nullptr;
  std::vector<platform::WString> m_clipboard;
  platform::WString m_title;
  int32_t m_bCopyPending = 0;
  int32_t m_bCutPending = 0;

 protected:
  bool OnNotify(ui::WPARAM wParam, ui::LPARAM lParam, ui::LRESULT* result) override;
};

// Command ids the pages and the frame share.
namespace cmd {
constexpr uint32_t kNewDataFile = 32834;
constexpr uint32_t kOpenDataFile = 32833;
constexpr uint32_t kSaveDataFile = 32835;
constexpr uint32_t kSaveAs = 32955;
constexpr uint32_t kSettings = 32839;
constexpr uint32_t kSyncPhone = 32837;
constexpr uint32_t kSyncOutlook = 32838;
constexpr uint32_t kImportData = 32900;
constexpr uint32_t kDataCommand32854 = 32854;
constexpr uint32_t kConnect = 33037;
constexpr uint32_t kDisconnect = 33038;
constexpr uint32_t kOptions = 33014;
constexpr uint32_t kAtCommand = 33080;
constexpr uint32_t kHelp = 57671;
constexpr uint32_t kAbout = 57664;
constexpr uint32_t kExit = 57665;
constexpr uint32_t kWriteSms = 32845;
constexpr uint32_t kReceiveSms = 32849;
constexpr uint32_t kReadDatafile = 32893;
constexpr uint32_t kSwitchView = 32879;
constexpr uint32_t kShowTheFirstView = 33035;
constexpr uint32_t kDispPB = 33043;
constexpr uint32_t kDispSMS = 33044;
constexpr uint32_t kDisplayDialer = 33094;
constexpr uint32_t kDispLOGO = 33045;
constexpr uint32_t kDispRT = 33046;
constexpr uint32_t kFind = 33023;
constexpr uint32_t kUseNumber = 33030;
constexpr uint32_t kRedrawBar = 33031;
constexpr uint32_t kShowQueryEdit = 33032;
constexpr uint32_t kRedrawPhoneList = 33069;
constexpr uint32_t kShowFunctionList = 33070;
constexpr uint32_t kShowStatus = 33041;
constexpr uint32_t kHideStatus = 33042;
constexpr uint32_t kSwitchFolders = 32886;
constexpr uint32_t kHasDataFile = 33040;
constexpr uint32_t kNewFolder = 33082;
constexpr uint32_t kRenameFile = 33083;
constexpr uint32_t kCopy = 32943;
constexpr uint32_t kCut = 32944;

// The File menu every page's bar starts with: the frame's data-file and
// link commands.
std::vector<ui::MenuItemTemplate> DataFileMenuItems();
}  // namespace cmd

