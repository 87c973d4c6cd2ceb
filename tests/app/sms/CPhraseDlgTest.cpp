// The phrases: the Write SMS dialog's "Phrases" menu (at most ten, put in
// at the caret) and the phrases dialog 139 (add, move a block, delete,
// pick by a double tap, close writes, cancel does not).
#include "app/sms/CPhraseDlg.h"

#include <gtest/gtest.h>

#include "app/sms/CSenderDlg.h"
#include "app/sms/SmsStrings.h"
#include "platform/core/Registry.h"
#include "platform/ui/Edit.h"
#include "tests/app/sms/SmsPageFixture.h"

using platform::WString;
using ui::Step;

namespace {

using Phrases = std::vector<WString>;

// The registry key of the phrases is the state shared by the tests, the Write SMS menu and the
// phrases dialog. Tests fill it with Seed before a dialog opens and compare it with Stored
// afterwards, while Rows shows the list still being edited.
class PhraseTest : public smstest::SmsPage {
 protected:
  // Replaces the whole key, naming the values by position: {"Yes", "No"} becomes "0" = "Yes" and
  // "1" = "No". Values left from a longer list go away with it.
  void Seed(const Phrases& texts) {
    std::vector<std::pair<WString, WString>> values;
    for (size_t i = 0; i < texts.size(); ++i) values.emplace_back(platform::FormatText(u"%d", int(i)), texts[i]);
    ASSERT_TRUE(platform::Registry::Instance().ReplaceKeyWithStrings(CPhraseDlg::kPhrasesKey, values));
  }
  // Reads through the dialog's own reader and drops the value names, so edits in an open dialog do
  // not show here until they are written.
  Phrases Stored() {
    Phrases out;
    for (const auto& [n, text] : CPhraseDlg::ReadPhrases()) out.push_back(text);
    return out;
  }
  void Png(ui::Window& w, const std::string& name) { EXPECT_TRUE(driver.SavePng(w, ui::TestDriver::ArtifactPath(name))); }
  static CPhraseDlg& Of(ui::Dialog& d) { return dynamic_cast<CPhraseDlg&>(d); }
  // Index -1 addresses all rows, which clears the old selection first; otherwise the new rows
  // would be added to it.
  void Select(CPhraseDlg& d, std::vector<int> rows) {
    d.List().SetItemState(-1, 0, ui::LVIS_SELECTED);
    for (int r : rows) d.List().SetItemState(r, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  }
  // The phrase menu of a Write SMS dialog, as the command bar shows it.
  std::vector<ui::Menu::ItemView> OpenPhraseMenu(CSenderDlg& d, uint32_t choose) {
    // The log is emptied so that the last menu in it comes from this press. The choice has to be
    // queued before the press, because the menu waits for an answer. The result is the menu as it
    // was shown, before the chosen command took effect, and is empty if no menu came up.
    driver.ClearLog();
    driver.Expect(Step::ForMenu().Choose(choose));
    driver.PressBarButton(d.CommandBar(), 1);
    driver.Pump();
    auto menus = driver.LogOf(ui::TestDriver::Event::Kind::Menu);
    return menus.empty() ? std::vector<ui::Menu::ItemView>{} : menus.back().menu;
  }
};

TEST_F(PhraseTest, TheMenuHoldsTenPhrasesAndPutsOneInAtTheCaret) {
  Phrases twelve;
  // Two phrases more than the menu holds, to show that it stops at ten.
  for (int i = 0; i < 12; ++i) twelve.push_back(platform::FormatText(u"phrase %d", i));
  Seed(twelve);
  Start();
  driver.Expect(Step::ForDialog(CSenderDlg::kDialogId).Then([&](ui::Dialog& dialog) {
    auto& d = dynamic_cast<CSenderDlg&>(dialog);
    EXPECT_EQ(d.PhraseCount(), 10);
    driver.SetText(d.Editor(), u"Call me now");
    // Characters 8 to 11 of "Call me now" are the word "now". The chosen phrase replaces this
    // selection, giving "Call me phrase 3": 8 characters kept and 8 put in, hence the 16 in the
    // counter.
    d.Editor().SetSel(8, 11);
    auto items = OpenPhraseMenu(d, CSenderDlg::kFirstPhrase + 3);
    // Ten phrases, a separator with id 0 and the entry that opens the phrases dialog make 12.
    ASSERT_EQ(items.size(), 12u);
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(items[i].id, CSenderDlg::kFirstPhrase + static_cast<uint32_t>(i));
      EXPECT_EQ(items[i].text, twelve[i]);
    }
    EXPECT_EQ(items[10].id, 0u);
    EXPECT_EQ(items[11].id, CSenderDlg::kMorePhrases);
    EXPECT_EQ(d.Editor().GetText(), u"Call me phrase 3");
    EXPECT_EQ(d.GetDlgItemText(CSenderDlg::kCounter), u"16[1]");
    d.PressButton(ui::IDCANCEL);
  }));
  Command(smscmd::kWrite);
  EXPECT_EQ(driver.PendingSteps(), 0u);
}

TEST_F(PhraseTest, AddMoveDeleteThenCloseWritesAndTheMenuFollows) {
  Seed({u"Yes", u"No", u"Later"});
  Start();
  driver.Expect(Step::ForDialog(CSenderDlg::kDialogId).Then([&](ui::Dialog& dialog) {
    auto& d = dynamic_cast<CSenderDlg&>(dialog);
    // Queued before the menu is opened further down, since choosing kMorePhrases opens this dialog
    // while OpenPhraseMenu is still running.
    driver.Expect(Step::ForDialog(CPhraseDlg::kDialogId).Then([&](ui::Dialog& pd) {
      CPhraseDlg& p = Of(pd);
      EXPECT_EQ(p.Rows(), (Phrases{u"Yes", u"No", u"Later"}));
      EXPECT_EQ(p.List().GetNextItem(-1, ui::LVNI_SELECTED), 0);
      ui::Window* add = p.GetDlgItem(CPhraseDlg::kAdd);
      // Add is enabled by text in the edit. After adding, the phrase stands in row 0 and the edit
      // is empty again.
      EXPECT_FALSE(add->IsWindowEnabled());
      driver.SetText(*p.GetDlgItem(CPhraseDlg::kEdit), u"Soon");
      EXPECT_TRUE(add->IsWindowEnabled());
      driver.Click(*add);
      EXPECT_EQ(p.Rows(), (Phrases{u"Soon", u"Yes", u"No", u"Later"}));
      EXPECT_EQ(p.GetDlgItemText(CPhraseDlg::kEdit), u"");
      // "Yes" and "No" move down as a block and "Later" slips above them. The selection travels
      // with the rows, so the next Down finds the block at the bottom and the Up after it brings
      // back the earlier order without selecting again.
      Select(p, {1, 2});
      driver.Click(*p.GetDlgItem(CPhraseDlg::kDown));
      EXPECT_EQ(p.Rows(), (Phrases{u"Soon", u"Later", u"Yes", u"No"}));
      driver.Click(*p.GetDlgItem(CPhraseDlg::kDown));  // at the bottom: nothing
      EXPECT_EQ(p.Rows(), (Phrases{u"Soon", u"Later", u"Yes", u"No"}));
      driver.Click(*p.GetDlgItem(CPhraseDlg::kUp));
      EXPECT_EQ(p.Rows(), (Phrases{u"Soon", u"Yes", u"No", u"Later"}));
      Select(p, {0});
      driver.Click(*p.GetDlgItem(CPhraseDlg::kUp));  // at the top: nothing
      EXPECT_EQ(p.Rows()[0], u"Soon");
      Png(p, "sms_phrases");
      // Delete asks; No keeps, Yes removes.
      Select(p, {1, 3});
      // Rows 1 and 3 are "Yes" and "Later", which do not adjoin. After Yes to the question "Soon"
      // and "No" remain, and row 0 is selected.
      driver.Expect(Step::ForMessage(kTextDeleteSelected).Answer(ui::IDNO));
      driver.Click(*p.GetDlgItem(CPhraseDlg::kDelete));
      EXPECT_EQ(p.Rows().size(), 4u);
      driver.Expect(Step::ForMessage(kTextDeleteSelected).Answer(ui::IDYES));
      driver.Click(*p.GetDlgItem(CPhraseDlg::kDelete));
      EXPECT_EQ(p.Rows(), (Phrases{u"Soon", u"No"}));
      EXPECT_EQ(p.List().GetNextItem(-1, ui::LVNI_SELECTED), 0);
      EXPECT_EQ(Stored(), (Phrases{u"Yes", u"No", u"Later"}));  // nothing written yet
      p.PressButton(ui::IDOK);  // "Close"
    }));
    auto items = OpenPhraseMenu(d, CSenderDlg::kMorePhrases);
    // This is the menu from before the edit: three phrases, the separator and the last entry. The
    // menu opened next has 2 + 2 = 4 entries, so it is rebuilt from the written list.
    EXPECT_EQ(items.size(), 5u);
    EXPECT_EQ(Stored(), (Phrases{u"Soon", u"No"}));
    // The names start at "0" again without gaps, and "2" from the longer list is gone.
    auto names = *platform::Registry::Instance().ValueNames(*platform::Registry::Instance().OpenKey(CPhraseDlg::kPhrasesKey));
    EXPECT_EQ(names, (Phrases{u"0", u"1"}));
    EXPECT_EQ(d.PhraseCount(), 2);
    items = OpenPhraseMenu(d, CSenderDlg::kFirstPhrase + 1);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, u"Soon");
    EXPECT_EQ(d.Editor().GetText(), u"No");
    d.PressButton(ui::IDCANCEL);
  }));
  Command(smscmd::kWrite);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  // The message part is evaluated just when the check fails, so index 0 is not touched on an empty
  // list.
  EXPECT_TRUE(driver.Failures().empty()) << driver.Failures()[0];
}

TEST_F(PhraseTest, ADoubleTapPicksWithoutWritingAndCancelWritesNothing) {
  Seed({u"Yes", u"No"});
  Start();
  // Picked: the phrase goes into the text, the list is not written.
  driver.Expect(Step::ForDialog(CPhraseDlg::kDialogId).Then([&](ui::Dialog& pd) {
    CPhraseDlg& p = Of(pd);
    driver.SetText(*p.GetDlgItem(CPhraseDlg::kEdit), u"Never");
    driver.Click(*p.GetDlgItem(CPhraseDlg::kAdd));
    // "Never" was added as row 0, which pushes "No" from row 1 to row 2.
    driver.DoubleTapListItem(p.List(), 2);
  }));
  CPhraseDlg picking(page);
  // A pick and "Close" both return IDOK; the caller tells them apart by m_picked, which stays
  // empty on "Close". The added "Never" is lost, because picking does not write the list.
  EXPECT_EQ(picking.DoModal(), ui::IDOK);
  EXPECT_EQ(picking.m_picked, u"No");
  EXPECT_EQ(Stored(), (Phrases{u"Yes", u"No"}));
  // Cancelled: nothing written.
  driver.Expect(Step::ForDialog(CPhraseDlg::kDialogId).Then([&](ui::Dialog& pd) {
    CPhraseDlg& p = Of(pd);
    // Row 0 is "Yes". Its removal is confirmed in the dialog, yet Cancel drops it and the registry
    // keeps both phrases.
    Select(p, {0});
    driver.Expect(Step::ForMessage(kTextDeleteSelected).Answer(ui::IDYES));
    driver.Click(*p.GetDlgItem(CPhraseDlg::kDelete));
    p.PressButton(ui::IDCANCEL);
  }));
  CPhraseDlg cancelled(page);
  EXPECT_EQ(cancelled.DoModal(), ui::IDCANCEL);
  EXPECT_TRUE(cancelled.m_picked.empty());
  EXPECT_EQ(Stored(), (Phrases{u"Yes", u"No"}));
  // "Close" with nothing picked.
  driver.Expect(Step::ForDialog(CPhraseDlg::kDialogId).Press(ui::IDOK));
  CPhraseDlg closed(page);
  EXPECT_EQ(closed.DoModal(), ui::IDOK);
  EXPECT_TRUE(closed.m_picked.empty());
  EXPECT_EQ(driver.PendingSteps(), 0u);
}

}  // namespace
