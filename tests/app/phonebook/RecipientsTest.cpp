// The contacts picker list and the two recipients dialogs: display names
// and numbers, check marks as the only check state (tap, Select All,
// Uncheck All, Collect, reload), the number pop-up, type-ahead, the
// contacts picker by category, and the Recipients dialog from the
// phonebook, a group and the contacts with Add, Delete, OK, Cancel and
// the export mode.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/common/CContactPickerList.h"
#include "app/common/COutlookContact.h"
#include "app/common/COutlookSession.h"
#include "app/common/CPoomApp.h"
#include "app/phonebook/CRecipientPickerDlg.h"
#include "app/phonebook/CRecipientsDlg.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CStylusListCtrl.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/PhoneGlobals.h"
#include "app/common/CNameNumberArray.h"
#include "driverapi/PhoneProfile.h"
#include "tests/app/shell/FakePhone.h"
#include "platform/core/Registry.h"
#include "platform/pim/ContactProperties.h"
#include "platform/pim/ContactStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/TestDriver.h"

namespace {

using platform::WString;
using ui::Step;
namespace prop = pim::prop;
using R = CRecipientsDlg;
using P = CRecipientPickerDlg;

// A window to hold a list.
const ui::DialogTemplate kHostTemplate{1, u"host", 160, 160, u"Tahoma", 8, ui::WS_POPUP, {}};

// The phonebook page's entry list as the Recipients dialog sees it: rows
// of (name, number, medium, group), filtered by Refill, with check marks.
class FakePhonebookList : public CStylusListCtrl {
 public:
  struct Entry {
    NameNumber nn;
    int listType;  // 100 phone, 200 SIM
    int group;
  };
  std::vector<Entry> entries;
  std::vector<std::pair<int, int>> refills;
  int createdMode = -1;

  bool CreateCheckList(const ui::Rect& rect, ui::Window* parent, uint32_t id, bool, int mode) override {
    createdMode = mode;
    return Create(kListStyle | ui::LVS_REPORT, rect, parent, id);
  }
  void Refill(int listType, int group) override {
    refills.emplace_back(listType, group);
    DeleteAllItems();
    rows_.clear();
    for (Entry& e : entries)
      if ((listType == 50 || listType == e.listType) && (group < 0 || group == e.group)) rows_.push_back(&e);
    checks_.assign(rows_.size(), 0);
    for (size_t i = 0; i < rows_.size(); ++i) InsertItem(static_cast<int>(i), rows_[i]->nn.name);
  }
  void CheckAll() override { checks_.assign(rows_.size(), 1); }
  void UncheckAll() override { checks_.assign(rows_.size(), 0); }
  void CollectCheckedNumbers(CNameNumberArray* out) override {
    for (size_t i = 0; i < rows_.size(); ++i)
      if (checks_[i]) out->Add(rows_[i]->nn);
  }
  void CollectCheckedItems(std::vector<void*>* out) override {
    for (size_t i = 0; i < rows_.size(); ++i)
      if (checks_[i]) out->push_back(rows_[i]);
  }
  void Check(int row) { checks_.at(static_cast<size_t>(row)) = 1; }
  int Rows() const { return static_cast<int>(rows_.size()); }

 private:
  std::vector<Entry*> rows_;
  std::vector<uint8_t> checks_;
};

class RecipientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    COutlookSession::ReleaseInstance();
    CPoomApp::ResetInstance();
    std::filesystem::remove(pim::ContactStore::DefaultPath());
    ASSERT_TRUE(store_.Open());
    SetNameOrder(0);
    profile_.NoPhoneMemory = 1;
    attached_.link.AttachProfile();  // the clients' construction cleared them
  }
  void TearDown() override {
    COutlookSession::ReleaseInstance();
    CPoomApp::ResetInstance();
    EXPECT_TRUE(driver_.Failures().empty()) << driver_.Failures().front();
  }
  static void SetNameOrder(uint32_t v) {
    auto& reg = platform::Registry::Instance();
    EXPECT_EQ(reg.SetDword(*reg.CreateKey(u"SOFTWARE\\Kelto\\Kalumo"), u"NameOrder", v), platform::RegResult::Ok);
  }
  pim::Oid Add(std::initializer_list<std::pair<uint32_t, const char16_t*>> values,
               std::vector<WString> categories = {}) {
    pim::ContactItem c;
    for (const auto& [id, text] : values) c.SetById(id, text);
    c.categories = std::move(categories);
    return store_.CreateContact(c);
  }
  // Three contacts, sorted by first name: Anna (mobile, home; Work),
  // Bert (home only; Work), Carl (no number).
  void AddThree() {
    Add({{prop::FirstName, u"Anna"}, {prop::LastName, u"Adler"}, {prop::MobileTelephoneNumber, u"+491"},
         {prop::HomeTelephoneNumber, u"+492"}},
        {u"Work"});
    Add({{prop::FirstName, u"Carl"}, {prop::LastName, u"Cohn"}});
    Add({{prop::FirstName, u"Bert"}, {prop::LastName, u"Brandt"}, {prop::HomeTelephoneNumber, u"+493"}}, {u"Work"});
  }
  static void TapCheck(ui::TestDriver& driver, ui::ListControl& list, int row) {
    list.EnsureVisible(row);
    ui::Rect r = list.GetItemRect(row, ui::LVIR_BOUNDS);
    driver.Tap(list, {r.left + 5, r.top + r.Height() / 2});
  }
  static void FillPhonebook(FakePhonebookList& list) {
    list.entries = {{{u"Eva", u"+4910"}, 100, 1},
                    {{u"Emil", u""}, 100, 1},
                    {{u"Sim", u"+4920"}, 200, 2}};
  }

  ui::Application app_;
  ui::TestDriver driver_;
  CUiHelper helper_;
  AttachedProfile attached_;
  PhoneProfile& profile_ = attached_.profile;
  CPhoneLink link_;
  pim::ContactStore store_;
};

TEST_F(RecipientsTest, DisplayNameFollowsTheNameOrderAndTheScript) {
  struct Case {
    const char16_t* first;
    const char16_t* middle;
    const char16_t* last;
    const char16_t* company;
    int order;
    const char16_t* expected;
  } cases[] = {
      {u"Max", u"", u"Muster", u"", 0, u"Max Muster"},
      {u"Max", u"", u"Muster", u"", 1, u"Muster Max"},
      {u"Max", u"J.", u"Muster", u"", 0, u"MaxJ. Muster"},
      {u"", u"", u"Muster", u"", 0, u"Muster"},
      {u"Max", u"", u"", u"", 1, u"Max"},
      {u"\u5c0f\u660e", u"", u"\u738b", u"", 1, u"\u738b\u5c0f\u660e"},
      {u"\u5c0f\u660e", u"", u"\u738b", u"", 0, u"\u5c0f\u660e\u738b"},
      {u"", u"", u"", u"Acme", 0, u"Acme"},
  };
  for (const Case& c : cases) {
    COutlookContact contact;
    contact.Set(COutlookContact::FIRST_NAME, c.first);
    contact.Set(COutlookContact::FIRST_NAME + 1, c.middle);
    contact.Set(COutlookContact::LAST_NAME, c.last);
    contact.Set(COutlookContact::COMPANY, c.company);
    EXPECT_EQ(CContactPickerList::DisplayName(contact, c.order), WString(c.expected));
  }
}

// Both list forms (rows of their own and rows drawn on demand) keep the
// marks as their one check state.
TEST_F(RecipientsTest, ChecksAreWhatIsTickedAndAReloadClearsThem) {
  AddThree();
  for (uint32_t modes : {0u, static_cast<uint32_t>(CContactPickerList::kVirtual)}) {
    SCOPED_TRACE(modes);
    ui::Dialog host(kHostTemplate);
    ASSERT_TRUE(host.CreateModeless(nullptr));
    ui::Button box;
    ASSERT_TRUE(box.Create(u"Select All", ui::WS_CHILD | ui::WS_VISIBLE | ui::BS_AUTOCHECKBOX, {0, 0, 80, 16}, &host, 7));
    CContactPickerList list;
    ASSERT_TRUE(list.Create({0, 20, 230, 200}, &host, 1235, modes));
    list.SetSelectAllBox(&box);
    ASSERT_EQ(list.GetContactCount(), 3);
    EXPECT_EQ(list.GetItemText(0, 0), u"Anna Adler");
    EXPECT_EQ(list.GetItemText(0, 1), u"+491");  // mobile before home
    EXPECT_EQ(list.GetItemText(1, 0), u"Bert Brandt");
    EXPECT_EQ(list.GetItemText(1, 1), u"+493");  // home only
    EXPECT_EQ(list.GetItemText(2, 1), u"");

    // Tapping each row's mark ticks "Select All"; unticking one clears it.
    for (int row = 0; row < 3; ++row) TapCheck(driver_, list, row);
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(list.IsChecked(row));
    EXPECT_EQ(box.GetCheck(), 1);
    TapCheck(driver_, list, 0);
    EXPECT_FALSE(list.IsChecked(0));
    EXPECT_EQ(box.GetCheck(), 0);
    if (!(modes & CContactPickerList::kVirtual)) {
      ui::LVITEM item;
      item.mask = ui::LVIF_IMAGE;
      item.iItem = 1;
      ASSERT_TRUE(list.GetItem(item));
      EXPECT_EQ(item.iImage, 1);
    }
    // A tap on the name beyond the mark leaves it alone.
    driver_.TapListItem(list, 0, 0);
    EXPECT_FALSE(list.IsChecked(0));

    // Collect hands out exactly the ticked ones; Carl has no number and is
    // no recipient.
    list.Collect();
    ASSERT_EQ(list.Picked().size(), 2u);
    CNameNumberArray out;
    list.AppendPickedRecipients(out);
    ASSERT_EQ(out.GetSize(), 1);
    EXPECT_EQ(out[0], (NameNumber{u"Bert Brandt", u"+493"}));

    list.CheckAll();
    list.Collect();
    EXPECT_EQ(list.Picked().size(), 3u);
    list.UncheckAll();
    list.Collect();
    EXPECT_TRUE(list.Picked().empty());

    TapCheck(driver_, list, 1);
    list.Load(u"Work");
    EXPECT_EQ(list.GetContactCount(), 2);
    EXPECT_FALSE(list.IsChecked(0));
    EXPECT_FALSE(list.IsChecked(1));
    EXPECT_EQ(box.GetCheck(), 0);
    list.Collect();
    EXPECT_TRUE(list.Picked().empty());
    host.DestroyWindow();
  }
}

TEST_F(RecipientsTest, SingleChoiceHandsTheSelectedRow) {
  AddThree();
  ui::Dialog host(kHostTemplate);
  ASSERT_TRUE(host.CreateModeless(nullptr));
  CContactPickerList list;
  ASSERT_TRUE(list.Create({0, 0, 230, 200}, &host, 1235, CContactPickerList::kSingleChoice));
  EXPECT_EQ(list.GetImageList(ui::LVSIL_SMALL), nullptr);
  list.Collect();
  EXPECT_TRUE(list.Picked().empty());
  driver_.TapListItem(list, 1, 0);
  EXPECT_FALSE(list.IsChecked(1));
  list.Collect();
  ASSERT_EQ(list.Picked().size(), 1u);
  EXPECT_EQ(list.Picked()[0]->Get(COutlookContact::FIRST_NAME), u"Bert");
  host.DestroyWindow();
}

TEST_F(RecipientsTest, TheNumberPopUpOffersTheContactsNumbers) {
  AddThree();
  ui::Dialog host(kHostTemplate);
  ASSERT_TRUE(host.CreateModeless(nullptr));
  CContactPickerList list;
  ASSERT_TRUE(list.Create({0, 0, 230, 200}, &host, 1235, 0));
  driver_.Expect(Step::ForMenu().Choose(CContactPickerList::kHomeItem));
  driver_.TapListItem(list, 0, 1);
  auto menus = driver_.LogOf(ui::TestDriver::Event::Kind::Menu);
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_EQ(menus[0].menu.size(), 2u);  // home, then mobile; no empty number
  EXPECT_EQ(menus[0].menu[0].text, u"+492\tH");
  EXPECT_EQ(menus[0].menu[1].text, u"+491\tM");
  EXPECT_EQ(list.GetItemText(0, 1), u"+492");
  EXPECT_EQ(list.ContactAt(0)->m_nKind, SAVE_TO_HOME);
  EXPECT_FALSE(list.IsChecked(0));

  // No pop-up for a contact without numbers; mode 8 toggles instead.
  driver_.TapListItem(list, 2, 1);
  EXPECT_EQ(driver_.LogOf(ui::TestDriver::Event::Kind::Menu).size(), 1u);
  CContactPickerList toggling;
  ASSERT_TRUE(toggling.Create({0, 0, 230, 200}, &host, 1236, CContactPickerList::kTapNumberToggles));
  driver_.TapListItem(toggling, 0, 1);
  EXPECT_TRUE(toggling.IsChecked(0));
  EXPECT_EQ(driver_.LogOf(ui::TestDriver::Event::Kind::Menu).size(), 1u);
  host.DestroyWindow();
}

TEST_F(RecipientsTest, TypeAheadAndSearchFindTheFirstMatchInEitherCase) {
  AddThree();
  SetNameOrder(1);
  ui::Dialog host(kHostTemplate);
  ASSERT_TRUE(host.CreateModeless(nullptr));
  CContactPickerList list;
  ASSERT_TRUE(list.Create({0, 0, 230, 200}, &host, 1235, CContactPickerList::kVirtual));
  EXPECT_EQ(list.GetItemText(0, 0), u"Adler Anna");  // sorted by last name
  list.SetFocus();
  driver_.Type(list, u"c");
  EXPECT_EQ(list.GetNextItem(-1, ui::LVNI_SELECTED), 2);
  EXPECT_EQ(list.GetSelectedCount(), 1);
  driver_.Type(list, u"B");
  EXPECT_EQ(list.GetNextItem(-1, ui::LVNI_SELECTED), 1);
  EXPECT_TRUE(list.SearchText(u"ADLER A"));
  EXPECT_EQ(list.GetNextItem(-1, ui::LVNI_SELECTED), 0);
  EXPECT_FALSE(list.SearchText(u"Zed"));
  EXPECT_EQ(list.GetNextItem(-1, ui::LVNI_SELECTED), 0);
  host.DestroyWindow();
}

TEST_F(RecipientsTest, ThePickerAddsTheCheckedContactsOfACategory) {
  AddThree();
  Add({{prop::FirstName, u"Dora"}, {prop::PagerNumber, u"+494"}}, {u"Home"});
  CNameNumberArray recipients;
  recipients.Add({u"Kept", u"+1"});
  driver_.Expect(Step::ForDialog(P::kDialogId).Snapshot("recipient_picker_251").Then([&](ui::Dialog& d) {
    auto& dlg = static_cast<P&>(d);
    auto* combo = d.GetDlgItemAs<ui::ComboBox>(P::kCategoryCombo);
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetCount(), 3);  // All Categories, Work, Home
    EXPECT_EQ(combo->GetLBText(0), u"All Categories");
    EXPECT_EQ(dlg.List().GetContactCount(), 4);
    int work = combo->FindStringExact(-1, u"Work");
    ASSERT_GE(work, 0);
    driver_.SelectComboItem(*combo, work);
    EXPECT_EQ(dlg.List().GetContactCount(), 2);
    d.PressButton(P::kSelectAll);
    EXPECT_TRUE(dlg.List().IsChecked(0) && dlg.List().IsChecked(1));
    d.PressButton(ui::IDOK);
  }));
  CRecipientPickerDlg dlg(&recipients);
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  ASSERT_EQ(recipients.GetSize(), 3);
  EXPECT_EQ(recipients[0], (NameNumber{u"Kept", u"+1"}));
  EXPECT_EQ(recipients[1], (NameNumber{u"Anna Adler", u"+491"}));
  EXPECT_EQ(recipients[2], (NameNumber{u"Bert Brandt", u"+493"}));

  // Cancel hands nothing.
  driver_.Expect(Step::ForDialog(P::kDialogId).Then([](ui::Dialog& d) {
    static_cast<P&>(d).List().CheckAll();
    d.PressButton(ui::IDCANCEL);
  }));
  CRecipientPickerDlg cancelled(&recipients);
  EXPECT_EQ(cancelled.DoModal(), ui::IDCANCEL);
  EXPECT_EQ(recipients.GetSize(), 3);
}

TEST_F(RecipientsTest, RecipientsFromThePhonebookAGroupAndTheContacts) {
  AddThree();
  FakePhonebookList phonebook;
  FillPhonebook(phonebook);
  CNameNumberArray recipients;
  recipients.Add({u"Old", u"+7"});
  recipients.Add({u"Gone", u"+8"});
  driver_.Expect(Step::ForDialog(R::kDialogId).Snapshot("recipients_138").Then([&](ui::Dialog& d) {
    auto& dlg = static_cast<R&>(d);
    auto* chosen = d.GetDlgItemAs<ui::ListControl>(R::kChosenList);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(phonebook.createdMode, R::kRecipientListMode);
    EXPECT_TRUE(d.GetDlgItem(R::kContactsRadio)->IsWindowVisible());
    EXPECT_TRUE(d.GetDlgItem(R::kAdd)->IsWindowVisible());
    ASSERT_EQ(chosen->GetItemCount(), 2);
    EXPECT_EQ(chosen->GetItemText(0, 0), u"Old");
    EXPECT_EQ(chosen->GetItemText(1, 1), u"+8");
    EXPECT_EQ(chosen->GetNextItem(-1, ui::LVNI_SELECTED), 0);
    // Phonebook, first medium (All), all groups.
    ASSERT_FALSE(phonebook.refills.empty());
    EXPECT_EQ(phonebook.refills.back(), std::make_pair(50, -1));
    ASSERT_EQ(phonebook.Rows(), 3);
    phonebook.Check(0);
    phonebook.Check(1);  // no number: no recipient
    d.PressButton(R::kAdd);
    ASSERT_EQ(chosen->GetItemCount(), 3);
    EXPECT_EQ(chosen->GetItemText(0, 0), u"Eva");
    EXPECT_EQ(chosen->GetItemText(0, 1), u"+4910");
    EXPECT_EQ(chosen->GetNextItem(-1, ui::LVNI_SELECTED), 0);
    // The source was refilled: its checks are gone.
    CNameNumberArray left;
    phonebook.CollectCheckedNumbers(&left);
    EXPECT_TRUE(left.IsEmpty());

    // Group 2: all media, that group.
    d.CheckRadioButton(R::kPhonebookRadio, R::kGroupRadio, R::kGroupRadio);
    d.PressButton(R::kGroupRadio);
    EXPECT_EQ(dlg.GetSource(), R::kSourceGroup);
    auto* combo = d.GetDlgItemAs<ui::ComboBox>(R::kFilterCombo);
    int group = combo->FindStringExact(-1, u"Friends");
    ASSERT_GE(group, 0);
    driver_.SelectComboItem(*combo, group);
    EXPECT_EQ(phonebook.refills.back(), std::make_pair(50, 2));
    ASSERT_EQ(phonebook.Rows(), 1);
    d.PressButton(R::kSelectAll);
    d.PressButton(R::kAdd);
    EXPECT_EQ(d.IsDlgButtonChecked(R::kSelectAll), 0);
    ASSERT_EQ(chosen->GetItemCount(), 4);
    EXPECT_EQ(chosen->GetItemText(0, 0), u"Sim");

    // Contacts: the contacts list in the phonebook list's place.
    d.CheckRadioButton(R::kPhonebookRadio, R::kGroupRadio, R::kContactsRadio);
    d.PressButton(R::kContactsRadio);
    EXPECT_TRUE(dlg.Contacts().IsWindowVisible());
    EXPECT_FALSE(phonebook.IsWindowVisible());
    EXPECT_EQ(combo->GetLBText(0), u"All Categories");
    EXPECT_EQ(dlg.Contacts().GetContactCount(), 3);
    d.PressButton(R::kSelectAll);
    d.PressButton(R::kAdd);
    d.PressButton(R::kAdd);  // twice: the refill cleared the checks, nothing more
    ASSERT_EQ(chosen->GetItemCount(), 6);
    EXPECT_EQ(chosen->GetItemText(0, 0), u"Anna Adler");
    EXPECT_EQ(chosen->GetItemText(1, 0), u"Bert Brandt");

    // Delete the selected rows: "Sim" and "Gone".
    chosen->SetItemState(-1, 0, ui::LVIS_SELECTED);
    chosen->SetItemState(2, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    chosen->SetItemState(5, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    d.PressButton(R::kDelete);
    d.PressButton(ui::IDOK);
  }));
  auto& reg = platform::Registry::Instance();
  EXPECT_EQ(reg.SetDword(*reg.CreateKey(u"SOFTWARE\\Kelto\\Kalumo\\Group"), u"Friends", 2), platform::RegResult::Ok);
  CRecipientsDlg dlg(&recipients, &phonebook, false, &link_);
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  CNameNumberArray expected;
  for (const NameNumber& nn : {NameNumber{u"Anna Adler", u"+491"}, NameNumber{u"Bert Brandt", u"+493"},
                               NameNumber{u"Eva", u"+4910"}, NameNumber{u"Old", u"+7"}})
    expected.Add(nn);
  EXPECT_EQ(recipients, expected);
  EXPECT_FALSE(phonebook.IsAlive());  // the list's window went with the dialog
}

TEST_F(RecipientsTest, CancelKeepsTheRecipientsAndTheMediaFollowTheCapabilities) {
  FakePhonebookList phonebook;
  FillPhonebook(phonebook);
  CNameNumberArray recipients;
  recipients.Add({u"Old", u"+7"});
  for (bool capable : {false, true}) {
    SCOPED_TRACE(capable);
    profile_.NoPhoneMemory = capable ? 0 : 1;
    profile_.IrmcCapable = capable ? 1 : 0;
    driver_.Expect(Step::ForDialog(R::kDialogId).Then([&](ui::Dialog& d) {
      auto* combo = d.GetDlgItemAs<ui::ComboBox>(R::kFilterCombo);
      std::vector<WString> media;
      for (int i = 0; i < combo->GetCount(); ++i) media.push_back(combo->GetLBText(i));
      if (capable)
        EXPECT_EQ(media, (std::vector<WString>{u"All", u"Phone", u"SIM Card", u"Contacts"}));
      else
        EXPECT_EQ(media, (std::vector<WString>{u"All", u"SIM Card"}));
      driver_.SelectComboItem(*combo, 1);
      EXPECT_EQ(phonebook.refills.back(), std::make_pair(capable ? 100 : 200, -1));
      phonebook.CheckAll();
      d.PressButton(R::kAdd);
      d.PressButton(ui::IDCANCEL);
    }));
    CRecipientsDlg dlg(&recipients, &phonebook, false, &link_);
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    ASSERT_EQ(recipients.GetSize(), 1);
    EXPECT_EQ(recipients[0], (NameNumber{u"Old", u"+7"}));
  }
}

TEST_F(RecipientsTest, ExportModeHandsTheCheckedItems) {
  FakePhonebookList phonebook;
  FillPhonebook(phonebook);
  CNameNumberArray recipients;
  driver_.Expect(Step::ForDialog(R::kDialogId).Snapshot("recipients_138_export").Then([&](ui::Dialog& d) {
    EXPECT_EQ(phonebook.createdMode, R::kExportListMode);
    EXPECT_FALSE(d.GetDlgItem(R::kChosenList)->IsWindowVisible());
    EXPECT_FALSE(d.GetDlgItem(R::kDelete)->IsWindowVisible());
    EXPECT_FALSE(d.GetDlgItem(R::kContactsRadio)->IsWindowVisible());
    EXPECT_FALSE(d.GetDlgItem(R::kAdd)->IsWindowVisible());
    // The source list reaches down over the chosen list's place, with
    // "Select All" under it.
    ui::Rect chosen = d.ScreenToClient(d.GetDlgItem(R::kChosenList)->GetWindowRect());
    ui::Rect source = d.ScreenToClient(phonebook.GetWindowRect());
    ui::Rect box = d.ScreenToClient(d.GetDlgItem(R::kSelectAll)->GetWindowRect());
    EXPECT_GT(source.bottom, chosen.top);
    EXPECT_GE(box.top, source.bottom);
    EXPECT_LE(box.bottom, chosen.bottom);
    phonebook.Check(1);  // without number: still an item to export
    phonebook.Check(2);
    d.PressButton(ui::IDOK);
  }));
  CRecipientsDlg dlg(&recipients, &phonebook, true, &link_);
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  ASSERT_EQ(dlg.PickedItems().size(), 2u);
  EXPECT_EQ(static_cast<FakePhonebookList::Entry*>(dlg.PickedItems()[0])->nn.name, u"Emil");
  EXPECT_EQ(static_cast<FakePhonebookList::Entry*>(dlg.PickedItems()[1])->nn.name, u"Sim");
  ASSERT_EQ(recipients.GetSize(), 1);
  EXPECT_EQ(recipients[0], (NameNumber{u"Sim", u"+4920"}));
}

}  // namespace
