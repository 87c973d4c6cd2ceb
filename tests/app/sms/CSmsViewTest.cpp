// The message page in the main frame: the list of each folder (columns,
// preview, dates, sorting, reading), the header and viewer, the commands
// and their update-UI, the tap-and-hold menus, deleting and the number
// handed to the phonebook page.
#include "app/sms/CSmsView.h"

#include <gtest/gtest.h>

#include "app/sms/SmsStrings.h"
#include "platform/pim/ContactProperties.h"
#include "platform/pim/ContactStore.h"
#include "tests/app/sms/SmsPageFixture.h"

using platform::WString;
using smstest::Received;
using smstest::Stamp;
using smstest::Written;
using ui::Step;

namespace {

class SmsView : public smstest::SmsPage {};

SmsTimeStamp Today(int hour, int minute) {
  platform::LocalTime now = platform::Clock::Now();
  return Stamp(now.year, now.month, now.day, hour, minute);
}

TEST(SmsListRules, PreviewOfTheFirstTenCharacters) {
  struct Case {
    const char16_t* text;
    const char16_t* preview;
  } cases[] = {
      {u"Hello", u"Hello"},
      {u"0123456789", u"0123456789..."},
      {u"0123456789abc", u"0123456789..."},
      {u"ab\ncd", u"ab..."},
      {u"ab\r\ncd", u"ab..."},
      {u"a\tb", u"a b"},
      {u"\x0001" u"blink\x0001" u"1234", u"blink123"},  // markers count, are not shown
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(CSMSListCtrl::Preview(c.text), c.preview) << platform::Utf16ToUtf8(c.text);
}

TEST(SmsListRules, TimeTodayElseMonthAndDay) {
  platform::LocalTime now{2026, 3, 9, 1, 14, 5, 0, 0};
  SmsTimeStamp t = Stamp(2026, 3, 9, 8, 7);
  EXPECT_EQ(CSMSListCtrl::DateText(t, now), u"08:07");
  t = Stamp(2026, 3, 8, 23, 59);
  EXPECT_EQ(CSMSListCtrl::DateText(t, now), u"03/08");
  t = Stamp(2025, 3, 9, 8, 7);
  EXPECT_EQ(CSMSListCtrl::DateText(t, now), u"03/09");
}

TEST(SmsListRules, ProgressTextsByState) {
  AddSmsStrings();
  struct Case {
    int state, memory, current, total;
    const char16_t* text;
  } cases[] = {
      {1, 0, 0, 0, u"Connecting..."},       {2, 0, 0, 0, u"Checking Phone..."},
      {2, 1, 0, 0, u"Checking SIM Card..."}, {4, 0, 0, 0, u"Disconnecting..."},
      {101, 0, 3, 7, u"Reading SMS... 3/7..."}, {101, 0, 3, 0, u"Reading SMS... 3..."},
      {102, 0, 1, 2, u"Sending 1/2..."},
      {103, 0, 5, 5, u"Deleting 5/5..."},    {3, 0, 1, 1, u""},
  };
  for (const Case& c : cases) {
    ProgressStatus::Snapshot s;
    s.state = c.state;
    s.memory = c.memory;
    s.current = c.current;
    s.total = c.total;
    EXPECT_EQ(CSmsView::ProgressText(s), c.text) << c.state;
  }
}

TEST_F(SmsView, ColumnsFollowTheFolder) {
  Start();
  CSmsStore& store = page->Store();
  int user = page->Folders().CreateFolder(u"Work");
  for (int folder : {300, 400, 500, 550, 600, 700, user}) Received(store, folder, u"+4930111", u"x", Today(9, 0));
  struct Case {
    int folder;
    std::vector<WString> columns;
  } cases[] = {
      {300, {u"Content", u" Recipients", u"Date"}}, {400, {u"Content", u" Sender", u"Date"}},
      {500, {u"Content", u" Recipients", u"Date"}}, {550, {u"Content", u" Recipients", u"Date"}},
      {600, {u"Content"}},                          {700, {u"Content"}},
      {user, {u"Content"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    Show(c.folder);
    std::vector<WString> seen;
    for (int i = 0; i < page->List().GetColumnCount(); ++i) seen.push_back(page->List().GetColumnText(i));
    EXPECT_EQ(seen, c.columns);
    EXPECT_EQ(page->GetItemCount(), 1);
  }
}

TEST_F(SmsView, RowsShowNamesAndDatesAndTheFirstNewMessageIsSelected) {
  Start();
  CSmsStore& store = page->Store();
  page->SetNameLookup([](const char16_t* number, WString& name) {
    if (WString(number) != u"+4930111") return false;
    name = u"Anna";
    return true;
  });
  Received(store, 400, u"+4930111", u"Seen before", Stamp(2024, 1, 5, 10, 0));
  Received(store, 400, u"Vodafone", u"Your bill\nis ready", Today(8, 30), true);
  Received(store, 400, u"+4930222", u"Later one", Today(9, 45), true);
  Show(400);
  // Newest first.
  EXPECT_EQ(Column(0), (std::vector<WString>{u"Later one", u"Your bill...", u"Seen befor..."}));
  EXPECT_EQ(Column(1), (std::vector<WString>{u"+4930222", u"Vodafone", u"Anna"}));
  EXPECT_EQ(Column(2)[0], u"09:45");
  EXPECT_EQ(Column(2)[2], u"01/05");
  CSMSListCtrl& list = page->List();
  EXPECT_EQ(list.GetNextItem(-1, ui::LVNI_SELECTED), 0);
  EXPECT_EQ(page->Header().Line1(), u" Sender:+4930222");
  Select(2);
  EXPECT_EQ(page->Header().Line1(), u" Sender:Anna(+4930111)");
  EXPECT_EQ(page->Header().Line2(), u" Time:10:00:00   1/5/24");
  EXPECT_EQ(page->Viewer().GetWindowText(), u"Seen before");
  uitest::PictureOf(driver, *frame, "sms_page_inbox");

  // A message the phone keeps as its own sent one names its recipient.
  Received(store, SMS_FOLDER_SENT_PHONE, u"+4930111", u"On my way", Stamp(2024, 1, 6, 11, 0));
  Show(SMS_FOLDER_SENT_PHONE);
  EXPECT_EQ(page->Header().Line1(), u" Recipients:Anna(+4930111)");
}

TEST_F(SmsView, NamesComeFromTheContactStore) {
  {
    pim::ContactStore contacts;
    ASSERT_TRUE(contacts.Open());
    pim::ContactItem c;
    c.SetById(pim::prop::LastName, u"Berger");
    c.SetById(pim::prop::FirstName, u"Eva");
    c.SetById(pim::prop::MobileTelephoneNumber, u"+49 30 555 01");
    ASSERT_TRUE(contacts.CreateContact(c));
  }
  Start();
  Received(page->Store(), 400, u"+493055501", u"Hallo", Today(9, 0));
  Received(page->Store(), 400, u"+493055502", u"Fremd", Today(8, 0));
  Show(400);
  EXPECT_NE(Column(1)[0].find(u"Berger"), WString::npos) << platform::Utf16ToUtf8(Column(1)[0]);
  EXPECT_EQ(Column(1)[1], u"+493055502");
}

TEST_F(SmsView, MovingOffANewMessageMarksItRead) {
  Start();
  CSmsStore& store = page->Store();
  CSmsMessage* first = Received(store, 400, u"+491", u"first", Today(9, 0), true);
  CSmsMessage* second = Received(store, 400, u"+492", u"second", Today(8, 0), true);
  ASSERT_TRUE(store.Save(page->DataPath().c_str(), true));
  Show(400);
  CSMSListCtrl& list = page->List();
  auto image = [&](int row) {
    ui::LVITEM item;
    item.mask = ui::LVIF_IMAGE;
    item.iItem = row;
    list.GetItem(item);
    return item.iImage;
  };
  ASSERT_EQ(list.MessageAt(0), first);
  EXPECT_TRUE(first->IsNew());  // selecting does not read it
  EXPECT_FALSE(store.IsDirty());
  driver.TapListItem(list, 1);
  driver.Pump();
  EXPECT_FALSE(first->IsNew());
  EXPECT_EQ(image(0), 1);
  EXPECT_TRUE(second->IsNew());
  EXPECT_EQ(image(1), 0);
  EXPECT_TRUE(store.IsDirty());
}

TEST_F(SmsView, ARowWhoseMessageTheStoreFreesShowsWhatItShowedUntilTheNextFill) {
  Start();
  CSmsStore& store = page->Store();
  CSmsMessage* gone = Received(store, 400, u"+491", u"going", Today(9, 0));
  Received(store, 400, u"+492", u"staying", Today(8, 0));
  Show(400);
  CSMSListCtrl& list = page->List();
  ASSERT_TRUE(driver.Paint(list));
  ASSERT_EQ(list.MessageAt(0), gone);
  store.DeleteMessage(gone);
  EXPECT_EQ(list.MessageAt(0), nullptr);
  ASSERT_TRUE(driver.Paint(list));
  EXPECT_EQ(Column(0), (std::vector<WString>{u"going", u"staying"}));
  list.OnColumnClick(0);
  EXPECT_EQ(list.MessageAt(1), nullptr);  // sorted last
  page->RefreshView();
  EXPECT_EQ(Column(0), std::vector<WString>{u"staying"});
}

TEST_F(SmsView, SortsByEachColumnBothWays) {
  Start();
  CSmsStore& store = page->Store();
  // Equal keys in every column.
  Received(store, 400, u"+49300", u"beta", Stamp(2025, 6, 1, 10, 0, 5));
  Received(store, 400, u"+49100", u"Alpha", Stamp(2025, 6, 1, 10, 0, 50));
  Received(store, 400, u"+49300", u"alpha", Stamp(2025, 5, 1, 9, 0), true);
  CSmsMessage* picked = Received(store, 400, u"+49200", u"Gamma", Stamp(2025, 7, 1, 9, 0), true);
  ASSERT_TRUE(store.Save(page->DataPath().c_str(), true));
  Show(400);
  CSMSListCtrl& list = page->List();
  // The first new message, the newest, is selected; the rows move under it.
  ASSERT_EQ(list.MessageAt(list.GetNextItem(-1, ui::LVNI_SELECTED)), picked);
  auto keys = [&](int column) {
    std::vector<WString> out;
    for (int r = 0; r < list.GetItemCount(); ++r) {
      CSmsMessage* m = list.MessageAt(r);
      out.push_back(column == 0   ? platform::ToLower(m->GetText())
                    : column == 1 ? CSMSListCtrl::SortNumber(*m, 400)
                                  : platform::Utf8ToUtf16(std::to_string(m->m_record.timeStamp.month * 100 +
                                                                        m->m_record.timeStamp.hour)));
    }
    return out;
  };
  for (int column = 0; column < 3; ++column) {
    SCOPED_TRACE(column);
    driver.TapHeader(list, column);
    driver.Pump();
    auto up = keys(column);
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
    EXPECT_EQ(list.GetHeaderImage(column), 0);
    driver.TapHeader(list, column);
    driver.Pump();
    auto down = keys(column);
    EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend()));
    EXPECT_EQ(list.GetHeaderImage(column), 1);
    if (column > 0) {
      EXPECT_EQ(list.GetHeaderImage(column - 1), -1);
    }
    int selected = list.GetNextItem(-1, ui::LVNI_SELECTED);
    EXPECT_EQ(list.MessageAt(selected), picked);
    EXPECT_EQ(list.GetNextItem(selected, ui::LVNI_SELECTED), -1);
    EXPECT_EQ(list.GetNextItem(-1, ui::LVNI_FOCUSED), selected);
    std::vector<WString> previews;
    for (int r = 0; r < list.GetItemCount(); ++r) previews.push_back(CSMSListCtrl::Preview(list.MessageAt(r)->GetText()));
    EXPECT_EQ(Column(0), previews);
  }
  EXPECT_EQ(list.GetItemCount(), 4);
  // Moving rows is no move of the user's: nothing was read.
  EXPECT_TRUE(picked->IsNew());
  EXPECT_FALSE(store.IsDirty());
}

TEST_F(SmsView, CommandsFollowFolderAndSelection) {
  Start();
  CSmsStore& store = page->Store();
  Received(store, 400, u"+4930111", u"numbered", Today(9, 0));
  Received(store, 400, u"Vodafone", u"alphanumeric", Today(8, 0));
  Received(store, 500, u"+4930111", u"sent", Today(9, 0));
  Received(store, 600, u"+4930111", u"deleted", Today(9, 0));
  using namespace smscmd;
  struct Case {
    int folder, row;
    bool dialer, useNumber, remove, copyMove, selectAll, reply, forward;
  } cases[] = {
      {400, 0, true, true, true, true, true, true, true},      {400, 1, false, false, true, true, true, true, true},
      {400, -1, false, false, false, false, true, false, false}, {500, 0, false, false, true, true, true, false, true},
      {600, 0, false, false, true, true, true, false, false},   {300, -1, false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.folder) + "/" + std::to_string(c.row));
    Show(c.folder);
    Select(c.row);
    EXPECT_EQ(Enabled(kDialer), c.dialer);
    EXPECT_EQ(Enabled(kUseNumber), c.useNumber);
    EXPECT_EQ(Enabled(kDelete), c.remove);
    EXPECT_EQ(Enabled(kCopyMove), c.copyMove);
    EXPECT_EQ(Enabled(kSelectAll), c.selectAll);
    EXPECT_TRUE(Enabled(kManageFolders));
    EXPECT_TRUE(Enabled(kReceive));
    EXPECT_EQ(Enabled(kReply), c.reply);
    EXPECT_EQ(Enabled(kForward), c.forward);
    EXPECT_TRUE(Enabled(kWrite));
    EXPECT_TRUE(Enabled(kSettings));
    for (uint32_t id : {kImport, kExport}) EXPECT_TRUE(Enabled(id));
  }
}

TEST_F(SmsView, TapAndHoldMenusByFolder) {
  Start();
  CSmsStore& store = page->Store();
  for (int folder : {400, 500, 600}) Received(store, folder, u"+4930111", u"text", Today(9, 0));
  using namespace smscmd;
  struct Case {
    int folder;
    std::vector<uint32_t> items;  // 0: separator
  } cases[] = {
      {400, {kDelete, 0, kDialer, 0, kReply, kForward, kUseNumber}},
      {500, {kDelete, 0, kForward}},
      {600, {kDelete}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    Show(c.folder);
    driver.ClearLog();
    driver.Expect(Step::ForMenu());
    ui::Rect row = page->List().GetItemRect(0);
    driver.LongPress(page->List(), {row.left + 10, row.top + 3});
    driver.Pump();
    auto menus = driver.LogOf(ui::TestDriver::Event::Kind::Menu);
    ASSERT_EQ(menus.size(), 1u);
    std::vector<uint32_t> ids;
    for (const auto& item : menus[0].menu) ids.push_back(item.id);
    EXPECT_EQ(ids, c.items);
  }
}

TEST_F(SmsView, DeleteMovesWholeGroupsToDeletedAndRemovesThemThere) {
  Start();
  CSmsStore& store = page->Store();
  WString longText(400, u'x');
  Received(store, 400, u"+491", u"short", Today(9, 0));
  Received(store, 400, u"+492", longText, Today(8, 0));
  Received(store, 400, u"+493", u"stays", Today(7, 0));
  ASSERT_EQ(store.Count(), 5u);
  Show(400);
  Select(1);
  page->List().SetItemState(0, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  driver.Expect(Step::ForMessage(kTextDeleteSelected).Answer(ui::IDNO));
  Command(smscmd::kDelete);
  EXPECT_EQ(smstest::InFolder(store, 600), 0u);
  driver.Expect(Step::ForMessage(kTextDeleteSelected).Answer(ui::IDYES));
  Command(smscmd::kDelete);
  EXPECT_EQ(smstest::InFolder(store, 600), 4u);  // all three parts of the long one
  EXPECT_EQ(page->GetItemCount(), 1);
  EXPECT_EQ(page->List().GetNextItem(-1, ui::LVNI_SELECTED), 0);
  EXPECT_FALSE(store.IsDirty());  // saved
  CSmsStore saved;
  ASSERT_TRUE(saved.Load(page->DataPath().c_str()));
  EXPECT_EQ(smstest::InFolder(saved, 600), 4u);

  Show(600);
  page->List().SetItemState(-1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  driver.Expect(Step::ForMessage(kTextDeleteSelected).Answer(ui::IDYES));
  Command(smscmd::kDelete);
  EXPECT_EQ(store.Count(), 1u);
  EXPECT_EQ(page->GetItemCount(), 0);
  EXPECT_EQ(page->Header().Line1(), u"");
}

TEST_F(SmsView, AFailedSaveAfterDeleteIsReported) {
  Start();
  Received(page->Store(), 400, u"+491", u"short", Today(9, 0));
  Show(400);
  Select(0);
  auto host = *platform::ResolveDevicePath(page->DataPath());
  std::filesystem::remove(host);
  std::filesystem::create_directory(host);
  driver.Expect(Step::ForMessage(kTextDeleteSelected).Answer(ui::IDYES));
  driver.Expect(Step::ForMessage(kTextSaveFailed).Answer(ui::IDOK));
  Command(smscmd::kDelete);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  EXPECT_TRUE(page->Store().IsDirty());
  std::filesystem::remove(host);
}

TEST_F(SmsView, UseNumberReachesThePhonebookAndDialerHandsTheNumberToTheDialerPage) {
  Start();
  page->SetNameLookup([](const char16_t* number, WString& name) {
    if (WString(number) == u"+4930222") name = u"Two";
    return !name.empty();
  });
  CSmsStore& store = page->Store();
  Received(store, 400, u"+4930111", u"one", Today(9, 0));
  Received(store, 400, u"+4930222", u"two", Today(8, 0));
  Show(400);
  page->List().SetItemState(-1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  Command(smscmd::kUseNumber);
  ASSERT_TRUE(smstest::g_phonebook);
  EXPECT_EQ(smstest::g_phonebook->used, (std::vector<WString>{u"+4930111", u"+4930222"}));

  // The dialer page makes the call under the name the list shows; the
  // message page dials nothing itself.
  Select(1);
  Command(smscmd::kDialer);
  ASSERT_TRUE(smstest::g_dialer);
  EXPECT_EQ(frame->m_nCurrentPage, kDialerPageIndex);
  using Handed = std::pair<WString, WString>;
  EXPECT_EQ(smstest::g_dialer->handed, (std::vector<Handed>{{u"+4930222", u"Two"}}));
  EXPECT_EQ(manager->phone->dialled, "");
}

TEST_F(SmsView, LastFolderIsTakenOnlyWhenTheTableHasIt) {
  Start(u"\\My Documents\\Home.klf", true, u"");  // no page named on the command line
  auto& reg = platform::Registry::Instance();
  auto key = reg.CreateKey(kKey);
  struct Case {
    uint32_t stored;
    int folder;
  } cases[] = {{500, 500}, {3, 400}, {0, 400}, {720, 400}};
  for (const Case& c : cases) {
    page->SetCurrentFolder(400);
    EXPECT_EQ(reg.SetDword(*key, u"LastSelectedListType", c.stored), platform::RegResult::Ok);
    page->LoadViewSettings();
    EXPECT_EQ(page->CurrentFolder(), c.folder) << c.stored;
  }
}

TEST_F(SmsView, PicturesOfSentAUserFolderTheTreeAndABlinkingField) {
  Start();
  CSmsStore& store = page->Store();
  int user = page->Folders().CreateFolder(u"Family");
  Written(store, 500, u"+4930111", u"Sent to you", Today(7, 5));
  Written(store, 500, u"+4930222", u"Another one\nwith two lines", Stamp(2025, 2, 3, 18, 30));
  Received(store, user, u"+4930333", u"Kept for later", Today(6, 0));
  Received(store, 400, u"+4930444", u"Meet at \x0001noon\x0001 today", Today(9, 0), true);
  Show(500);
  Command(cmd::kRedrawBar);
  EXPECT_EQ(page->Header().Line1().substr(0, 12), u" Recipients:");
  uitest::PictureOf(driver, *frame, "sms_page_sent");
  Show(user);
  Command(cmd::kRedrawBar);
  EXPECT_EQ(page->GetItemCount(), 1);
  uitest::PictureOf(driver, *frame, "sms_page_user_folder");
  page->ShowPanes(ui::SW_SHOW);
  EXPECT_TRUE(page->Tree().IsWindowVisible());
  uitest::PictureOf(driver, *frame, "sms_page_tree_open");
  // A tap on a folder of the tree switches to it.
  ui::TreeItem root = page->Tree().GetRootItem();
  ui::TreeItem inbox = nullptr;
  for (ui::TreeItem i = page->Tree().GetChildItem(root); i; i = page->Tree().GetNextSiblingItem(i))
    if (page->Tree().GetItemData(i) == 400) inbox = i;
  ASSERT_TRUE(inbox);
  driver.TapTreeItem(page->Tree(), inbox);
  EXPECT_TRUE(driver.RunUntil([&] { return page->CurrentFolder() == 400; }));
  EXPECT_FALSE(page->Tree().IsWindowVisible());
  ASSERT_EQ(page->GetItemCount(), 1);
  EXPECT_EQ(page->Viewer().Fields().size(), 1u);
  page->Viewer().SetBlinkPhase(1);
  uitest::PictureOf(driver, *frame, "sms_page_blink_on");
  page->Viewer().SetBlinkPhase(0);
  uitest::PictureOf(driver, *frame, "sms_page_blink_off");
}

}  // namespace
