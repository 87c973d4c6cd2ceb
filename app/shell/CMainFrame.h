#pragma once
// The program's only top-level window: it owns the five pages, the title
// bar, the function list, the status line, the command bar, the phone link
// and the contacts index; switches pages, runs the data-file commands,
// routes commands to the current page first, hands phone events on and
// saves state when the program is deactivated or ended.
#include <cstdint>

#include "app/common/CContactIndex.h"
#include "app/common/CNameNumberArray.h"
#include "app/shell/CCeCommandBar2.h"
#include "app/shell/CFunctionList.h"
#include "app/shell/CPageView.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CQueryBar.h"
#include "app/shell/CStatusPanel.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/IFrameServices.h"
#include "platform/ui/FrameWindow.h"

class CMainFrame : public ui::FrameWindow, public IFrameServices {
 public:
  static constexpr uint32_t kFrameResource = 128;
  static constexpr uint32_t kFrameStyle = 0x02008000;
  static constexpr uint32_t kTitleBarId = 1001;
  static constexpr uint32_t kFunctionListId = 1002;
  static constexpr uint32_t kStatusLineId = 1005;
  static constexpr uint32_t kCommandBarId = 0xE800;
  static constexpr uint32_t kCommandBarStyle = 0x50002800;
  static constexpr uint32_t kPageStyle = 0x42010000;
  static constexpr const char16_t* kRegistryKey = u"SOFTWARE\\Kelto\\Kalumo";
  // Where New Data File offers the first data file.
  static constexpr const char16_t* kDefaultDataFolder = u"\\My Documents";
  static constexpr const char16_t* kDefaultDataFileName = u"Phone.klf";
  // The data file "Read Datafile" opens: the last one, else the first data
  // file when it is there; empty when neither.
  static platform::WString StartDataFilePath();

  // How a page's object is made; a page not given one gets a placeholder.
  using PageCreator = CPageView* (*)();
  static void SetPageCreator(int index, PageCreator creator);
  // The dialog that picks recipients from the contacts when no page offers
  // one (null: none; PickRecipients then fails and leaves the list alone).
  using RecipientPickerCreator = ui::Dialog* (*)(CNameNumberArray* list);
  static void SetRecipientPickerCreator(RecipientPickerCreator creator);

  CMainFrame();
  ~CMainFrame() override;

  // The command-line word (the application's) that names the first page.
  void SetCommandLineWord(platform::WStringView word) { m_commandLineWord = platform::WString(word); }
  static int PageOfWord(platform::WStringView word);

  // IFrameServices.
  bool IsDataFileOpen() override { return m_bDataFileOpen != 0; }
  const char16_t* GetNumberToUse() override { return m_pNumberToUse; }
  void SetNumberToUse(const char16_t* number) override { m_pNumberToUse = number; }
  CPhoneLink* GetPhoneLink() override { return &m_phoneLink; }
  CFunctionList* GetFunctionList() override { return &m_functionList; }
  void SetQueryEdit(ui::Edit* edit) override { m_queryBar.SetFindEdit(edit); }
  int PickRecipients(CNameNumberArray* list) override;
  void TakePendingRecipients(CNameNumberArray* out) override;
  void ShowRecordCount(int count) override;
  void SetPendingRecipients(const CNameNumberArray* list) override;
  void OnTitleBarTap(int x, int y, gdi::DC& dc, bool released, ui::Edit* findEdit) override;
  void DrawTitleBar(gdi::DC& dc, const gdi::Brush& background) override;
  bool SetPageCommandBar(const PageBarSpec* spec, char16_t (*tips)[kTipChars]) override;
  ui::LRESULT SendFrameMessage(uint32_t msg, ui::WPARAM wParam, ui::LPARAM lParam) override;
  void PostFrameMessage(uint32_t msg, ui::WPARAM wParam, ui::LPARAM lParam) override;
  void SetFrameFocus() override;
  void GetFrameClientRect(ui::Rect* out) override;
  int GetCommandLinePage() override { return m_nCommandLinePage; }
  bool LookupContactName(const char16_t* number, platform::WString& name, int nameOrder) override;

  // Commands and handlers.
  void OnNewDataFile();
  void OnOpenDataFile();
  bool OnSaveDataFile();
  void OnSaveAs();
  void OnAppExit();
  // The road of Exit and of the window's close: view settings, last page,
  // a question when asked for, the saves
  // (with a question when one failed); true when the program may end.
  bool EndProgram(bool ask);
  // SIGTERM, SIGINT or SIGHUP: no question can be answered, so everything is
  // saved; a phone job stops first, after its command in flight.
  void OnTerminateRequest();
  // At the end of a program asked to end from outside: everything saved
  // once more, after what the stopped job's command did last.
  void SaveIfAskedToEnd();
  // Tells the user at once which file of the last save failed, and why.
  void TellSaveFailure();
  void OnReadDatafile();
  void OnSwitchView();
  void OnShowTheFirstView();
  void OnShowStatus();
  void OnHideStatus();
  void OnNewSmsNotice();
  bool OpenProfileForDataFile(platform::WStringView path);
  void CreatePages();
  void TellIfIndexUnwritable();

  CQueryBar& TitleBar() { return m_queryBar; }
  CStatusPanel& StatusLine() { return m_statusPanel; }
  CCeCommandBar2& CommandBar() { return m_commandBar; }
  CContactIndex& ContactIndex() { return m_contactIndex; }
  const platform::WString& DataFilePath() const { return m_dataFilePath; }
  void SetDataFilePath(platform::WStringView path) { m_dataFilePath = platform::WString(path); }
  const char16_t* const* ToolTips() const { return m_tipTable; }
  bool IsStatusShown() const { return m_bStatusShown != 0; }
  bool IsDataFileRead() const { return m_bDataFileRead != 0; }
  // A new-message notice waits for the running phone job.
  bool IsNoticePending() const { return m_bNoticePending != 0; }

 protected:
  int OnCreate(ui::CreateStruct& cs) override;
  bool PreCreateWindow(ui::CreateStruct& cs) override;
  void OnSize(uint32_t type, int cx, int cy) override;
  void OnSetFocus(ui::Window* old) override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;
  void OnClose() override;
  void OnTimer(uint32_t id) override;
  bool OnHelpInfo() override;
  bool PreTranslateMessage(ui::MSG& msg) override;
  bool OnCmdMsg(uint32_t id, int code, void* extra, bool probe) override;

 private:
  void MapCommands();
  void WriteLastFile();
  // The open data file's path; empty while none is open, so that a file
  // that failed to open is never written over.
  platform::WString OpenDataFilePath() const;
  void SaveViewState();
  // The saves of an end asked for from outside (a failure goes to stderr).
  void SaveForEnd();
  void WriteLastFolderIndex();
  void SizePages();
  void RefreshAndCount();
  void ClearStuckHandOver();

  CFunctionList m_functionList;
  CQueryBar m_queryBar;
  const char16_t* m_pNumberToUse = nullptr;
  CStatusPanel m_statusPanel;
  const char16_t* m_tipTable[kTipSlots] = {};
  int32_t m_bDataFileOpen = 0;
  CContactIndex m_contactIndex;
  std::string m_unwritableIndex;  // where the index could not be written
  CCeCommandBar2 m_commandBar;
  CNameNumberArray m_pendingRecipients;
  // The message folder table joins here with the message folders; until
  // then the message store runs without one (it checks).
  CUiHelper m_uiHelper;
  CPhoneLink m_phoneLink;
  platform::WString m_dataFilePath;
  int32_t m_bDataFileRead = 0;
  int32_t m_nCommandLinePage = 5;
  int32_t m_bStatusShown = 1;
  int32_t m_nClientWidth = 0;
  int32_t m_nTitleTop = 0;
  platform::WString m_commandLineWord;
  int32_t m_bNoticeShown = 0;
  int32_t m_bNoticePending = 0;
  // The contacts index file is written once a batch of notices is in.
  bool m_bIndexSavePending = false;
  int m_nTerminateWaits = 0;
  bool m_bAskedToEnd = false;
  bool m_bStoppedJob = false;  // a phone job was stopped for the end
};
