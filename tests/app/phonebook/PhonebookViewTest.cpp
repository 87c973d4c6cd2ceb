// The phonebook page's commands, settings and data-file hooks in the frame.
#include <gtest/gtest.h>

#include "app/phonebook/PhonebookPageStrings.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/PhoneGlobals.h"
#include "platform/ui/SystemMetrics.h"
#include "tests/app/phonebook/PhonebookPageFixture.h"

using platform::WString;
using ui::Step;
using V = CPhonebookView;

namespace pbtest {
namespace {

constexpr int32_t P = MEMORY_PHONE, S = MEMORY_SIM, C = MEMORY_CONTACT_LIST;

class PhonebookView : public PhonebookPage {};

TEST_F(PhonebookView, MenuUpdateUiFollowsListTypeDataFileSelectionAndCapabilities) {
  WriteFile({{S, 1, u"Sim", u"1"}, {P, 1, u"Phone", u"2"}});
  // Rows: list type, data file open, a row selected, capability 6, 7; then
  // Dial, Add, Edit, Delete, Copy/Move, Select All, the four data-file
  // commands, Write SMS, Import Kalumo Data, Options.
  struct Case {
    int32_t listType;
    bool open, selected;
    uint8_t phoneMemory, irmc;
    bool dial, add, edit, del, copyMove, selectAll, dataCommands;
  } cases[] = {
      {50, true, true, 1, 0, true, false, true, true, false, true, true},
      {50, true, false, 1, 0, false, false, false, false, false, true, true},
      {200, true, true, 1, 0, true, true, true, true, true, true, true},
      {200, true, true, 0, 0, true, true, true, true, false, true, true},
      {200, true, true, 0, 1, true, true, true, true, true, true, true},
      {100, true, false, 1, 1, false, true, false, false, false, true, true},
      {200, false, false, 1, 0, false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    Start(
        [&](PhoneProfile& p) {
          p.NoPhoneMemory = c.phoneMemory ? 0 : 1;
          p.IrmcCapable = c.irmc;
        },
        c.open);
    ShowList(c.listType);
    ASSERT_EQ(page->m_nListType, c.listType);
    Select(c.selected ? std::vector<int>{0} : std::vector<int>{});
    std::string at = std::to_string(c.listType) + (c.open ? " open" : " closed") + (c.selected ? " sel" : "") +
                     " caps " + std::to_string(c.phoneMemory) + std::to_string(c.irmc);
    EXPECT_EQ(Enabled(V::kDial), c.dial) << at;
    EXPECT_EQ(Enabled(V::kAdd), c.add) << at;
    EXPECT_EQ(Enabled(V::kEdit), c.edit) << at;
    EXPECT_EQ(Enabled(V::kDelete), c.del) << at;
    EXPECT_EQ(Enabled(V::kCopyMove), c.copyMove) << at;
    EXPECT_EQ(Enabled(V::kSelectAll), c.selectAll) << at;
    for (uint32_t id : {V::kImportOutlook, V::kExportOutlook, V::kSyncPhone, V::kSyncOutlook})
      EXPECT_EQ(Enabled(id), c.dataCommands) << at << " " << id;
    for (uint32_t id : {V::kWriteSms, V::kOptions}) EXPECT_TRUE(Enabled(id)) << at << " " << id;
    // An import needs a data file to go into.
    EXPECT_EQ(Enabled(V::kImportData), c.open) << at;
    frame.reset();
  }
}

TEST_F(PhonebookView, LastSelectedListTypeIsTakenOnlyWhenItIsAMedium) {
  WriteFile({{S, 1, u"Sim", u"1"}});
  struct Case {
    uint32_t stored;
    int32_t taken;
  } cases[] = {{100, 100}, {200, 200}, {250, 250}, {50, 50}, {3, 50}, {133, 50}};
  for (const Case& c : cases) {
    auto& reg = platform::Registry::Instance();
    EXPECT_EQ(reg.SetDword(*reg.CreateKey(kKey), u"LastSelectedListType", c.stored), platform::RegResult::Ok);
    page = nullptr;
    Start([](PhoneProfile& p) { p.IrmcCapable = 1; });
    page->LoadViewSettings();
    EXPECT_EQ(page->m_nListType, c.taken) << c.stored;
    EXPECT_EQ(page->MediaList().GetChosen(), c.taken) << c.stored;
    frame.reset();
  }
}

TEST_F(PhonebookView, ARefreshFallsBackToAllWhenTheMediumIsNotUsable) {
  WriteFile({{S, 1, u"Sim", u"1"}});
  Start([](PhoneProfile& p) { p.NoPhoneMemory = 1; });
  page->m_nListType = LIST_PHONE;
  page->RefreshView();
  EXPECT_EQ(page->m_nListType, LIST_ALL);
  WString title;
  page->GetTitleText(title);
  EXPECT_EQ(title, u"All");
}

TEST_F(PhonebookView, DeleteDropsAnAddedEntryAndMarksASyncedOne) {
  WriteFile({{S, 1, u"Synced", u"1"}, {S, 3, u"Other", u"3"}});
  Start();
  CPhonebookEntryEx fresh;
  fresh.SetMemory(S);
  fresh.SetLocation(2);
  fresh.SetName(u"Added");
  ASSERT_TRUE(page->Document().AddEntry(fresh));
  ShowList(LIST_SIM);
  ASSERT_EQ(Column(1), (std::vector<WString>{u"Synced", u"Added", u"Other"}));
  Select({0, 1});
  driver.Expect(Step::ForMessage(kTextDeleteQuestion).Answer(ui::IDYES));
  Command(V::kDelete);
  EXPECT_EQ(Find(S, 2), nullptr);
  ASSERT_NE(Find(S, 1), nullptr);
  EXPECT_TRUE(Find(S, 1)->GetFlag(ITEM_DELETED));
  EXPECT_EQ(Column(1), (std::vector<WString>{u"Synced", u"Other"}));
  EXPECT_EQ(page->List().RowImage(0), 4);
  EXPECT_TRUE(page->IsModified());
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
}

TEST_F(PhonebookView, MoveOfThreeIntoASimWithOneFreeLocationStopsAtTheQuota) {
  WriteFile({{S, 1, u"S1", u"1"}, {S, 2, u"S2", u"2"}, {P, 1, u"One", u"11"}, {P, 2, u"Two", u"12"},
             {P, 3, u"Three", u"13"}});
  Start([](PhoneProfile& p) { p.SimMemoryLast = 3; });
  ShowList(LIST_PHONE);
  page->List().OnHeaderTap(0);
  page->List().OnHeaderTap(0);  // by name descending: Two, Three, One
  ASSERT_EQ(Column(0), (std::vector<WString>{u"Two", u"Three", u"One"}));
  Select({0, 1, 2});
  page->copyMoveDialog = [](int32_t* medium) {
    *medium = LIST_SIM;
    return V::kMoveTo;
  };
  // The quota message's modal loop paints the list after a source is gone.
  driver.Expect(Step::ForMessage(kTextQuotaExceeded).Snapshot("phonebook_quota").Then([&](ui::Dialog&) {
    EXPECT_TRUE(driver.Paint(page->List()));
    for (int r = 0; r < page->List().GetItemCount(); ++r) page->List().GetItemText(r, 0);
  }).Answer(ui::IDOK));
  Command(V::kCopyMove);
  CPhonebookItem* copied = Find(S, 3);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(WString(copied->m_entry.GetName()), u"Two");
  EXPECT_TRUE(copied->GetFlag(ITEM_ADDED));
  EXPECT_TRUE(Find(P, 2)->GetFlag(ITEM_DELETED));  // a synced source stays marked
  EXPECT_FALSE(Find(P, 3)->GetFlag(ITEM_DELETED));
  EXPECT_FALSE(Find(P, 1)->GetFlag(ITEM_DELETED));
  EXPECT_EQ(driver.LogOf(ui::TestDriver::Event::Kind::Message).size(), 1u);
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
}

TEST_F(PhonebookView, CopyTakesTheSourcesShownNumberAndLeavesItInPlace) {
  WriteFile({{P, 1, u"One", nullptr}});
  Start();
  Find(P, 1)->m_entry.SetHomeNumber(u"030");
  Find(P, 1)->m_nShownKind = NUMBER_HOME;
  ShowList(LIST_PHONE);
  Select({0});
  page->copyMoveDialog = [](int32_t* medium) {
    *medium = LIST_SIM;
    return V::kCopyTo;
  };
  Command(V::kCopyMove);
  ASSERT_NE(Find(S, 1), nullptr);
  EXPECT_EQ(Find(S, 1)->m_nShownKind, NUMBER_HOME);
  EXPECT_FALSE(Find(P, 1)->GetFlag(ITEM_DELETED));
  // Cancel changes nothing.
  page->copyMoveDialog = [](int32_t*) { return ui::IDCANCEL; };
  Command(V::kCopyMove);
  EXPECT_EQ(Find(S, 2), nullptr);
}

TEST_F(PhonebookView, AddAndUseNumberOpenTheEntryAtTheLowestFreeLocation) {
  WriteFile({{S, 1, u"S1", u"1"}, {S, 3, u"S3", u"3"}});
  Start([](PhoneProfile& p) {
    p.NoPhoneMemory = 1;
    p.SimMemoryLast = 3;
  });
  ShowList(LIST_SIM);
  std::vector<std::tuple<int32_t, int32_t, int32_t, WString>> opened;
  page->entryDialog = [&](CPhonebookEntryEx* e, bool) {
    const char16_t* mobile = e->GetMobileNumber();
    opened.emplace_back(e->GetMemory(), e->GetLocation(), e->m_nPreferredKind, mobile ? mobile : u"");
    return ui::IDCANCEL;
  };
  Command(V::kAdd);
  // The message page hands over a number on a phone with a SIM only.
  frame->SetNumberToUse(u"+49171");
  Command(cmd::kUseNumber);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], std::make_tuple(S, 2, int32_t{NUMBER_GENERAL}, WString()));
  EXPECT_EQ(opened[1], std::make_tuple(S, 2, int32_t{NUMBER_MOBILE}, WString(u"+49171")));
  // Full: the quota message and no dialog.
  CPhonebookEntryEx fill;
  fill.SetMemory(S);
  fill.SetLocation(2);
  fill.SetName(u"S2");
  ASSERT_TRUE(page->Document().AddEntry(fill));
  driver.Expect(Step::ForMessage(kTextQuotaExceeded).Answer(ui::IDOK));
  Command(V::kAdd);
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
}

// The entry dialog stores the entry; the status line counts the rows the
// list then shows.
TEST_F(PhonebookView, AnAddedEntryIsCountedInTheStatusLine) {
  WriteFile({{S, 1, u"S1", u"1"}, {S, 2, u"S2", u"2"}});
  Start();
  ShowList(LIST_SIM);
  page->entryDialog = [&](CPhonebookEntryEx* e, bool) {
    e->SetName(u"New");
    return page->Document().AddEntry(*e) ? ui::IDOK : ui::IDCANCEL;
  };
  Command(V::kAdd);
  ASSERT_EQ(page->List().GetItemCount(), 3);
  EXPECT_EQ(frame->StatusLine().LeftText(), u" 3 Record(s)");
}

// The columns share the rows' width: no strip is left empty on the right and
// nothing runs under the scroll bar that many rows bring.
TEST_F(PhonebookView, ColumnsFillTheWidthOfTheRows) {
  std::vector<EntrySpec> many;
  static const char16_t* kNames[] = {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J",
                                     u"K", u"L", u"M", u"N", u"O", u"P", u"Q", u"R", u"S", u"T"};
  for (int i = 0; i < 20; ++i) many.push_back({S, i + 1, kNames[i], u"+4917012345678"});
  struct Case {
    const char* name;
    size_t rows;
    int32_t listType;
  } cases[] = {{"sim, few rows", 2, LIST_SIM}, {"sim, scrolling", 20, LIST_SIM}, {"all, few rows", 2, LIST_ALL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(std::vector<EntrySpec>(many.begin(), many.begin() + static_cast<long>(c.rows)));
    Start([](PhoneProfile& p) { p.SimMemoryLast = 30; });
    ShowList(c.listType);
    frame->UpdateWindow();
    CPhonebookListCtrl& list = page->List();
    ASSERT_EQ(list.GetItemCount(), static_cast<int>(c.rows));
    bool scrolls = list.GetItemCount() > list.GetCountPerPage();
    EXPECT_EQ(scrolls, c.rows == 20);
    // The frame is as wide on the right as on the left, where the rows begin.
    int frameWidth = list.GetItemRect(0).left;
    int last = list.GetColumnCount() - 1;
    EXPECT_EQ(list.GetSubItemRect(0, last).right,
              list.GetClientRect().right - frameWidth - (scrolls ? ui::GetSystemMetrics(ui::SM_CXVSCROLL) : 0));
    if (c.listType == LIST_SIM && c.rows == 2) {
      EXPECT_GT(list.GetColumnWidth(2), 95);
      EXPECT_TRUE(driver.SavePng(*frame, ui::TestDriver::ArtifactPath("phonebook_sim_columns")));
    }
    frame.reset();
  }
}

TEST_F(PhonebookView, WriteSmsAndDialHandTheSelectionOver) {
  WriteFile({{S, 1, u"Anna", u"+491"}, {S, 2, u"Bert", u"+492"}, {S, 3, u"Gone", u"+493"}});
  Start();
  Find(S, 3)->SetFlag(ITEM_DELETED, 1);
  ShowList(LIST_SIM);
  Select({0, 1, 2});
  Command(V::kWriteSms);
  ASSERT_EQ(g_messages->writes, 1);
  ASSERT_EQ(g_messages->taken.GetSize(), 2);
  EXPECT_EQ(g_messages->taken[0].name, u"Anna");
  EXPECT_EQ(g_messages->taken[1].number, u"+492");

  Select({1});
  Command(V::kDial);
  EXPECT_EQ(frame->m_nCurrentPage, 2);
  using HandedOver = std::pair<platform::WString, platform::WString>;
  EXPECT_EQ(g_dialer->handedOver, (std::vector<HandedOver>{{u"+492", u"Bert"}}));
}

TEST_F(PhonebookView, SyncWithoutAPhoneSaysNoConnectionAndKeepsTheFile) {
  WriteFile({{S, 1, u"Anna", u"+491"}});
  Start();
  auto before = std::filesystem::last_write_time(*platform::ResolveDevicePath(kFile));
  page->phoneSyncDialog = [](PhonebookModes& m) {
    m.m_nMediaMode = 2;
    return ui::IDOK;
  };
  g_pPhone = nullptr;
  driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun());
  driver.Expect(Step::ForMessage(kTextNoConnection).Answer(ui::IDOK));
  Command(V::kSyncPhone);
  EXPECT_FALSE(page->IsModified());
  EXPECT_EQ(std::filesystem::last_write_time(*platform::ResolveDevicePath(kFile)), before);
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
}

TEST_F(PhonebookView, TheSyncReportNamesUnlistedConflictsAndUnreadableCards) {
  WriteFile({{S, 1, u"Anna", u"+491"}});
  Start();
  SyncReport report;
  report.unlistedConflicts = 20;
  report.skippedCards = 2;
  report.partlyReadCards = 3;
  driver.Expect(Step::ForMessageText(u"2 cards of the phone could not be read and were left out")
                    .Snapshot("phonebook_sync_unreadable_cards")
                    .Answer(ui::IDOK));
  driver.Expect(Step::ForMessageText(u"3 cards of the phone had lines that could not be read")
                    .Snapshot("phonebook_sync_partly_read_cards")
                    .Answer(ui::IDOK));
  driver.Expect(Step::ForMessageText(u"20 more conflicts than could be listed: the handheld's version was written")
                    .Snapshot("phonebook_sync_unlisted_conflicts")
                    .Answer(ui::IDOK));
  page->ShowSyncReport(report);
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
  EXPECT_EQ(driver.LogOf(ui::TestDriver::Event::Kind::Message).size(), 3u);
}

TEST_F(PhonebookView, ANameOrderChosenInTheOptionsReachesTheDocument) {
  WriteFile({});
  Start([](PhoneProfile& p) { p.IrmcCapable = 1; });
  for (auto [first, name] : {std::pair{u"Max", u"Muster"}, std::pair{u"Zoe", u"Adler"}}) {
    CPhonebookEntryEx e;
    e.SetMemory(C);
    e.SetLocation(page->Document().GetFreeLocation(C));
    e.SetFirstName(first);
    e.SetName(name);
    e.SetMobileNumber(first[0] == u'M' ? u"0171" : u"0172");
    e.m_nPreferredKind = NUMBER_MOBILE;
    ASSERT_TRUE(page->Document().AddEntry(e));
  }
  ShowList(LIST_CONTACTS);
  page->List().OnHeaderTap(0);
  EXPECT_EQ(Column(0), (std::vector<WString>{u"Max Muster", u"Zoe Adler"}));
  page->optionsDialog = [](int32_t*, int32_t*, int32_t* order) {
    *order = 1;
    return ui::IDOK;
  };
  Command(V::kOptions);
  EXPECT_EQ(page->m_nNameOrder, 1);
  EXPECT_EQ(Column(0), (std::vector<WString>{u"Adler Zoe", u"Muster Max"}));
  char16_t found[CPhoneClient::kNameUnits];
  ASSERT_TRUE(page->Document().GetNameForNumber(found, u"0171"));
  EXPECT_EQ(WString(found), u"Muster Max");
  // The message page finds phonebook names through the phone link.
  WString viaLink;
  frame->GetPhoneLink()->GetNameForNumber(viaLink, u"0172");
  EXPECT_EQ(viaLink, u"Adler Zoe");
  page->ApplyNameOrder(0);
}

TEST_F(PhonebookView, AFailedImportIsReportedAndAGoodOneAddsTheEntries) {
  WriteFile({{S, 1, u"Anna", u"+491"}});
  WriteFile({{P, 5, u"Imported", u"+495"}}, u"\\My Documents\\Other.klf");
  Start();
  page->importFile = u"\\My Documents\\Missing.klf";
  driver.Expect(Step::ForMessage(kTextImportFailed).Answer(ui::IDOK));
  Command(V::kImportData);
  EXPECT_FALSE(page->IsModified());
  page->importFile = u"\\My Documents\\Other.klf";
  Command(V::kImportData);
  ASSERT_NE(Find(P, 1), nullptr);  // at the lowest free location
  EXPECT_EQ(WString(Find(P, 1)->m_entry.GetName()), u"Imported");
  EXPECT_TRUE(page->IsModified());
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
}

TEST_F(PhonebookView, AnImportIntoAFullMemoryTellsHowManyFoundNoRoom) {
  WriteFile({{S, 1, u"Anna", u"+491"}});
  WriteFile({{S, 4, u"One", u"+494"}, {S, 5, u"Two", u"+495"}, {P, 5, u"Three", u"+496"}},
            u"\\My Documents\\Other.klf");
  Start();
  page->Document().SetMemoryRanges(1, 1000, 1, 2);  // one SIM location left
  page->importFile = u"\\My Documents\\Other.klf";
  driver.Expect(Step::ForMessageText(u"1 contact not added: the memory is full.").Answer(ui::IDOK));
  Command(V::kImportData);
  EXPECT_NE(Find(S, 2), nullptr);
  EXPECT_NE(Find(P, 1), nullptr);
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
}

TEST_F(PhonebookView, APasswordFollowsItsFile) {
  {
    CPhonebookDoc doc;
    ASSERT_TRUE(doc.SaveFile(u"\\My Documents\\Secret.klf", true, u"pw"));
  }
  WriteFile({{S, 1, u"Anna", u"+491"}});
  Start();
  page->passwordDialog = [](bool, WString* p) {
    *p = u"pw";
    return ui::IDOK;
  };
  ASSERT_TRUE(page->OpenDataFile(u"\\My Documents\\Secret.klf"));
  EXPECT_TRUE(page->IsProtected());
  ASSERT_TRUE(page->OpenDataFile(kFile));
  EXPECT_FALSE(page->IsProtected());
  EXPECT_EQ(page->calls, (std::vector<std::string>{"Password"}));
  // New with an empty password writes an unprotected file.
  page->passwordDialog = [](bool, WString* p) {
    p->clear();
    return ui::IDOK;
  };
  ASSERT_TRUE(page->NewDataFile(u"\\My Documents\\New.klf"));
  EXPECT_FALSE(page->IsProtected());
  EXPECT_FALSE(CPhonebookDoc::IsPasswordProtected(u"\\My Documents\\New.klf", 0));
}

TEST_F(PhonebookView, PicturesOfThePage) {
  WriteFile({{S, 1, u"Anna", u"+4930111"}, {S, 2, u"Bert", u"+4930222"}, {P, 1, u"Carla", u"0171333"},
             {P, 2, u"王小明", u"0172444"}});
  Start();
  ShowList(LIST_ALL);
  frame->UpdateWindow();
  EXPECT_TRUE(driver.SavePng(*frame, ui::TestDriver::ArtifactPath("phonebook_all")));
  ShowList(LIST_SIM);
  EXPECT_TRUE(driver.SavePng(*frame, ui::TestDriver::ArtifactPath("phonebook_sim")));
  page->m_bFindMode = 1;
  Command(cmd::kFind);
  EXPECT_TRUE(page->LetterBar().IsWindowVisible());
  EXPECT_TRUE(driver.SavePng(*frame, ui::TestDriver::ArtifactPath("phonebook_find")));
  page->m_bFindMode = 0;
  Command(cmd::kFind);
  EXPECT_FALSE(page->LetterBar().IsWindowVisible());
  // Tap and hold on a row: the context menu.
  driver.Expect(Step::ForMenu().Snapshot("phonebook_context_menu"));
  ui::Rect r = page->List().GetItemRect(0);
  driver.LongPress(page->List(), {r.left + 20, (r.top + r.bottom) / 2});
  driver.Pump();
  auto menus = driver.LogOf(ui::TestDriver::Event::Kind::Menu);
  ASSERT_EQ(menus.size(), 1u);
  std::vector<uint32_t> ids;
  for (const auto& item : menus[0].menu) ids.push_back(item.id);
  EXPECT_EQ(ids, (std::vector<uint32_t>{V::kWriteSms, V::kDial, 0, V::kAdd, V::kDelete, 0, V::kCopyMove}));
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
}

}  // namespace
}  // namespace pbtest
