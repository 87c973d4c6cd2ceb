// A dialog of the program built from its template, with its texts taken
// from the language file as every dialog does when it opens.
#include "app/shell/UiTextHooks.h"
#include "platform/core/SystemSound.h"
#include "platform/gdi/DC.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/ui/WindowTextSink.h"
#include "tests/platform/text/TextFileFixtures.h"
#include "tests/platform/ui/UiTestUtil.h"

using namespace ui;

namespace {

// Control 1007 has no line in the test's language block, which shows what becomes of a text the
// file leaves out.
const DialogItem kSendItems[] = {
    DlgLabel(1006, u"Type:", 4, 4, 30, 10),
    DlgCombo(1166, 36, 2, 60, 60),
    DlgLabel(1007, u"0[0]", 100, 4, 30, 10),
    DlgButton(1002, u"To...", 4, 18, 30, 13),
    DlgCombo(1003, 36, 18, 95, 60, CBS_DROPDOWN),
    Hidden(DlgEdit(1011, 4, 34, 127, 70, ES_MULTILINE)),
    DlgButton(1045, u"Save", 4, 110, 40, 14),
    DlgButton(1004, u"Send", 48, 110, 40, 14),
    DlgButton(IDCANCEL, u"Cancel", 92, 110, 40, 14),
};
// The 136 is the dialog's id and also the number of its block in the language file.
const DialogTemplate kSendTemplate{136, u"Write SMS", 135, 133, u"Tahoma", 10, WS_POPUP | WS_CAPTION, kSendItems};

// The library's connection dialog for portrait screens takes the texts of
// the block of its landscape twin.
const DialogItem kCommItems[] = {
    DlgGroupBox(1000, u"Connection", 4, 4, 127, 30),
    DlgLabel(1002, u"Port:", 10, 16, 30, 10),
    DlgDefButton(IDOK, u"OK", 30, 110, 46, 14),
    DlgButton(IDCANCEL, u"Cancel", 80, 110, 46, 14),
};
// The id is 102 but the tests load block 101 for it, which is why TextsDialog takes the block
// number apart from the template.
const DialogTemplate kCommTemplate{102, u"Communication Settings", 135, 133, u"Tahoma", 10, WS_POPUP, kCommItems};

// Keeps only a reference to the store, so the store must outlive the dialog.
class TextsDialog : public Dialog {
 public:
  TextsDialog(const DialogTemplate& t, const CTextStore& store, int block) : Dialog(t), store_(store), block_(block) {}
  // Stays false until the dialog has opened and its block was found, so a test can tell a missing
  // block from texts that happen to match.
  bool applied = false;

 protected:
  bool OnInitDialog() override {
    // The base class sets the dialog up first, so the texts from the file are put in last and are
    // the ones that stay.
    Dialog::OnInitDialog();
    WindowTextSink sink(*this);
    applied = store_.LoadDialogTexts(block_, sink);
    return true;
  }

 private:
  const CTextStore& store_;
  int block_;
};

// Writes a small German language file for each test, opens it in the store and collects the system
// sounds played meanwhile.
class LocalisedDialog : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    // The line after a block's header is the dialog's caption, the others are control id and text.
    // The header "[136" has no closing bracket and must still be found, 9999 names a control the
    // dialog does not have and must do no harm, and 2 is IDCANCEL.
    std::u16string text =
        u"[Common]\r\n"
        u"[Dialog]\r\n"
        u"[136\r\n"
        u"SMS schreiben\r\n"
        u"1006, Typ:\r\n"
        u"1002, \"An...\"\r\n"
        u"9999, Niemand\r\n"
        u"1004, Senden\r\n"
        u"1045, Sichern\r\n"
        u"2, Abbrechen\r\n"
        u"[101]\r\n"
        u"Verbindung\r\n"
        u"1000, Anschluss\r\n"
        u"1002, Schnittstelle:\r\n"
        u"[String]\r\n"
        u"65097, \"Kalumo wirklich beenden?\"\r\n"
        u"61712, Bitte eine ganze Zahl eingeben.\r\n";
    path = textfixtures::WriteDeviceFile("kal2Res.txt", textfixtures::Utf16Bytes(text));
    ASSERT_TRUE(store.Open(path));
    // The player holds this fixture's address, so TearDown has to remove it before the fixture is
    // gone.
    platform::SetSystemSoundPlayer([this](platform::SystemSound s) { sounds.push_back(s); });
  }
  // These hooks are static and outlast a test. Left in place, the next test would go through a
  // store and a sound list that no longer exist.
  void TearDown() override {
    platform::SetSystemSoundPlayer(nullptr);
    Resources::SetTextLookup(nullptr);
    CTextStore::SetMessageBoxHook(nullptr);
    uitest::UiTest::TearDown();
  }
  platform::WString path;
  CTextStore store{ProgramStrings()};
  std::vector<platform::SystemSound> sounds;
};

}  // namespace

TEST_F(LocalisedDialog, TemplateTextsAreReplacedByTheDialogsBlock) {
  TextsDialog dlg(kSendTemplate, store, 136);
  // The step is queued before DoModal because DoModal returns only once the dialog is closed. The
  // checks run inside the step, while the controls exist, and the button press at its end lets
  // DoModal return.
  driver.Expect(Step::ForDialog(136).Snapshot("dialog_136_localised").Then([&](Dialog& d) {
    EXPECT_EQ(d.GetWindowText(), u"SMS schreiben");
    EXPECT_EQ(d.GetDlgItemText(1006), u"Typ:");
    EXPECT_EQ(d.GetDlgItemText(1002), u"An...");  // the quotes are the file's, not the text's
    EXPECT_EQ(d.GetDlgItemText(1004), u"Senden");
    EXPECT_EQ(d.GetDlgItemText(IDCANCEL), u"Abbrechen");
    EXPECT_EQ(d.GetDlgItemText(1007), u"0[0]");  // not in the block: the template's text
    d.PressButton(IDCANCEL);
  }));
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(dlg.applied);
  // A block that is found plays no sound. The next test covers the beep for a missing one.
  EXPECT_TRUE(sounds.empty());
}

TEST_F(LocalisedDialog, LibraryDialogUsesAnotherBlockAndMissingBlocksKeepTheTemplate) {
  TextsDialog portrait(kCommTemplate, store, 101);
  driver.Expect(Step::ForDialog(102).Snapshot("dialog_102_block_101").Then([&](Dialog& d) {
    EXPECT_EQ(d.GetWindowText(), u"Verbindung");
    EXPECT_EQ(d.GetDlgItemText(1000), u"Anschluss");
    EXPECT_EQ(d.GetDlgItemText(1002), u"Schnittstelle:");
    // Block 101 has no line for IDOK, so the button keeps the template's text while its neighbours
    // change.
    EXPECT_EQ(d.GetDlgItemText(IDOK), u"OK");
    // A block the file lacks: the window keeps its texts, and only the
    // window variant sounds the question beep.
    WindowTextSink sink(d);
    EXPECT_FALSE(store.LoadDialogTexts(4242, sink));
    EXPECT_TRUE(sounds.empty());
    EXPECT_FALSE(store.LoadWindowTexts(4242, sink));
    // One sound after both calls: the count was still zero after LoadDialogTexts, so the beep is
    // from LoadWindowTexts alone.
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0], platform::SystemSound::Question);
    EXPECT_EQ(d.GetWindowText(), u"Verbindung");
    d.PressButton(IDOK);
  }));
  EXPECT_EQ(portrait.DoModal(), IDOK);
  EXPECT_TRUE(portrait.applied);
}

// The width the control's text takes in the control's font.
int TextWidth(Window& control) {
  gdi::DC dc;
  dc.SelectFont(control.GetFont());
  Rect r{0, 0, 0, 0};
  // With DT_CALCRECT nothing is painted. The empty rectangle is enlarged to what the text needs on
  // one line, so its width is the text's width.
  dc.DrawText(control.GetWindowText(), r, gdi::DT_CALCRECT | gdi::DT_SINGLELINE);
  return r.Width();
}

// Turns the control's screen rectangle into the dialog's client coordinates, so that it can be
// compared with GetClientRect and with other controls. The id must exist in the dialog, as the
// result of GetDlgItem is used unchecked.
Rect RectIn(Window& dialog, uint32_t id) { return dialog.ScreenToClient(dialog.GetDlgItem(id)->GetWindowRect()); }

// A label hemmed in by its neighbours: its text must shrink instead.
const DialogItem kTightItems[] = {
    DlgLabel(1002, u"Port:", 4, 4, 24, 10),
    DlgCombo(1003, 30, 2, 60, 60),
    DlgButton(1004, u"OK", 4, 20, 30, 14),
    DlgButton(1005, u"Go", 36, 20, 30, 14),
};
// The label runs from 4 to 28 and the combo starts at 30, so there are only 2 units to grow into,
// far too few for "Schnittstelle:".
const DialogTemplate kTightTemplate{101, u"Tight", 135, 133, u"Tahoma", 10, WS_POPUP, kTightItems};

// Opens each dialog with its German texts and measures one control: the text must fit, the control
// must stay inside its container and clear of its neighbours, and the font may be smaller only
// where there was no room to grow.
TEST_F(LocalisedDialog, LocalisedTextsFitTheirControls) {
  struct Case {
    const DialogTemplate* dialog;
    int block;
    uint32_t control;
    uint32_t container;  // 0: the dialog
    bool shrinks;
  } cases[] = {
      {&kCommTemplate, 101, 1002, 1000, false},  // the label grows inside its group box
      {&kSendTemplate, 136, IDCANCEL, 0, false},  // "Abbrechen" grows to the dialog's edge
      {&kTightTemplate, 101, 1002, 0, true},     // "Schnittstelle:" before a combo
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    TextsDialog dlg(*c.dialog, store, c.block);
    driver.Expect(Step::ForDialog(c.dialog->id).Then([&](Dialog& d) {
      Window& control = *d.GetDlgItem(c.control);
      Rect r = RectIn(d, c.control);
      // A button needs room for the padding on both sides of its text. For a label the cast gives
      // null and the text width alone counts.
      int padding = dynamic_cast<Button*>(&control) ? 2 * WindowTextSink::kButtonPadding : 0;
      EXPECT_LE(TextWidth(control) + padding, r.Width()) << platform::Utf16ToUtf8(control.GetWindowText());
      // A font height that differs from the dialog's is the sign that the text was shrunk. The
      // first two cases must keep the dialog's font, the third must not.
      EXPECT_EQ(control.GetFont().height != d.GetFont().height, c.shrinks);
      Rect box = c.container ? RectIn(d, c.container) : d.GetClientRect();
      EXPECT_TRUE(box.left <= r.left && r.right <= box.right && box.top <= r.top && r.bottom <= box.bottom);
      // Never over another control of its row.
      for (Window* other : d.GetChildren()) {
        Rect o = d.ScreenToClient(other->GetWindowRect());
        // The control would overlap itself, and its group box surrounds it by design, so neither
        // counts as a collision.
        if (other == &control || other->GetDlgCtrlID() == c.container) continue;
        // Two rectangles overlap if each begins before the other ends, both across and down. The
        // comparisons are strict, so touching edges pass: a control that starts at 30 beside one
        // that ends at 30 gives 30 < 30, which is false.
        EXPECT_FALSE(o.left < r.right && r.left < o.right && o.top < r.bottom && r.top < o.bottom)
            << other->GetDlgCtrlID();
      }
      d.PressButton(IDCANCEL);
    }));
    dlg.DoModal();
  }
}

TEST_F(LocalisedDialog, MessageBoxesAndFrameworkTextsGoThroughTheStore) {
  InstallUiTextHooks(store);
  // Matching the box by its German text also proves that the text was taken from the file. The
  // answer must be queued before MessageBox is called, since that call waits for it.
  driver.Expect(Step::ForMessageText(u"Kalumo wirklich beenden?").Answer(IDYES));
  EXPECT_EQ(store.MessageBox(65097, CTextStore::kMbYesNo), CTextStore::kIdYes);
  // A script can name the box by its text id as well.
  driver.Expect(Step::ForMessage(65097).Answer(IDNO));
  EXPECT_EQ(store.MessageBox(65097, CTextStore::kMbYesNo), CTextStore::kIdNo);
  // The file has a line for 61712, which is AFX_IDP_PARSE_INT, but none for the unsigned variant,
  // so the second lookup falls back to the English text.
  EXPECT_EQ(Resources::String(AFX_IDP_PARSE_INT), u"Bitte eine ganze Zahl eingeben.");
  EXPECT_EQ(Resources::String(AFX_IDP_PARSE_UINT), u"Please enter a positive integer.");
}
