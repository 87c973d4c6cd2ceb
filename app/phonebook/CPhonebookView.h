#pragma once
// The phonebook page (page 0, "Load0"): the entries of the open data file
// by medium (All, Phone, SIM Card, Contacts), the entry commands (write a
// message, dial, add, edit, delete, copy or move between media, select
// all), the transfers to and from the contact store, the synchronisation
// with the phone on the progress dialog's worker, the import of other data
// files, the options, and the frame's data-file broadcasts.
#include <atomic>
#include <cstdint>
#include <vector>

#include "app/phonebook/CConflictPolicy.h"
#include "app/phonebook/CMediaListCtrl.h"
#include "app/phonebook/CPhonebookDoc.h"
#include "app/phonebook/CPhonebookListCtrl.h"
#include "app/phonebook/PhonebookMedia.h"
#include "app/phonebook/PhonebookModes.h"
#include "app/shell/CLetterBar.h"
#include "app/shell/CPageView.h"
#include "platform/ui/Edit.h"

class CSyncProgressDlg;
class COutlookContact;

class CPhonebookView : public CPageView, public CLetterBar::Owner {
 public:
  static constexpr int kPageIndex = 0;
  static constexpr uint32_t kMenuId = 129;
  static constexpr uint32_t kLetterBarId = 300;
  static constexpr int kLetterBarHeight = 20;
  static constexpr const char16_t* kMainKey = u"SOFTWARE\\Kelto\\Kalumo";

  // Commands of menu 129, the context menu and the internal ones.
  static constexpr uint32_t kWriteSms = 33039;
  static constexpr uint32_t kDial = 33017;
  static constexpr uint32_t kAdd = 32778;
  static constexpr uint32_t kEdit = 32780;
  static constexpr uint32_t kDelete = 32779;
  static constexpr uint32_t kCopyMove = 32860;
  static constexpr uint32_t kSelectAll = 32861;
  static constexpr uint32_t kImportOutlook = 32827;
  static constexpr uint32_t kExportOutlook = 32828;
  static constexpr uint32_t kImportData = 32900;
  static constexpr uint32_t kSyncPhone = 32837;
  static constexpr uint32_t kSyncOutlook = 32838;
  static constexpr uint32_t kOptions = 33014;
  // The Copy/Move dialog's two ways out.
  static constexpr int kCopyTo = 1060;
  static constexpr int kMoveTo = 1059;

  CPhonebookView();
  ~CPhonebookView() override;

  static CPageView* CreatePage();
  static const char16_t* GetLoadName() { return u"Load0"; }

  // CPageView
  void JumpToLetter(const char16_t* text) override;
  bool IsBusy() override { return false; }
  void OnDataFileLoaded() override;
  ui::Dialog* CreateRecipientsDialog(CNameNumberArray* list) override;
  void TakeQueryText() override;
  void AttachFrameServices(IFrameServices* services) override;
  bool OpenDataFile(platform::WStringView path) override;
  bool SaveDataFile(platform::WStringView path) override;
  bool NewDataFile(platform::WStringView path) override;
  bool QuerySaveDataFile(platform::WStringView path) override;
  bool HasUnsavedChanges() override;
  void LoadViewSettings() override;
  void SaveViewSettings() override;
  void ShowQueryEdit(bool clearText) override;
  void ClearList() override;
  int GetSelectedCount() override;
  int GetItemCount() override;
  void MoveView(ui::Handle insertAfter, int x, int y, int width, int height, uint32_t flags) override;
  void ApplyFindMode() override;
  bool TakeFolderChange() override;
  void ShowPanes(int show) override;
  void ShowView(int show, bool refresh) override;
  void RefreshView() override;
  void GetTitleText(platform::WString& out) override;
  void DrawTitleBar(gdi::DC& dc, platform::WString& text, const gdi::Brush& background) override;

  // CLetterBar::Owner
  void JumpToLetter(platform::WStringView letters) override;

  // The commands.
  void OnWriteSms();
  void OnDial();
  void OnAdd();
  void OnEdit();
  void OnDelete();
  void OnCopyMove();
  void OnSelectAll();
  void OnImportOutlook();
  void OnExportOutlook();
  void OnImportData();
  void OnSyncPhone();
  // False when the user keeps handheld edits a download would discard.
  bool DownloadMayDiscard();
  // Tells the user what the last synchronisation could not do as asked.
  void ShowSyncReport(const SyncReport& report);
  void OnSyncOutlook();
  // One message for a store that was held or failing; true when told.
  bool TellOutlookFailure(const CPhonebookDoc::OutlookReport& report);
  // Entries whose contact was deleted: told, and exported anew on Yes.
  void OfferExportAgain(const std::vector<int32_t>& gone);
  void OnOptions();
  void OnUseNumber();
  void OnHasDataFile();

  // The progress text of the synchronisation's state (empty for others).
  static platform::WString ProgressText(const ProgressStatus::Snapshot& s);
  // The name order the options chose reaches the document's names.
  void ApplyNameOrder(int32_t order);

  CPhonebookDoc& Document() { return m_doc; }
  CPhonebookListCtrl& List() { return m_list; }
  CPhonebookListCtrl& RecipientsList() { return m_recipientsList; }
  CMediaListCtrl& MediaList() { return m_mediaList; }
  CLetterBar& LetterBar() { return m_letterBar; }
  ui::Edit& QueryEdit() { return m_queryEdit; }
  CConflictPolicy& ConflictPolicy() { return m_policy; }
  bool IsModified() const { return m_bModified != 0; }
  void SetModified(bool modified) { m_bModified = modified ? 1 : 0; }
  bool IsProtected() const { return m_bProtected != 0; }

  PhonebookModes m_modes;
  CPhonebookListCtrl m_list;
  CMediaListCtrl m_mediaList;
  CPhonebookListCtrl m_recipientsList;
  CLetterBar m_letterBar;
  ui::Edit m_queryEdit;
  CPhonebookDoc m_doc;
  int32_t m_nNameOrder = 0;
  int32_t m_bProtected = 0;
  int32_t m_bModified = 0;
  int32_t m_bRemoveX = 1;
  int32_t m_bUnicodePB = 1;

 protected:
  int OnCreate(ui::CreateStruct& cs) override;
  void OnSize(uint32_t type, int cx, int cy) override;
  void OnSetFocus(ui::Window* oldWindow) override;
  bool OnNotify(ui::WPARAM wParam, ui::LPARAM lParam, ui::LRESULT* result) override;

  // The dialogs the page runs; each answers the dialog's result (IDOK,
  // IDCANCEL, or the Copy/Move dialog's kCopyTo / kMoveTo).
  virtual int RunEntryDialog(CPhonebookEntryEx* entry, bool addMode);
  virtual int RunCopyMoveDialog(int32_t* medium);
  // The Recipients dialog in its export form: the chosen items.
  virtual int RunExportDialog(std::vector<CPhonebookItem*>* items);
  virtual int RunPhoneSyncDialog();
  virtual int RunOutlookSyncDialog();
  virtual int RunOutlookImportDialog(std::vector<int32_t>* oids, std::vector<int32_t>* saveTo, int32_t* medium);
  virtual int RunPasswordDialog(bool newPassword, platform::WString* password);
  virtual int RunOptionsDialog(int32_t* removeX, int32_t* unicodePB, int32_t* nameOrder);
  // The open-file dialog of "Import Kalumo Data"; false when cancelled.
  virtual bool ChooseImportFile(platform::WString* path);

 private:
  void MapCommands();
  void Layout();
  bool DataFileOpen() const { return m_pServices && m_pServices->IsDataFileOpen(); }
  bool HasSelection() { return m_list.IsAlive() && m_list.GetSelectedCount() > 0; }
  int Capability(int kind) const;
  void ShowCount();
  void ShowContextMenu(ui::Point screen);
  void SetListType(int32_t listType);
  // Selected rows' items in row order, none marked deleted when live is set.
  std::vector<CPhonebookItem*> SelectedItems(bool live);
  // The phone's ranges as they are now, before entries are placed or edited.
  void RefreshRanges();
  // Opens a new entry of memory in the entry dialog; false when full.
  bool AddNewEntry(int32_t memory, const char16_t* mobileNumber);
  void ReadPageOptions();
  bool SaveNow();

  // The synchronisation worker and its timer.
  int SyncWorker(CSyncProgressDlg& dialog);
  void SyncTimer(CSyncProgressDlg& dialog);

  CConflictPolicy m_policy;
  std::atomic<bool> m_bCommitted{false};
  std::atomic<bool> m_bSaveFailed{false};
};

// The synchronisation worker reaches the page's document and settings
// through these.
extern CPhonebookDoc* g_pPhonebookDoc;
extern PhonebookModes* g_pPhonebookModes;
