#pragma once
// The message page (page 1, "Load1"): the folders in a drop-down tree, the
// messages of the current folder, the header and text of the selected one;
// deleting, moving and copying messages, using a message's number, and the
// jobs that read the phone's messages and send the Outbox on the progress
// dialog's worker.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "app/shell/CPageView.h"
#include "app/shell/ProgressStatus.h"
#include "app/sms/CFolderTree.h"
#include "app/common/CNameNumberArray.h"
#include "app/sms/CSMSEdit.h"
#include "app/sms/CSMSHeaderLabel.h"
#include "app/sms/CSMSListCtrl.h"
#include "app/sms/CSmsSettings.h"
#include "app/sms/CSmsFolderTable.h"
#include "app/sms/CSmsStore.h"
#include "platform/gdi/ImageList.h"

class CSyncProgressDlg;

namespace smscmd {
constexpr uint32_t kSendRecv = 32850;
constexpr uint32_t kSend = 32785;
constexpr uint32_t kReceive = 32849;
constexpr uint32_t kSettings = 32864;
constexpr uint32_t kImport = 33021;
constexpr uint32_t kExport = 33022;
constexpr uint32_t kManageFolders = 32852;
constexpr uint32_t kWrite = 32845;
constexpr uint32_t kDialer = 33072;
constexpr uint32_t kReply = 32807;
constexpr uint32_t kForward = 32808;
constexpr uint32_t kForwardRow = 32844;
constexpr uint32_t kDelete = 32779;
constexpr uint32_t kUseNumber = 32809;
constexpr uint32_t kCopyMove = 32860;
constexpr uint32_t kSelectAll = 32861;
constexpr uint32_t kDealDeleting = 33036;
constexpr uint32_t kViewerCopy = 57634;
constexpr uint32_t kViewerSelectAll = 57642;
}  // namespace smscmd

class CSmsView : public CPageView, public ISmsListOwner {
 public:
  static constexpr int kPageIndex = 1;
  static constexpr uint32_t kMenuId = 133;
  static constexpr int kViewerMinHeight = 50;
  static constexpr int kViewerShownAbove = 159;
  static constexpr char16_t kRegistryKey[] = u"SOFTWARE\\Kelto\\Kalumo";
  static constexpr char16_t kPredefinedFile[] = u"\\Windows\\predef.sms";
  static constexpr char16_t kOutboxImport[] = u"\\PAVRINXO.DAT";
  static constexpr char16_t kSentImport[] = u"\\PAVRINXS.DAT";
  enum Job : int32_t { kJobReceive = 101, kJobSend = 102, kJobSendReceive = 103 };

  // Where names for numbers come from after the contact store: by default
  // the phone link's clients (the phonebook).
  using NameLookup = std::function<bool(const char16_t* number, platform::WString& name)>;

  CSmsView();
  ~CSmsView() override;
  static CPageView* CreatePage();
  static const char16_t* GetLoadName() { return u"Load1"; }

  // CPageView.
  bool HandleExternalRequest() override;
  bool IsBusy() override { return false; }
  void OnFrameActivated() override;
  void AttachFrameServices(IFrameServices* services) override;
  bool OpenDataFile(platform::WStringView path) override;
  bool SaveDataFile(platform::WStringView path) override;
  bool HasUnsavedChanges() override;
  bool NewDataFile(platform::WStringView path) override;
  void LoadViewSettings() override;
  void SaveViewSettings() override;
  int GetSelectedCount() override;
  int GetItemCount() override;
  bool GetReadingText(platform::WString& out) override;
  bool TakeFolderChange() override;
  void ShowPanes(int show) override;
  void ShowView(int show, bool refresh) override;
  void RefreshView() override;
  void GetTitleText(platform::WString& out) override;
  void DrawTitleBar(gdi::DC& dc, platform::WString& text, const gdi::Brush& background) override;
  void ClearList() override;

  // ISmsListOwner.
  void PrepareNames() override;
  bool FindName(const char16_t* number, platform::WString& name) override;
  void ShowMessage(CSmsMessage* message) override;
  void OnActivateRow() override;

  void SetNameLookup(NameLookup lookup) { m_nameLookup = std::move(lookup); }
  // Another program's request to write to contacts (a count, then one
  // contact OID a line): Write SMS opens with their numbers. False when the
  // file cannot be read.
  bool WriteSmsFromExchangeFile(platform::WStringView path, bool deleteAfter);
  void LoadSettings();
  int CurrentFolder() const { return m_nListType; }
  void SetCurrentFolder(int folder);

  // The progress text of a job's state (empty for other states).
  static platform::WString ProgressText(const ProgressStatus::Snapshot& s);
  // Line 2 of the header: " Time:" and, with a message, its time and date.
  static platform::WString TimeLine(const CSmsMessage* message);

  CSmsStore& Store() { return m_store; }
  CSmsSettings& Settings() { return m_settings; }
  CSmsFolderTable& Folders() { return m_folders; }
  CFolderTree& Tree() { return m_tree; }
  CSMSListCtrl& List() { return m_list; }
  CSMSEdit& Viewer() { return m_viewer; }
  CSMSHeaderLabel& Header() { return m_header; }
  const platform::WString& DataPath() const { return m_dataPath; }
  bool ReloadAll() const { return m_bReloadAll.load(); }
  void SetReloadAll(bool on) { m_bReloadAll = on; }
  int ReceiveMode() const { return m_nReceiveMode; }
  const platform::WString& Signature() const { return m_signature; }
  bool SignatureOn() const { return m_bSignature != 0; }
  bool IsFirstLoadPending() const { return m_bFirstLoad != 0; }
  // The message file is read on a worker: posted to the page when it was.
  static constexpr uint32_t kStoreReadMessage = ui::WM_USER + 640;
  // Files what the worker read (reading first when the read did not start,
  // waiting for it when it still reads), then what a load takes in, then
  // runs the commands given meanwhile; nothing while no read is pending.
  void FinishStoreRead();
  // The messages of the data file are not in yet: not read, or being read.
  bool IsStoreReadPending() const { return m_bReadDeferred != 0 || m_store.IsLoading(); }

 protected:
  int OnCreate(ui::CreateStruct& cs) override;
  void OnSize(uint32_t type, int cx, int cy) override;
  bool OnNotify(ui::WPARAM wParam, ui::LPARAM lParam, ui::LRESULT* result) override;
  bool OnCmdMsg(uint32_t id, int code, void* extra, bool probe) override;
  void OnSetFocus(ui::Window* old) override;

 private:
  void MapCommands();
  bool LoadStore();
  // Starts the read that the data file's opening left for later.
  void StartStoreRead();
  void RunWaitingCommands();
  // What a load of the message file does once the file was read.
  void TakeInLoadedStore(bool read);
  // Drops the read under way and reads the page's message file on a worker.
  void ReadStoreAgain();
  void ImportRawFiles();
  // Saves a changed store; a failure is told to the user.
  bool SaveStore();
  void TellSaveFailure();
  // A message file that cannot be read is renamed and the store started
  // afresh, told once; when it cannot be renamed it is left alone and the
  // store stays unread (nothing is saved over it).
  void SetAsideUnreadableStore();
  void RefreshAndCount();
  void ShowListMenu(ui::Point screen);
  CSmsMessage* FirstSelected();
  bool SelectedNumberDialable();
  // The first selected message came in (or went out) and may be answered
  // (or forwarded) as one of the Inbox (or of Sent).
  bool SelectedIs(SmsDirection direction);
  bool ForwardAllowed();
  void OnDelete();
  void OnUseNumber();
  void OnDial();
  void OnCopyMove();
  void OnManageFolders();
  void OnSelectAll();
  void OnWrite();
  void OnReply();
  void OnForward();
  // The settings sheet, and what its saving applies.
  void OnSettings();
  void OnImport();
  void OnExport();
  // The Folders dialog choosing the folder of an import or export (-1: all).
  bool ChooseTransferFolder(bool import, int* folder);
  // Imports the file in codePage on a progress dialog's worker, which a
  // cancel stops between pieces (what was filed stays); the count filed.
  int RunTextImport(platform::WStringView path, int codePage, int folder, bool* cancelled);
  // After a stopped import: how many messages stayed, and where.
  void TellImportStopped(int kept, int folder);
  // Runs Write SMS with these recipients and text; true unless cancelled.
  bool RunSender(CNameNumberArray recipients, platform::WString text);
  void RunJob(int job);
  int SmsJobThread(CSyncProgressDlg& dialog, int job);
  void SmsJobProgress(CSyncProgressDlg& dialog);
  bool IsShown(int folder) const { return m_nListType == folder; }
  ui::Window* MenuOwner();

  gdi::ImageList m_treeImages;
  CFolderTree m_tree;
  CSMSListCtrl m_list;
  CSMSEdit m_viewer;
  CSMSHeaderLabel m_header;
  CSmsFolderTable m_folders;
  CSmsStore m_store;
  CSmsSettings m_settings;
  platform::WString m_signature;
  // Names looked up so far, by number without case.
  std::map<platform::WString, platform::WString> m_nameCache;
  NameLookup m_nameLookup;
  int32_t m_nReceiveMode = 1;
  // The store's change count when a failed save was last told.
  uint32_t m_nToldChanges = ~0u;
  int32_t m_bStoreFailureTold = 0;
  int32_t m_bDeliveryReport = 0;
  platform::WString m_dataPath = u"\\smsdata.smf";
  // "1 day": what every message carries until the user chooses.
  int32_t m_nValidity = 2;
  int32_t m_bRemove0 = 0;
  int32_t m_bSignature = 0;
  int32_t m_bFindInContacts = 1;
  int32_t m_bFirstLoad = 1;
  std::set<platform::WString> m_untakenImports;  // import files that could not be read, told once
  int32_t m_nNameOrder = 0;
  // Shared with the job's worker.
  std::atomic<bool> m_bReloadAll{false};
  platform::WString m_numberToUse;
  CSmsMessage* m_pShown = nullptr;
  int32_t m_bReadDeferred = 0;
  // The read begun at the page's creation waits for the data file's open.
  int32_t m_bEarlyRead = 0;
  // Commands given while the messages were still read.
  std::vector<uint32_t> m_waitingCommands;
};
