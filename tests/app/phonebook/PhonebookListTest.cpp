// The entry list and the media pane on the phonebook page in the frame.
#include <gtest/gtest.h>

#include <map>

#include "app/phonebook/PhonebookPageStrings.h"
#include "tests/app/phonebook/PhonebookPageFixture.h"

using platform::WString;
using ui::Step;

namespace pbtest {
namespace {

constexpr int32_t P = MEMORY_PHONE, S = MEMORY_SIM, C = MEMORY_CONTACT_LIST;

class PhonebookList : public PhonebookPage {};

TEST(PhonebookListNames, NameTextFollowsTheOrderForLatinAndStaysFamilyFirstForCjk) {
  struct Case {
    const char16_t *first, *name;
    int order;
    const char16_t* shown;
  } cases[] = {
      {u"Max", u"Muster", 0, u"Max Muster"},   {u"Max", u"Muster", 1, u"Muster Max"},
      {nullptr, u"Muster", 0, u"Muster"},      {u"Max", nullptr, 1, u"Max"},
      {u"小明", u"王", 0, u"王小明"},          {u"小明", u"王", 1, u"王小明"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CPhonebookListCtrl::NameText(c.first, c.name, c.order), WString(c.shown)) << c.order;
}

TEST_F(PhonebookList, RowImagesShowMemoryInAllAndStateElsewhere) {
  WriteFile({{S, 1, u"Sim", u"1"}, {P, 1, u"Phone", u"2"}, {P, 2, u"Gone", u"3"}, {P, 3, u"Linked", u"4"},
             {P, 4, u"Changed", u"5"}});
  Start([](PhoneProfile& p) { p.IrmcCapable = 1; });
  CPhonebookDoc& doc = page->Document();
  Find(P, 2)->SetFlag(ITEM_DELETED, 1);
  Find(P, 3)->SetOutlookOid(7);
  Find(P, 4)->SetFlag(ITEM_MODIFIED, 1);
  CPhonebookEntryEx added;
  added.SetMemory(C);
  added.SetLocation(0);
  added.SetName(u"New");
  ASSERT_TRUE(doc.AddEntry(added));

  auto images = [&] {
    std::map<WString, int> out;
    for (int r = 0; r < page->List().GetRowCount(); ++r) out[page->List().RowText(r, 0)] = page->List().RowImage(r);
    return out;
  };
  ShowList(LIST_ALL);
  EXPECT_EQ(images(), (std::map<WString, int>{{u"Sim", 5}, {u"Phone", 6}, {u"Gone", 4}, {u"Linked", 6},
                                              {u"Changed", 6}, {u"New", 7}}));
  ShowList(LIST_PHONE);
  EXPECT_EQ(images(), (std::map<WString, int>{{u"Phone", 1}, {u"Gone", 4}, {u"Linked", 0}, {u"Changed", 3}}));
  ShowList(LIST_CONTACTS);
  EXPECT_EQ(images(), (std::map<WString, int>{{u"New", 2}}));
}

TEST_F(PhonebookList, SimCardListShowsLocationsAndHeaderTapsSetTheSortKinds) {
  WriteFile({{S, 3, u"Carl", u"300"}, {S, 1, u"Bert", u"100"}, {S, 2, u"Anna", u"200"}, {P, 1, u"Phil", u"9"}});
  Start();
  ShowList(LIST_SIM);
  CPhonebookListCtrl& list = page->List();
  ASSERT_EQ(list.GetColumnCount(), 3);
  EXPECT_EQ(list.GetColumnText(0), u" Id");
  EXPECT_EQ(list.GetColumnText(1), u"Name");
  // 40, 90 and the rest of the rows' width.
  EXPECT_EQ(list.GetColumnWidth(0), 40);
  EXPECT_EQ(list.GetColumnWidth(1), 90);
  EXPECT_EQ(Column(0), (std::vector<WString>{u"1", u"2", u"3"}));  // no tap yet: by location
  EXPECT_EQ(Column(2), (std::vector<WString>{u"100", u"200", u"300"}));

  struct Tap {
    int column, kind, arrow;
    std::vector<WString> names;
  } taps[] = {
      {0, SORT_LOCATION_UP, 0, {u"Bert", u"Anna", u"Carl"}},
      {0, SORT_LOCATION_DOWN, 1, {u"Carl", u"Anna", u"Bert"}},
      {1, SORT_NAME_UP, 0, {u"Anna", u"Bert", u"Carl"}},
      {2, SORT_NUMBER_UP, 0, {u"Bert", u"Anna", u"Carl"}},
      {2, SORT_NUMBER_DOWN, 1, {u"Carl", u"Anna", u"Bert"}},
  };
  int previous = -1;
  for (const Tap& t : taps) {
    driver.TapHeader(list, t.column);
    driver.Pump();
    EXPECT_EQ(list.SortKind(), t.kind) << t.column;
    EXPECT_EQ(list.GetHeaderImage(t.column), t.arrow);
    if (previous >= 0 && previous != t.column) {
      EXPECT_EQ(list.GetHeaderImage(previous), -1);
    }
    EXPECT_EQ(Column(1), t.names);
    previous = t.column;
  }

  // Other media: two columns, the name first.
  ShowList(LIST_ALL);
  EXPECT_EQ(list.GetColumnCount(), 2);
  EXPECT_EQ(list.GetColumnWidth(0), 110);
  EXPECT_GT(list.GetColumnWidth(1), 115);
}

TEST_F(PhonebookList, CheckFormsSortByNameAndCollectWhatIsTicked) {
  WriteFile({{S, 1, u"Zed", u"100"}, {S, 2, u"Amy", u"200"}});
  Start();
  CPhonebookListCtrl& list = page->RecipientsList();
  ASSERT_TRUE(list.CreateCheckList({0, 0, 230, 200}, page, CPhonebookListCtrl::kRecipientsListId, true,
                                   LIST_MODE_RECIPIENTS));
  list.SetDataFileOpen(true);
  list.Refill(LIST_SIM, -1);
  EXPECT_EQ(list.GetColumnCount(), 2);
  EXPECT_EQ(list.GetColumnText(0), u"Name");
  EXPECT_EQ(list.GetColumnWidth(0), 70);
  driver.TapHeader(list, 0);
  driver.Pump();
  EXPECT_EQ(list.SortKind(), SORT_NAME_UP);
  EXPECT_EQ(list.GetItemText(0, 0), u"Amy");
  EXPECT_EQ(list.RowImage(0), 0);

  // A tap at the row's left edge ticks it; elsewhere it does not.
  ui::Rect r0 = list.GetItemRect(0), r1 = list.GetItemRect(1);
  driver.Tap(list, {r0.left + 5, (r0.top + r0.bottom) / 2});
  driver.Tap(list, {r1.left + 40, (r1.top + r1.bottom) / 2});
  driver.Pump();
  EXPECT_TRUE(list.IsRowChecked(0));
  EXPECT_FALSE(list.IsRowChecked(1));
  EXPECT_EQ(list.RowImage(0), 1);

  // A ticked entry without mobile number gives its shown number.
  Find(S, 1)->m_entry.SetMobileNumber(u"0171");
  list.CheckAll();
  CNameNumberArray numbers;
  list.CollectCheckedNumbers(&numbers);
  ASSERT_EQ(numbers.GetSize(), 2);
  EXPECT_EQ(numbers[0].name, u"Amy");
  EXPECT_EQ(numbers[0].number, u"200");
  EXPECT_EQ(numbers[1].number, u"0171");
  list.UncheckAll();
  std::vector<void*> items;
  list.CollectCheckedItems(&items);
  EXPECT_TRUE(items.empty());
  list.DestroyWindow();
}

TEST_F(PhonebookList, NumberPopUpMarksTheShownNumberAndChoosesAnother) {
  WriteFile({{P, 1, u"Multi", nullptr}});
  Start();
  CPhonebookItem* item = Find(P, 1);
  item->m_entry.SetWorkNumber(u"0301");
  item->m_entry.SetMobileNumber(u"0171");
  item->m_nShownKind = NUMBER_MOBILE;
  ShowList(LIST_PHONE);
  driver.Expect(Step::ForMenu().Choose(CPhonebookListCtrl::kNumberWork));
  driver.TapListItem(page->List(), 0, 1);
  driver.Pump();
  auto menus = driver.LogOf(ui::TestDriver::Event::Kind::Menu);
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_EQ(menus[0].menu.size(), 2u);
  EXPECT_EQ(menus[0].menu[0].text, u"  0301 W");
  EXPECT_EQ(menus[0].menu[0].id, CPhonebookListCtrl::kNumberWork);
  EXPECT_EQ(menus[0].menu[1].text, u"*0171 M");
  EXPECT_EQ(menus[0].menu[1].id, CPhonebookListCtrl::kNumberMobile);
  EXPECT_EQ(item->m_nShownKind, NUMBER_WORK);
  EXPECT_EQ(page->List().GetItemText(0, 1), u"0301");
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
}

TEST_F(PhonebookList, SaveToPopUpSetsTheKindOfSimAndSingleNumberPhoneEntries) {
  WriteFile({{S, 1, u"Sim", u"1"}, {P, 1, u"Phone", u"2"}});
  Start([](PhoneProfile& p) { p.MultiFieldEntries = 1; });
  CPhonebookListCtrl& list = page->RecipientsList();
  ASSERT_TRUE(list.CreateCheckList({0, 0, 230, 200}, page, CPhonebookListCtrl::kRecipientsListId, true,
                                   LIST_MODE_EXPORT));
  list.SetDataFileOpen(true);
  list.Refill(LIST_ALL, -1);
  ASSERT_EQ(list.GetColumnCount(), 3);
  EXPECT_EQ(list.GetColumnText(2), u"Save to");
  driver.TapHeader(list, 0);  // by name: Phone, Sim
  driver.Pump();
  EXPECT_EQ(list.GetItemText(0, 2), u"Default");  // the phone keeps multi-number entries
  EXPECT_EQ(list.GetItemText(1, 2), u"Mobile Phone");
  struct Choice {
    uint32_t command;
    int32_t kind;
    const char16_t* text;
  } choices[] = {{1135, SAVE_TO_PAGER, u"Pager"}, {1136, SAVE_TO_BUSINESS, u"Business Number"},
                 {1137, SAVE_TO_HOME, u"Home Number"}, {1138, SAVE_TO_FAX, u"Fax Number"},
                 {1134, SAVE_TO_MOBILE, u"Mobile Phone"}};
  for (const Choice& c : choices) {
    driver.Expect(Step::ForMenu().Choose(c.command));
    driver.TapListItem(list, 1, 2);
    driver.Pump();
    EXPECT_EQ(Find(S, 1)->m_nSaveToKind, c.kind);
    EXPECT_EQ(list.GetItemText(1, 2), c.text);
  }
  auto menus = driver.LogOf(ui::TestDriver::Event::Kind::Menu);
  ASSERT_FALSE(menus.empty());
  ASSERT_EQ(menus[0].menu.size(), 5u);
  EXPECT_EQ(menus[0].menu[1].text, u"Pager");
  // No pop-up on the phone entry of a multi-number phone.
  driver.TapListItem(list, 0, 2);
  driver.Pump();
  EXPECT_EQ(driver.LogOf(ui::TestDriver::Event::Kind::Menu).size(), 5u);
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
  list.DestroyWindow();
}

TEST_F(PhonebookList, TypeAheadChoosesTheNearestInitial) {
  WriteFile({{S, 1, u"anna", u"1"}, {S, 2, u"Nora", u"2"}, {S, 3, u"Zed", u"3"}, {S, 4, u"Norbert", u"4"}});
  Start();
  ShowList(LIST_ALL);
  CPhonebookListCtrl& list = page->List();
  driver.TapHeader(list, 0);
  driver.Pump();
  struct Key {
    char16_t c;
    const char16_t* chosen;
  } keys[] = {{u'A', u"anna"}, {u'm', u"Nora"}, {u'z', u"Zed"}, {u'n', u"Nora"}};
  for (const Key& k : keys) {
    list.SetFocus();
    driver.Type(list, WString(1, k.c));
    driver.Pump();
    ASSERT_EQ(list.GetSelectedCount(), 1) << char(k.c);
    int row = list.GetNextItem(-1, ui::LVNI_SELECTED);
    EXPECT_EQ(list.GetItemText(row, 0), k.chosen) << char(k.c);
    EXPECT_EQ(list.GetSelectionMark(), row);
  }
}

TEST_F(PhonebookList, RowsOutliveFreedItemsAndTheOtherListsIndex) {
  WriteFile({{S, 1, u"A", u"1"}, {S, 2, u"B", u"2"}, {S, 3, u"C", u"3"}, {P, 1, u"P", u"9"}});
  Start();
  ShowList(LIST_SIM);
  CPhonebookListCtrl& list = page->List();
  ASSERT_EQ(list.GetRowCount(), 3);
  // The second list builds the document's one index for the phone memory.
  CPhonebookListCtrl& other = page->RecipientsList();
  ASSERT_TRUE(other.CreateCheckList({0, 0, 100, 100}, page, CPhonebookListCtrl::kRecipientsListId, true,
                                    LIST_MODE_RECIPIENTS));
  other.SetDataFileOpen(true);
  other.Refill(LIST_PHONE, -1);
  EXPECT_EQ(page->Document().GetCount(), 1);
  EXPECT_EQ(Column(1), (std::vector<WString>{u"A", u"B", u"C"}));

  // An item added since the last synchronisation is freed at once.
  CPhonebookEntryEx fresh;
  fresh.SetMemory(S);
  fresh.SetLocation(4);
  fresh.SetName(u"D");
  ASSERT_TRUE(page->Document().AddEntry(fresh));
  list.Refresh();
  ASSERT_EQ(list.GetRowCount(), 4);
  page->Document().DeleteEntry(fresh);
  // Painting before any refill reads no freed item.
  ASSERT_TRUE(driver.Paint(list));
  driver.Pump();
  EXPECT_EQ(list.GetRowCount(), 3);
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(list.GetRowItem(3), nullptr);
  EXPECT_EQ(list.GetRowItem(-1), nullptr);
  EXPECT_EQ(Column(1), (std::vector<WString>{u"A", u"B", u"C"}));
  other.DestroyWindow();
}

TEST_F(PhonebookList, NoDataFileLeavesTheListEmpty) {
  WriteFile({{S, 1, u"A", u"1"}});
  Start();
  CPhonebookListCtrl& list = page->List();
  ShowList(LIST_ALL);
  ASSERT_EQ(list.GetItemCount(), 1);
  list.SetDataFileOpen(false);
  for (int group : {-1, 0}) {
    list.Fill(-1, u"", group);
    EXPECT_EQ(list.GetItemCount(), 0);
    list.Fill(-1, u"A", group);
    EXPECT_EQ(list.GetItemCount(), 0);
  }
}

TEST_F(PhonebookList, MediaPaneOffersWhatThePhoneHasAndSwitchesTheList) {
  WriteFile({{S, 1, u"Sim", u"1"}, {P, 1, u"Phone", u"2"}});
  struct Case {
    uint8_t noPhoneMemory, irmc;
    std::vector<uintptr_t> media;
  } cases[] = {{0, 0, {50, 100, 200}}, {1, 1, {50, 200, 250}}, {0, 1, {50, 100, 200, 250}}};
  for (const Case& c : cases) {
    Start([&](PhoneProfile& p) {
      p.NoPhoneMemory = c.noPhoneMemory;
      p.IrmcCapable = c.irmc;
    });
    // A tap on the list title "All" drops the pane down under it.
    frame->UpdateWindow();
    CQueryBar& title = frame->TitleBar();
    ui::Rect button = title.ClientToScreen(page->m_listTitleButton);
    ASSERT_FALSE(button.IsEmpty());
    driver.TapScreen(title, button.Center());
    CMediaListCtrl& media = page->MediaList();
    ASSERT_TRUE(driver.RunUntil([&] { return media.IsWindowVisible(); }));
    ui::Rect pane = media.GetWindowRect();
    ui::Rect pageRect = page->GetWindowRect();
    EXPECT_LE(pane.left, button.left);
    EXPECT_GE(pane.right, button.right);
    EXPECT_LE(pane.right, pageRect.right);
    EXPECT_GT(pane.left, pageRect.left);
    std::vector<uintptr_t> offered;
    for (int r = 0; r < media.GetItemCount(); ++r) offered.push_back(media.GetItemData(r));
    EXPECT_EQ(offered, c.media);
    EXPECT_TRUE(media.IsWindowVisible());
    if (c.noPhoneMemory == 0 && c.irmc == 0) {
      driver.SavePng(*frame, ui::TestDriver::ArtifactPath("phonebook_media_pane"));
      driver.TapListItem(media, media.RowOf(200));
      driver.Pump();
      EXPECT_EQ(page->m_nListType, 200);
      EXPECT_FALSE(media.IsWindowVisible());
      EXPECT_EQ(Column(1), (std::vector<WString>{u"Sim"}));
    }
    frame.reset();
  }
}

}  // namespace
}  // namespace pbtest
