// The entry dialogs: the edit dialog's OK path checked in the document
// (validation, add and edit, a changed Id onto a free or an occupied
// location, an Id outside the memory), its name controls by memory and
// capabilities, names the phone cannot take, the numbers dialog, the group
// editor and the media the Copy/Move dialog offers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/phonebook/CCopyMoveDlg.h"
#include "app/phonebook/CEntryEditDlg.h"
#include "app/phonebook/CEntryNumbersDlg.h"
#include "app/phonebook/CGroupEditDlg.h"
#include "app/phonebook/CPhonebookDoc.h"
#include "app/phonebook/PhoneNameCheck.h"
#include "app/phonebook/PhonebookMedia.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/EditMenuCommands.h"
#include "app/shell/PhoneGlobals.h"
#include "tests/app/shell/FakePhone.h"
#include "app/shell/UiTextHooks.h"
#include "driverapi/PhoneProfile.h"
#include "platform/core/Registry.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/TestDriver.h"

namespace {

using platform::WString;
using ui::Step;
using E = CEntryEditDlg;
using N = CEntryNumbersDlg;
using G = CGroupEditDlg;

std::string Narrow(const char16_t* s) { return s ? platform::Utf16ToUtf8(s) : std::string("-"); }

// Every item as "memory/location name number group flags", flags as
// letters "amd" and "b" for a backup.
std::string State(CPhonebookDoc& doc) {
  std::string out;
  for (CPhonebookItem* item : doc.AllItems()) {
    const CPhonebookEntryEx& e = item->m_entry;
    out += std::to_string(e.GetMemory()) + "/" + std::to_string(e.GetLocation()) + " " + Narrow(e.GetName()) + " " +
           Narrow(e.GetPreferredNumber()) + " g" + std::to_string(e.m_nGroup) + " ";
    if (item->GetFlag(ITEM_ADDED)) out += 'a';
    if (item->GetFlag(ITEM_MODIFIED)) out += 'm';
    if (item->GetFlag(ITEM_DELETED)) out += 'd';
    if (item->GetBackup()) out += 'b';
    out += "; ";
  }
  return out;
}

class EntryDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallUiTextHooks(theTextStore);
    (void)platform::Registry::Instance().DeleteKey(G::kGroupKey);  // may be missing already
    std::strcpy(profile_.PhonebookCharSet, "=\"UCS2\"");
    attached_.link.AttachProfile();  // the document's construction cleared them
    doc_.SetMemoryRanges(1, 100, 1, 10);
  }
  void TearDown() override {
    EXPECT_TRUE(driver_.Failures().empty()) << testing::PrintToString(driver_.Failures());
  }
  // A synchronised entry of the document.
  void Synced(int32_t memory, int32_t location, const char16_t* name, const char16_t* number, int32_t group = 0) {
    CPhonebookEntryEx e;
    e.SetMemory(memory);
    e.SetLocation(location);
    e.SetName(name);
    e.SetGeneralNumber(number);
    e.m_nPreferredKind = NUMBER_GENERAL;
    e.m_nGroup = group;
    CPhonebookItem* item = doc_.AddEntry(e);
    ASSERT_NE(item, nullptr);
    item->AcceptChanges();
  }
  intptr_t RunEdit(CPhonebookEntryEx& entry, bool add) {
    CEntryEditDlg dlg;
    dlg.SetEntry(&entry);
    dlg.SetDocument(&doc_);
    dlg.SetListType(LIST_SIM);
    dlg.SetAddMode(add);
    return dlg.DoModal();
  }
  static bool HasFocus(ui::Dialog& d, uint32_t id) {
    ui::Window* w = d.GetDlgItem(id);
    return w && w == ui::Window::GetFocus();
  }
  static void AddGroup(const char16_t* name, uint32_t id) {
    auto& reg = platform::Registry::Instance();
    auto key = reg.CreateKey(G::kGroupKey);
    ASSERT_TRUE(key);
    EXPECT_EQ(reg.SetDword(*key, name, id), platform::RegResult::Ok);
  }

  ui::Application app_;
  ui::TestDriver driver_;
  CUiHelper helper_;
  AttachedProfile attached_;
  PhoneProfile& profile_ = attached_.profile;
  CPhonebookDoc doc_;
};

TEST_F(EntryDialogsTest, SavingAnEntryAsTheDocumentSeesIt) {
  enum Mode { Edit, Add };
  struct Case {
    const char* what;
    Mode mode;
    const char16_t* number;
    const char16_t* id;  // typed into the Id edit; null: left alone
    int message;         // the box OK raises (0: none)
    int answer;          // its answer
    uint32_t stayFocus;  // the dialog stays with the focus here (then Cancel); 0: it closed
    intptr_t result;
    const char* state;
  } cases[] = {
      {"empty number", Edit, u"", nullptr, 65128, ui::IDOK, E::kNumberEdit, ui::IDCANCEL,
       "1/5 Five 55 g0 ; 1/7 Seven 77 g0 ; "},
      {"not a dial string", Edit, u"12a", nullptr, 65125, ui::IDOK, E::kNumberEdit, ui::IDCANCEL,
       "1/5 Five 55 g0 ; 1/7 Seven 77 g0 ; "},
      {"edit in place", Edit, u"+4955", nullptr, 0, 0, 0, ui::IDOK,
       "1/5 New +4955 g2 mb; 1/7 Seven 77 g0 ; "},
      {"add in place", Add, u"11", nullptr, 0, 0, 0, ui::IDOK,
       "1/5 Five 55 g0 ; 1/7 Seven 77 g0 ; 1/1 New 11 g2 a; "},
      {"moved to a free location", Edit, u"55", u"8", 0, 0, 0, ui::IDOK,
       "1/5 Five 55 g0 db; 1/7 Seven 77 g0 ; 1/8 New 55 g2 a; "},
      {"added at another free location", Add, u"11", u"9", 0, 0, 0, ui::IDOK,
       "1/5 Five 55 g0 ; 1/7 Seven 77 g0 ; 1/9 New 11 g2 a; "},
      {"onto an occupied one: Yes", Edit, u"55", u"7", 65074, ui::IDYES, 0, ui::IDOK,
       "1/5 Five 55 g0 db; 1/7 New 55 g2 mb; "},
      {"onto an occupied one: No", Edit, u"55", u"7", 65074, ui::IDNO, 0, ui::IDCANCEL,
       "1/5 Five 55 g0 ; 1/7 Seven 77 g0 ; "},
      {"onto an occupied one: Cancel", Edit, u"55", u"7", 65074, ui::IDCANCEL, E::kIdEdit, ui::IDCANCEL,
       "1/5 Five 55 g0 ; 1/7 Seven 77 g0 ; "},
      {"added onto an occupied one: Yes", Add, u"11", u"7", 65074, ui::IDYES, 0, ui::IDOK,
       "1/5 Five 55 g0 ; 1/7 New 11 g2 mb; "},
      {"beyond the SIM", Edit, u"55", u"11", 65372, ui::IDOK, E::kIdEdit, ui::IDCANCEL,
       "1/5 Five 55 g0 ; 1/7 Seven 77 g0 ; "},
      {"an id that aliases SIM 5", Edit, u"55", u"131077", 65372, ui::IDOK, E::kIdEdit, ui::IDCANCEL,
       "1/5 Five 55 g0 ; 1/7 Seven 77 g0 ; "},
      {"location 0", Edit, u"55", u"0", 65372, ui::IDOK, E::kIdEdit, ui::IDCANCEL,
       "1/5 Five 55 g0 ; 1/7 Seven 77 g0 ; "},
  };
  AddGroup(u"Friends", 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc_.Clear();
    Synced(MEMORY_SIM, 5, u"Five", u"55");
    Synced(MEMORY_SIM, 7, u"Seven", u"77");
    CPhonebookEntryEx entry;
    if (c.mode == Edit) {
      doc_.AllItems().front()->ToEntry(&entry);
    } else {
      entry.SetMemory(MEMORY_SIM);
      entry.SetLocation(doc_.GetFreeLocation(MEMORY_SIM));
      entry.m_nPreferredKind = NUMBER_GENERAL;
    }
    driver_.Expect(Step::ForDialog(E::kDialogId).Then([&](ui::Dialog& d) {
      driver_.SetText(*d.GetDlgItem(E::kNameEdit), u"New");
      driver_.SetText(*d.GetDlgItem(E::kNumberEdit), c.number);
      auto* group = d.GetDlgItemAs<ui::ComboBox>(E::kGroupCombo);
      ASSERT_EQ(group->GetCount(), 2);
      driver_.SelectComboItem(*group, 1);
      if (c.id) {
        EXPECT_FALSE(d.GetDlgItem(E::kIdEdit)->IsWindowEnabled());
        driver_.Click(*d.GetDlgItem(E::kIdCheck));
        EXPECT_TRUE(d.GetDlgItem(E::kIdEdit)->IsWindowEnabled());
        driver_.SetText(*d.GetDlgItem(E::kIdEdit), c.id);
      }
      d.PressButton(ui::IDOK);
    }));
    if (c.message) driver_.Expect(Step::ForMessage(c.message).Answer(c.answer));
    if (c.stayFocus)
      driver_.Expect(Step::ForDialog(E::kDialogId).Then([&](ui::Dialog& d) {
        EXPECT_TRUE(HasFocus(d, c.stayFocus));
        d.PressButton(ui::IDCANCEL);
      }));
    EXPECT_EQ(RunEdit(entry, c.mode == Add), c.result);
    EXPECT_EQ(State(doc_), c.state);
    EXPECT_EQ(driver_.PendingSteps(), 0u);
  }
}

TEST_F(EntryDialogsTest, AnEntryWithoutAPreferredKindKeepsTheTypedNumberAsGeneral) {
  Synced(MEMORY_SIM, 5, u"Five", nullptr);
  CPhonebookEntryEx entry;
  doc_.AllItems().front()->ToEntry(&entry);
  entry.m_nPreferredKind = NUMBER_NONE;
  driver_.Expect(Step::ForDialog(E::kDialogId).Then([&](ui::Dialog& d) {
    driver_.SetText(*d.GetDlgItem(E::kNumberEdit), u"777");
    d.PressButton(ui::IDOK);
  }));
  EXPECT_EQ(RunEdit(entry, false), ui::IDOK);
  CPhonebookItem* item = doc_.AllItems().front();
  EXPECT_EQ(Narrow(item->m_entry.GetGeneralNumber()), "777");
  EXPECT_EQ(item->m_entry.m_nPreferredKind, NUMBER_GENERAL);
  EXPECT_EQ(Narrow(item->GetShownNumber()), "777");
}

TEST_F(EntryDialogsTest, NamesThePhoneCannotTakeAreRefused) {
  struct Case {
    const char16_t* name;
    NameWriting writing;
    bool sendable;
  } cases[] = {
      {u"Anna Smith", NameWriting::GsmOnly, true},  {u"Anna\rSmith", NameWriting::Ucs2Hex, false},
      {u"Anna\nSmith", NameWriting::Utf8, false},   {u"Anna\x1A", NameWriting::Ucs2Hex, false},
      {u"Anna\x1B", NameWriting::GsmOnly, false},   {u"\"Boss\"", NameWriting::GsmOnly, false},
      {u"\"Boss\"", NameWriting::Ucs2Hex, true},    {u"\"Boss\"", NameWriting::Utf8, false},
      {u"Price 5\u20AC", NameWriting::GsmOnly, false},  // the euro sign goes as ESC + code
      {u"Price 5\u20AC", NameWriting::Utf8, true},  {u"\u039E", NameWriting::GsmOnly, false},  // GSM 0x1A
      {u"\u00C5sa", NameWriting::GsmOnly, true},    {u"\u738B", NameWriting::Ucs2Hex, true},
      // GSM bytes the command line gives a meaning: backspace, 0x00; other
      // codes below 0x20 (0x0E, 0x1E) and DEL go raw.
      {u"B\u00F2b", NameWriting::GsmOnly, false},    {u"Wei\u00DF", NameWriting::GsmOnly, true},
      {u"\u00E0 la", NameWriting::GsmOnly, true},    {u"Pizza@Luigi", NameWriting::GsmOnly, false},
      {u"B\u00F2b", NameWriting::GsmElseUcs2Hex, true}, {u"Anna\rSmith", NameWriting::GsmElseUcs2Hex, false},
      {u"Ordinary (name) 1", NameWriting::GsmOnly, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsNameSendable(c.name, c.writing), c.sendable) << Narrow(c.name) << " " << static_cast<int>(c.writing);

  struct Profile {
    const char* charset;
    uint8_t ucs2, supported;
    NameWriting writing;
  } profiles[] = {{"=\"UCS2\"", 1, 1, NameWriting::Ucs2Hex},
                  {"=\"UTF-8\"", 1, 1, NameWriting::Utf8},
                  {"=\"UCS2\"", 0, 0, NameWriting::GsmOnly},
                  {"=\"UCS2\"", 0, 1, NameWriting::GsmElseUcs2Hex},
                  {"UCS2", 1, 1, NameWriting::GsmOnly}};
  for (const Profile& p : profiles) {
    PhoneProfile profile;
    std::strcpy(profile.PhonebookCharSet, p.charset);
    profile.Ucs2Active = p.ucs2;
    profile.Ucs2Supported = p.supported;
    EXPECT_EQ(NameWritingOf(&profile), p.writing) << p.charset;
  }
  EXPECT_EQ(NameWritingOf(nullptr), NameWriting::GsmOnly);

  // In the dialog: refused with the focus on the name, the entry unchanged;
  // a quotation mark is fine once the phone takes names as UCS2 hex.
  Synced(MEMORY_SIM, 5, u"Five", u"55");
  for (uint8_t ucs2 : {0, 1}) {
    profile_.Ucs2Active = ucs2;
    CPhonebookEntryEx entry;
    doc_.AllItems().front()->ToEntry(&entry);
    driver_.Expect(Step::ForDialog(E::kDialogId).Then([&](ui::Dialog& d) {
      driver_.SetText(*d.GetDlgItem(E::kNameEdit), u"\"Boss\"");
      d.PressButton(ui::IDOK);
    }));
    if (!ucs2) {
      driver_.Expect(Step::ForMessage(65371).Answer(ui::IDOK));
      driver_.Expect(Step::ForDialog(E::kDialogId).Then([&](ui::Dialog& d) {
        EXPECT_TRUE(HasFocus(d, E::kNameEdit));
        d.PressButton(ui::IDCANCEL);
      }));
    }
    EXPECT_EQ(RunEdit(entry, false), ucs2 ? ui::IDOK : ui::IDCANCEL);
    EXPECT_EQ(Narrow(doc_.AllItems().front()->m_entry.GetName()), ucs2 ? "\"Boss\"" : "Five");
  }
}

TEST_F(EntryDialogsTest, NameControlsFollowTheMemoryAndThePhone) {
  struct Case {
    int32_t memory;
    uint8_t multiField, obexDriver;
    bool split, more, idCheck;
    const char* snapshot;
  } cases[] = {
      {MEMORY_SIM, 1, 1, false, false, true, "entry_edit_sim"},
      {MEMORY_PHONE, 0, 0, false, false, false, nullptr},
      {MEMORY_PHONE, 1, 0, false, true, false, nullptr},
      {MEMORY_PHONE, 1, 1, true, true, false, nullptr},
      {MEMORY_CONTACT_LIST, 0, 0, true, true, false, "entry_edit_contact"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.memory * 100 + c.multiField * 10 + c.obexDriver);
    profile_.MultiFieldEntries = c.multiField;
    profile_.DriverFlag = c.obexDriver;
    doc_.Clear();
    CPhonebookEntryEx e;
    e.SetMemory(c.memory);
    e.SetLocation(3);
    e.SetName(u"Smith");
    if (c.memory == MEMORY_CONTACT_LIST) e.SetFirstName(u"Anna");
    e.SetMobileNumber(u"+4917");
    e.m_nPreferredKind = NUMBER_MOBILE;
    ASSERT_NE(doc_.AddEntry(e), nullptr);
    Step step = Step::ForDialog(E::kDialogId);
    if (c.snapshot) step.Snapshot(c.snapshot);
    driver_.Expect(step.Then([&](ui::Dialog& d) {
      EXPECT_EQ(d.GetDlgItem(E::kFirstNameEdit)->IsWindowVisible(), c.split);
      EXPECT_EQ(d.GetDlgItem(E::kSplitNameLabel)->IsWindowVisible(), c.split);
      EXPECT_EQ(d.GetDlgItem(E::kNameEdit)->IsWindowVisible(), !c.split);
      EXPECT_EQ(d.GetDlgItem(E::kNameLabel)->IsWindowVisible(), !c.split);
      EXPECT_EQ(d.GetDlgItem(E::kMoreButton)->IsWindowVisible(), c.more);
      EXPECT_EQ(d.GetDlgItem(E::kIdCheck)->IsWindowEnabled(), c.idCheck);
      EXPECT_EQ(d.GetDlgItemText(E::kNumberEdit), u"+4917");
      EXPECT_EQ(d.GetDlgItemText(E::kIdEdit), u"3");
      EXPECT_TRUE(HasFocus(d, c.split ? E::kFirstNameEdit : E::kNameEdit));
      if (c.split) {
        EXPECT_EQ(d.GetDlgItemText(E::kLastNameEdit), u"Smith");
        driver_.SetText(*d.GetDlgItem(E::kFirstNameEdit), u"Bo");
      }
      d.PressButton(ui::IDOK);
    }));
    CPhonebookEntryEx entry;
    doc_.AllItems().front()->ToEntry(&entry);
    EXPECT_EQ(RunEdit(entry, false), ui::IDOK);
    // A phone entry shown split keeps its name: the names are joined again.
    const CPhonebookEntryEx& saved = doc_.AllItems().front()->m_entry;
    if (c.memory == MEMORY_CONTACT_LIST) {
      EXPECT_EQ(Narrow(saved.GetName()), "Smith");
      EXPECT_EQ(Narrow(saved.GetFirstName()), "Bo");
    } else {
      EXPECT_EQ(Narrow(saved.GetName()), c.split ? "Bo Smith" : "Smith");
    }
  }
}

TEST_F(EntryDialogsTest, TheEditMenuActsOnTheFocusedEdit) {
  Synced(MEMORY_SIM, 5, u"Five", u"55");
  CPhonebookEntryEx entry;
  doc_.AllItems().front()->ToEntry(&entry);
  driver_.Expect(Step::ForDialog(E::kDialogId).Then([&](ui::Dialog& d) {
    auto command = [&](uint32_t id) { d.SendMessage(ui::WM_COMMAND, id, 0); };
    d.GetDlgItem(E::kNameEdit)->SetFocus();
    command(editmenu::kSelectAll);
    command(editmenu::kCut);
    EXPECT_EQ(d.GetDlgItemText(E::kNameEdit), u"");
    d.GetDlgItem(E::kNumberEdit)->SetFocus();
    command(editmenu::kClean);
    EXPECT_EQ(d.GetDlgItemText(E::kNumberEdit), u"");
    command(editmenu::kPaste);
    EXPECT_EQ(d.GetDlgItemText(E::kNumberEdit), u"Five");
    // Not one of the dialog's edits: nothing happens.
    d.GetDlgItem(E::kGroupCombo)->SetFocus();
    command(editmenu::kClean);
    EXPECT_EQ(d.GetDlgItemText(E::kNumberEdit), u"Five");
    d.PressButton(ui::IDCANCEL);
  }));
  EXPECT_EQ(RunEdit(entry, false), ui::IDCANCEL);
}

TEST_F(EntryDialogsTest, TheNumbersDialogKeepsOnePreferredNumberAndEveryText) {
  N dlg;
  dlg.m_general = u"111";
  dlg.m_email = u"a@b.c";
  dlg.m_note = u"old note";
  dlg.m_bGeneralPreferred = 1;
  driver_.Expect(Step::ForDialog(N::kDialogId).Snapshot("entry_numbers").Then([&](ui::Dialog& d) {
    EXPECT_EQ(d.GetDlgItemText(N::kTextEdit), u"a@b.c");
    EXPECT_TRUE(HasFocus(d, N::kGeneralEdit));
    // The check boxes act as one choice.
    driver_.Click(*d.GetDlgItem(N::kFaxCheck));
    const uint32_t checks[] = {N::kGeneralCheck, N::kHomeCheck, N::kMobileCheck, N::kBusinessCheck, N::kFaxCheck};
    for (uint32_t id : checks) EXPECT_EQ(d.IsDlgButtonChecked(id), id == N::kFaxCheck ? 1 : 0) << id;
    // The extra texts: each field keeps what was typed while it was shown.
    auto* combo = d.GetDlgItemAs<ui::ComboBox>(N::kTextCombo);
    ASSERT_EQ(combo->GetCount(), 5);
    EXPECT_EQ(combo->GetLBText(4), u"Note");
    driver_.SetText(*d.GetDlgItem(N::kTextEdit), u"x@y.z");
    driver_.SelectComboItem(*combo, N::TEXT_NOTE);
    EXPECT_EQ(d.GetDlgItemText(N::kTextEdit), u"old note");
    driver_.SelectComboItem(*combo, N::TEXT_ADDRESS);
    driver_.SetText(*d.GetDlgItem(N::kTextEdit), u"Main St 1");
    d.PressButton(ui::IDOK);  // fax is preferred and empty
  }));
  driver_.Expect(Step::ForMessage(65227).Answer(ui::IDOK));
  driver_.Expect(Step::ForDialog(N::kDialogId).Then([&](ui::Dialog& d) {
    EXPECT_TRUE(HasFocus(d, N::kFaxEdit));
    driver_.SetText(*d.GetDlgItem(N::kFaxEdit), u"+4930");
    driver_.SetText(*d.GetDlgItem(N::kHomeEdit), u"12-3");
    d.PressButton(ui::IDOK);
  }));
  driver_.Expect(Step::ForMessage(65125).Answer(ui::IDOK));
  driver_.Expect(Step::ForDialog(N::kDialogId).Then([&](ui::Dialog& d) {
    EXPECT_TRUE(HasFocus(d, N::kHomeEdit));
    driver_.SetText(*d.GetDlgItem(N::kHomeEdit), u"123");
    d.PressButton(ui::IDOK);
  }));
  ASSERT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(dlg.m_fax, u"+4930");
  EXPECT_EQ(dlg.m_home, u"123");
  EXPECT_EQ(dlg.m_general, u"111");
  EXPECT_EQ(dlg.m_email, u"x@y.z");
  EXPECT_EQ(dlg.m_address, u"Main St 1");
  EXPECT_EQ(dlg.m_note, u"old note");
  EXPECT_EQ(dlg.m_bFaxPreferred + dlg.m_bGeneralPreferred + dlg.m_bHomePreferred + dlg.m_bMobilePreferred +
                dlg.m_bBusinessPreferred,
            1);
  EXPECT_EQ(dlg.m_bFaxPreferred, 1);
}

TEST_F(EntryDialogsTest, MoreReplacesTheNumbersAndThePreferredOne) {
  profile_.MultiFieldEntries = 1;
  CPhonebookEntryEx e;
  e.SetMemory(MEMORY_PHONE);
  e.SetLocation(1);
  e.SetName(u"Smith");
  e.SetMobileNumber(u"+4917");
  e.SetNote(u"n");
  e.m_nPreferredKind = NUMBER_MOBILE;
  ASSERT_NE(doc_.AddEntry(e), nullptr);
  driver_.Expect(Step::ForDialog(E::kDialogId).Then([&](ui::Dialog& d) { d.PressButton(E::kMoreButton); }));
  driver_.Expect(Step::ForDialog(N::kDialogId).Then([&](ui::Dialog& d) {
    EXPECT_EQ(d.IsDlgButtonChecked(N::kMobileCheck), 1);
    EXPECT_EQ(d.GetDlgItemText(N::kMobileEdit), u"+4917");
    driver_.SetText(*d.GetDlgItem(N::kBusinessEdit), u"030");
    driver_.Click(*d.GetDlgItem(N::kBusinessCheck));
    driver_.SetText(*d.GetDlgItem(N::kMobileEdit), u"");
    d.PressButton(ui::IDOK);
  }));
  driver_.Expect(Step::ForDialog(E::kDialogId).Then([&](ui::Dialog& d) {
    EXPECT_EQ(d.GetDlgItemText(E::kNumberEdit), u"030");
    d.PressButton(ui::IDOK);
  }));
  CPhonebookEntryEx entry;
  doc_.AllItems().front()->ToEntry(&entry);
  EXPECT_EQ(RunEdit(entry, false), ui::IDOK);
  const CPhonebookItem* item = doc_.AllItems().front();
  EXPECT_EQ(item->m_entry.m_nPreferredKind, NUMBER_WORK);
  EXPECT_EQ(Narrow(item->m_entry.GetWorkNumber()), "030");
  EXPECT_EQ(item->m_entry.GetMobileNumber(), nullptr);
  EXPECT_EQ(Narrow(item->m_entry.GetNote()), "n");
  EXPECT_EQ(item->m_nShownKind, NUMBER_WORK);
}

TEST_F(EntryDialogsTest, TheGroupEditorAddsUnderTheSmallestFreeIdAndDeletes) {
  AddGroup(u"Work", 4);
  AddGroup(u"Family", 1);
  AddGroup(u"Friends", 2);
  auto rows = [](ui::ListControl& list) {
    std::string out;
    for (int i = 0; i < list.GetItemCount(); ++i)
      out += Narrow(list.GetItemText(i, 0).c_str()) + "=" + std::to_string(list.GetItemData(i)) + " ";
    return out;
  };
  G dlg;
  driver_.Expect(Step::ForDialog(G::kDialogId).Then([&](ui::Dialog& d) {
    auto& list = *d.GetDlgItemAs<ui::ListControl>(G::kList);
    EXPECT_EQ(rows(list), "Family=1 Friends=2 Work=4 ");
    EXPECT_EQ(list.GetNextItem(-1, ui::LVNI_SELECTED), 0);
    EXPECT_FALSE(d.GetDlgItem(G::kAddButton)->IsWindowEnabled());
    driver_.SetText(*d.GetDlgItem(G::kNameEdit), u"Club");
    EXPECT_TRUE(d.GetDlgItem(G::kAddButton)->IsWindowEnabled());
    d.PressButton(G::kAddButton);
    EXPECT_EQ(rows(list), "Family=1 Friends=2 Club=3 Work=4 ");
    EXPECT_EQ(list.GetNextItem(-1, ui::LVNI_SELECTED), 2);
    EXPECT_EQ(d.GetDlgItemText(G::kNameEdit), u"");
    driver_.SetText(*d.GetDlgItem(G::kNameEdit), u"FRIENDS");
    d.PressButton(G::kAddButton);  // 65197
  }));
  driver_.Expect(Step::ForMessage(65197).Answer(ui::IDOK));
  driver_.Expect(Step::ForDialog(G::kDialogId).Snapshot("group_edit").Then([&](ui::Dialog& d) {
    auto& list = *d.GetDlgItemAs<ui::ListControl>(G::kList);
    EXPECT_TRUE(HasFocus(d, G::kNameEdit));
    EXPECT_EQ(list.GetItemCount(), 4);
    // Delete Friends: the row at its place (Club) is selected next.
    for (int i = 0; i < list.GetItemCount(); ++i) list.SetItemState(i, i == 1 ? ui::LVIS_SELECTED : 0, ui::LVIS_SELECTED);
    d.PressButton(G::kDeleteButton);
    EXPECT_EQ(rows(list), "Family=1 Club=3 Work=4 ");
    EXPECT_EQ(list.GetNextItem(-1, ui::LVNI_SELECTED), 1);
    for (int i = 0; i < list.GetItemCount(); ++i) list.SetItemState(i, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    d.PressButton(G::kDeleteButton);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_FALSE(d.GetDlgItem(G::kDeleteButton)->IsWindowEnabled());
    d.PressButton(ui::IDCANCEL);
  }));
  dlg.DoModal();
  std::vector<int32_t> deleted = dlg.DeletedGroups();
  std::sort(deleted.begin(), deleted.end());
  EXPECT_EQ(deleted, (std::vector<int32_t>{1, 2, 3, 4}));
  auto& reg = platform::Registry::Instance();
  auto key = reg.OpenKey(G::kGroupKey);
  ASSERT_TRUE(key);
  EXPECT_TRUE(reg.ValueNames(*key).value_or(std::vector<WString>{u"?"}).empty());
}

TEST_F(EntryDialogsTest, AGroupDeletedFromTheEditDialogLeavesEveryEntryOfTheDocument) {
  AddGroup(u"Friends", 1);
  AddGroup(u"Work", 2);
  Synced(MEMORY_SIM, 5, u"Five", u"55", 1);
  Synced(MEMORY_PHONE, 3, u"Three", u"33", 1);  // not in the SIM list the page shows
  Synced(MEMORY_SIM, 6, u"Six", u"66", 2);
  CPhonebookEntryEx entry;
  doc_.AllItems().front()->ToEntry(&entry);
  driver_.Expect(Step::ForDialog(E::kDialogId).Then([&](ui::Dialog& d) {
    EXPECT_EQ(d.GetDlgItemAs<ui::ComboBox>(E::kGroupCombo)->GetCurSel(), 1);
    d.PressButton(E::kGroupEditButton);
  }));
  driver_.Expect(Step::ForDialog(G::kDialogId).Then([&](ui::Dialog& d) {
    d.PressButton(G::kDeleteButton);  // the first row: Friends
    d.PressButton(ui::IDCANCEL);
  }));
  bool cleared = false;
  driver_.Expect(Step::ForDialog(E::kDialogId).Then([&](ui::Dialog& d) {
    auto* combo = d.GetDlgItemAs<ui::ComboBox>(E::kGroupCombo);
    EXPECT_EQ(combo->GetCount(), 2);
    EXPECT_EQ(combo->GetCurSel(), 0);  // "No group"
    cleared = static_cast<CEntryEditDlg&>(d).m_bGroupsCleared != 0;
    d.PressButton(ui::IDCANCEL);
  }));
  EXPECT_EQ(RunEdit(entry, false), ui::IDCANCEL);
  EXPECT_TRUE(cleared);
  EXPECT_EQ(State(doc_), "1/5 Five 55 g-1 mb; 0/3 Three 33 g-1 mb; 1/6 Six 66 g2 ; ");
}

TEST_F(EntryDialogsTest, CopyMoveOffersTheOtherUsableMedia) {
  struct Case {
    int32_t listType;
    uint8_t noPhoneMemory, irmc;
    const char* offered;
    const char* snapshot;
  } cases[] = {
      {LIST_SIM, 0, 1, "Phone=100 Contacts=250 ", "copy_move"},
      {LIST_SIM, 0, 0, "Phone=100 ", nullptr},
      {LIST_PHONE, 0, 1, "SIM Card=200 Contacts=250 ", nullptr},
      {LIST_CONTACTS, 1, 1, "SIM Card=200 ", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered);
    profile_.NoPhoneMemory = c.noPhoneMemory;
    profile_.IrmcCapable = c.irmc;
    for (uint32_t button : {CCopyMoveDlg::kCopyButton, CCopyMoveDlg::kMoveButton}) {
      CCopyMoveDlg dlg;
      dlg.SetListType(c.listType);
      Step step = Step::ForDialog(CCopyMoveDlg::kDialogId);
      if (c.snapshot && button == CCopyMoveDlg::kCopyButton) step.Snapshot(c.snapshot);
      int32_t first = 0, last = 0;
      driver_.Expect(step.Then([&](ui::Dialog& d) {
        auto& list = *d.GetDlgItemAs<ui::ListControl>(CCopyMoveDlg::kList);
        std::string offered;
        for (int i = 0; i < list.GetItemCount(); ++i)
          offered += Narrow(list.GetItemText(i, 0).c_str()) + "=" + std::to_string(list.GetItemData(i)) + " ";
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(list.GetNextItem(-1, ui::LVNI_SELECTED), 0);
        // Move takes the last row; Copy with no row selected the first.
        first = static_cast<int32_t>(list.GetItemData(0));
        last = static_cast<int32_t>(list.GetItemData(list.GetItemCount() - 1));
        for (int i = 0; i < list.GetItemCount(); ++i)
          list.SetItemState(i, button == CCopyMoveDlg::kMoveButton && i == list.GetItemCount() - 1 ? ui::LVIS_SELECTED : 0,
                            ui::LVIS_SELECTED);
        d.PressButton(button);
      }));
      EXPECT_EQ(dlg.DoModal(), static_cast<intptr_t>(button));
      EXPECT_EQ(dlg.GetMedia(), button == CCopyMoveDlg::kMoveButton ? last : first);
    }
  }
  CCopyMoveDlg dlg;
  driver_.Expect(Step::ForDialog(CCopyMoveDlg::kDialogId).Press(ui::IDCANCEL));
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
}

}  // namespace
