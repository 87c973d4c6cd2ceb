// The Ring Tone editor: note insertion, the keyboard's hit test, the tempo
// list, the RTTTL text of the controls and closing with and without saving.
#include <gtest/gtest.h>

#include <optional>

#include "app/common/CMelody.h"
#include "app/media/CRingtoneEditDlg.h"
#include "app/media/CRingtoneView.h"
#include "app/media/CSaveFileDlg.h"
#include "app/media/RingtoneKeyboard.h"
#include "app/media/RingtoneStrings.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/UiTextHooks.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FileDialog.h"
#include "tests/platform/ui/UiTestUtil.h"

using platform::WString;
using ui::Step;

namespace {

// A plain insert goes behind the note that holds the caret, except at caret 0, where it goes in
// front; overwriting replaces that note. A comma belongs to the note on its left. The new caret
// stands right behind the inserted note: in "c,d,4C6,e" the note starts at 4 and is 3 long, so 7.
TEST(RingtoneNoteInsertion, JoinsNotesByCommasWhereverTheCaretIs) {
  struct Case {
    const char16_t* notes;
    int caret;
    bool overwrite;
    const char16_t* text;
    int newCaret;
  } cases[] = {
      {u"", 0, false, u"4C6", 3},
      {u"", 0, true, u"4C6", 3},
      {u"c", 0, false, u"4C6,c", 3},  // never "4C6c"
      {u"c", 0, true, u"4C6", 3},
      {u"c", 1, false, u"c,4C6", 5},
      {u"c", 1, true, u"4C6", 3},
      {u"c,d,e", 0, false, u"4C6,c,d,e", 3},
      {u"c,d,e", 0, true, u"4C6,d,e", 3},
      {u"c,d,e", 1, false, u"c,4C6,d,e", 5},  // on a comma
      {u"c,d,e", 1, true, u"4C6,d,e", 3},
      {u"c,d,e", 2, false, u"c,d,4C6,e", 7},  // inside the second note
      {u"c,d,e", 2, true, u"c,4C6,e", 5},
      {u"c,d,e", 3, true, u"c,4C6,e", 5},
      {u"c,d,e", 5, false, u"c,d,e,4C6", 9},  // at the end
      {u"c,d,e", 5, true, u"c,d,4C6", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.notes) + " @" + std::to_string(c.caret) + (c.overwrite ? " overwrite" : ""));
    NoteInsertion r = CRingtoneEditDlg::InsertNote(c.notes, c.caret, u"4C6", c.overwrite);
    EXPECT_EQ(platform::Utf16ToUtf8(r.text), platform::Utf16ToUtf8(c.text));
    EXPECT_EQ(r.caret, c.newCaret);
  }
}

TEST(RingtoneKeyboardTest, HitTestByPixel) {
  RingtoneKeyboard k;
  // The rectangle is 224 pixels wide and the keys take 210 of them, 21 white keys of 10 pixels,
  // which leaves 7 on either side: 8 + 7 = 15.
  k.rect = {8, 100, 232, 150};  // the block starts at 15
  k.ticks = 8;
  ASSERT_EQ(k.BlockLeft(), 15);
  // For a white key, (x - 15) / 10 counts the keys from C4: x = 45 gives 3, the fourth key, F,
  // which is note 6. An octave is 70 pixels, so C5 starts at 85. Black keys cover the border
  // between two white ones down to y = 129, and from y = 148 on there is no key.
  struct Case {
    int x, y;
    int note;  // -1: nothing
    int octave;
  } cases[] = {
      {15, 140, 1, 4},   {24, 140, 1, 4},   {25, 140, 3, 4},    // C4 and its border with D4
      {23, 100, 2, 4},   {27, 129, 2, 4},                       // both edges of C#4
      {22, 100, 1, 4},   {28, 100, 3, 4},   {27, 130, 3, 4},    // white keys beside it, below it
      {25, 147, 3, 4},   {24, 147, 1, 4},                       // on and left of a lower separator
      {44, 100, 5, 4},   {45, 100, 6, 4},                       // E and F share a full line
      {85, 140, 1, 5},   {213, 100, 11, 6}, {217, 129, 11, 6},  // octave 5, both edges of A#6
      {218, 100, 12, 6}, {224, 147, 12, 6},                     // B6
      {225, 140, -1, 0}, {14, 140, -1, 0},  {100, 148, -1, 0},  {100, 99, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    std::optional<MelodyNote> n = k.HitTest({c.x, c.y});
    if (c.note < 0) {
      EXPECT_FALSE(n);
      continue;
    }
    ASSERT_TRUE(n);
    EXPECT_EQ(n->note, c.note);
    EXPECT_EQ(n->octave, c.octave);
    // The hit carries the keyboard's current ticks as its duration, whichever key was hit.
    EXPECT_EQ(n->duration, 8);
  }
  // With rest on, the whole rectangle answers with note 0, even left of the keys (10) and below
  // them (148), where a tap otherwise gives nothing.
  k.rest = 1;
  for (ui::Point p : {ui::Point{23, 100}, ui::Point{100, 140}, ui::Point{10, 148}}) {
    auto n = k.HitTest(p);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->note, 0);
  }
  // Rest mode is still bounded by the rectangle, which starts at x = 8.
  EXPECT_FALSE(k.HitTest({5, 140}));
}

// 150 is 10 away from both 140 and 160, and the lower entry wins. Values below the list end at its
// first entry, values above it at its last.
TEST(RingtoneTempoList, EqualElseNearestEntry) {
  struct Case {
    uint32_t tempo;
    const char16_t* entry;
  } cases[] = {{25, u"25"}, {120, u"125"}, {150, u"140"}, {160, u"160"}, {1000, u"900"}, {10, u"25"}, {2, u"25"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tempo);
    EXPECT_EQ(WString(CRingtoneEditDlg::kTempos[CRingtoneEditDlg::TempoIndexFor(c.tempo)]), WString(c.entry));
  }
}

class RingtoneEditor : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    InstallUiTextHooks(theTextStore);
    ASSERT_TRUE(platform::CreateDeviceFolders(u"\\My Documents\\Tones"));
    // The tests judge saving by which files exist, so leftovers of an earlier run have to go
    // first.
    for (const char16_t* f : {u"a.rt", u"b.mid", u"c.imy", u"d.emy"}) (void)platform::DeleteDeviceFile(Folder() + f);  // may be missing
  }
  static WString Folder() { return u"\\My Documents\\Tones\\"; }
  // The control is dereferenced unchecked, so d has to be the open editor dialog.
  static ui::Edit& Notes(ui::Dialog& d) { return *d.GetDlgItemAs<ui::Edit>(CRingtoneEditDlg::kNotesEdit); }
  CUiHelper helper;
};

// The editor's tempo passes through its list on the way to the text, so 120 comes back as 125 and
// 1000 as 900.
TEST_F(RingtoneEditor, BuildsTheTextOfStartValuesAndOfAMelody) {
  struct Case {
    const char* rtttl;  // null: a new song
    uint32_t tempo;     // set after parsing
    const char* text;
  } cases[] = {
      {nullptr, 0, "New Song:d=4,o=6,b=160:"},
      {"Tune:d=8,o=5,b=25:c,d", 25, "Tune:d=8,o=5,b=25:"},
      {"Tune:d=8,o=5,b=120:c,d", 120, "Tune:d=8,o=5,b=125:"},
      {"Tune:d=8,o=5,b=150:c,d", 150, "Tune:d=8,o=5,b=140:"},
      {"Tune:d=8,o=5,b=200:c,d", 1000, "Tune:d=8,o=5,b=900:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CMelody melody;
    if (c.rtttl) {
      ASSERT_TRUE(melody.ParseRtttl(c.rtttl));
      // Overriding the parsed tempo lets the last case hand over 1000 although its text says 200.
      melody.tempo = c.tempo;
    }
    std::string built;
    // DoModal blocks, so the step is queued beforehand and runs while the dialog is up; it has to
    // end the dialog itself or the test would hang.
    driver.Expect(Step::ForDialog(CRingtoneEditDlg::kDialogId).Then([&](ui::Dialog& d) {
      built = static_cast<CRingtoneEditDlg&>(d).BuildRtttl();
      d.EndDialog(ui::IDCANCEL);
    }));
    CRingtoneEditDlg editor(nullptr);
    if (c.rtttl) editor.SetMelody(&melody);
    editor.DoModal();
    // Only the head is compared exactly, since the editor may spell the notes differently; that
    // both notes survive is checked by parsing the text again.
    EXPECT_EQ(built.substr(0, std::string(c.text).size()), c.text);
    CMelody back;
    if (!c.rtttl) {
      EXPECT_EQ(built, c.text);  // no notes: the text does not parse
      EXPECT_FALSE(back.ParseRtttl(built.c_str()));
      continue;
    }
    ASSERT_TRUE(back.ParseRtttl(built.c_str())) << built;
    EXPECT_EQ(back.GetNoteCount(), 2);
  }
}

TEST_F(RingtoneEditor, KeyboardTapsInsertAndStripsChangeTheNextNote) {
  setenv("KALUMO_AUDIO", "null", 1);
  driver.Expect(Step::ForDialog(CRingtoneEditDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& editor = static_cast<CRingtoneEditDlg&>(d);
    const RingtoneKeyboard& k = editor.Keyboard();
    int left = k.BlockLeft(), top = k.rect.top;
    // 40 pixels down is below the black keys, which end 30 pixels from the top, so the tap can
    // only hit a white key.
    driver.Tap(d, {left + 1, top + 40});  // C4, a half note at start
    EXPECT_EQ(Notes(d).GetWindowText(), u"2C4");
    ui::Rect durations = editor.DurationStrip(), toggles = editor.ToggleStrip();
    // The cells are 23 pixels wide and double from the whole note on, so index 5 is 2^5 = 32.
    driver.Tap(d, {durations.left + 5 * 23 + 2, durations.top + 2});  // 32
    driver.Tap(d, {toggles.left + 2, toggles.top + 2});              // dotted
    // A 32nd is 2 ticks, and the dot adds half of that: 2 + 1 = 3.
    EXPECT_EQ(editor.Keyboard().ticks, 3);
    driver.Tap(d, {left + 10 + 2, top + 40});  // D4
    EXPECT_EQ(Notes(d).GetWindowText(), u"2C4,32D.4");
    driver.Tap(d, {toggles.left + 23 + 2, toggles.top + 2});  // rest
    // The key under the tap does not matter with rest on, while the chosen length and the dot
    // carry over to the rest.
    driver.Tap(d, {left + 100, top + 10});
    EXPECT_EQ(Notes(d).GetWindowText(), u"2C4,32D.4,32P.");
    EXPECT_TRUE(editor.IsModified());
    uitest::PictureOf(driver, d, "ringtone_editor");
    d.EndDialog(ui::IDCANCEL);
  }));
  CRingtoneEditDlg editor(nullptr);
  editor.DoModal();
}

// Close: the question, the file dialog and the file on disk.
TEST_F(RingtoneEditor, CloseSavesAsAskedAndKeepsTheEditorOpenOnFailure) {
  // The order matters: the choice indexes the answers array below.
  enum Choice { kNoChange, kSave, kSaveAs, kDontSave, kCancel };
  struct Case {
    const char* name;
    const char16_t* path;   // the file being edited
    const char16_t* notes;  // typed; null: nothing typed
    Choice choice;
    const char16_t* chosen;  // the file dialog's choice; u"" leaves it, null: no dialog
    int message;             // a message box, 0: none
    intptr_t result;         // -1: still open
    const char16_t* written;
  } cases[] = {
      {"not modified", u"", nullptr, kNoChange, nullptr, 0, ui::IDCANCEL, nullptr},
      {"save with path", u"a.rt", u"c,d,e", kSave, nullptr, 0, ui::IDOK, u"a.rt"},
      {"save without path", u"", u"c,d,e", kSave, u"b.mid", 0, ui::IDOK, u"b.mid"},
      {"save as", u"a.rt", u"c,d,e", kSaveAs, u"c.imy", 0, ui::IDOK, u"c.imy"},
      {"file dialog left", u"", u"c,d,e", kSave, u"", 0, -1, nullptr},
      {"parse failure", u"a.rt", u"", kSave, nullptr, kTextDataError, -1, nullptr},
      {"write failure", u"\\Nowhere\\x.emy", u"c", kSave, nullptr, kTextRingtoneSaveFailed, -1, nullptr},
      {"don't save", u"a.rt", u"c", kDontSave, nullptr, 0, ui::IDCANCEL, nullptr},
      {"cancel", u"a.rt", u"c", kCancel, nullptr, 0, -1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char16_t* f : {u"a.rt", u"b.mid", u"c.imy"}) (void)platform::DeleteDeviceFile(Folder() + f);  // may be missing
    // An empty path or one from the root is taken as it stands, and a bare name goes into the test
    // folder. The write failure case relies on this to name a folder that was not set up.
    WString path = !*c.path || c.path[0] == u'\\' ? WString(c.path) : Folder() + c.path;
    intptr_t stillOpen = 0;
    driver.Expect(Step::ForDialog(CRingtoneEditDlg::kDialogId).Then([&](ui::Dialog& d) {
      if (c.notes) {
        // Typing "x" first makes the field change in every case that types, even in the parse
        // failure case, whose final text is as empty as the field was at the start.
        driver.SetText(Notes(d), u"x");
        driver.SetText(Notes(d), c.notes);
      }
      // The question, the file dialog and the message box all run inside this press and are
      // answered by the steps queued below, so afterwards IsEnded tells whether the editor closed.
      d.PressButton(ui::IDOK);
      stillOpen = d.IsEnded() ? 0 : 1;
      // An editor that stayed open is ended here so that DoModal returns; stillOpen keeps the two
      // outcomes apart.
      if (!d.IsEnded()) d.EndDialog(-1);
    }));
    // Indexed by Choice; the 0 stands for kNoChange, which queues no question.
    const uint32_t answers[] = {0, CSaveFileDlg::kSave, CSaveFileDlg::kSaveAs, CSaveFileDlg::kDontSave, ui::IDCANCEL};
    if (c.choice != kNoChange)
      driver.Expect(Step::ForDialog(CSaveFileDlg::kDialogId).Snapshot("ringtone_save_question").Press(answers[c.choice]));
    // A name picks a file and an empty string leaves the dialog with Cancel; null queues nothing,
    // as the editor then has a path already or never gets as far as asking.
    if (c.chosen && *c.chosen) driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).ChooseFile(Folder() + c.chosen));
    if (c.chosen && !*c.chosen) driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).Press(ui::IDCANCEL));
    if (c.message) driver.Expect(Step::ForMessage(static_cast<uint32_t>(c.message)).Answer(ui::IDOK));
    CRingtoneEditDlg editor(nullptr);
    editor.SetFilePath(path);
    intptr_t result = editor.DoModal();
    EXPECT_EQ(stillOpen ? -1 : result, c.result);
    // A queued dialog that never appeared would still be pending, so this catches a question or
    // message that was left out.
    EXPECT_EQ(driver.PendingSteps(), 0u);
    for (const char16_t* f : {u"a.rt", u"b.mid", u"c.imy"}) {
      bool expected = c.written && WString(c.written) == f;
      // Files that must not appear are checked too: "save as" from a.rt has to write c.imy and
      // leave a.rt unwritten.
      EXPECT_EQ(platform::DeviceFileExists(Folder() + f), expected) << platform::Utf16ToUtf8(f);
      CMelody back;
      if (expected) {
        ASSERT_TRUE(back.LoadFile(Folder() + f));
        // Each case that writes a file types "c,d,e", hence 3; a new written case needs three
        // notes as well.
        EXPECT_EQ(back.GetNoteCount(), 3);
        // Other formats are named after their path.
        if (WString(f) == u"a.rt") {
          EXPECT_STREQ(back.name, "New Song");
        }
      }
    }
  }
}

// The text is checked before anything is opened: the button never leaves idle, and closing stays
// possible.
TEST_F(RingtoneEditor, PlayButtonWithUnparsableTextTellsAndStaysIdle) {
  setenv("KALUMO_AUDIO", "null", 1);
  driver.Expect(Step::ForDialog(CRingtoneEditDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& editor = static_cast<CRingtoneEditDlg&>(d);
    driver.SetText(Notes(d), u"zz");
    driver.Tap(editor.m_playButton, {5, 5});
    EXPECT_TRUE(editor.m_playButton.IsIdle());
    EXPECT_FALSE(editor.m_playButton.IsOpening());
    EXPECT_TRUE(d.GetDlgItem(ui::IDOK)->IsWindowEnabled());
    d.EndDialog(ui::IDCANCEL);
  }));
  // Queued after the dialog's step but used during it, because the tap on the play button brings
  // the message up.
  driver.Expect(Step::ForMessage(kTextDataError).Answer(ui::IDOK));
  CRingtoneEditDlg editor(nullptr);
  editor.DoModal();
  EXPECT_EQ(driver.PendingSteps(), 0u);
}

TEST_F(RingtoneEditor, WhileItPlaysCloseSendUploadAndTheKeyboardWait) {
  setenv("KALUMO_AUDIO", "null", 1);
  driver.Expect(Step::ForDialog(CRingtoneEditDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& editor = static_cast<CRingtoneEditDlg&>(d);
    driver.SetText(Notes(d), u"1c,1d,1e,1f");
    // At 25 beats a minute a quarter lasts 2.4 s and a whole note 9.6 s, so the four notes take
    // over 38 s.
    d.GetDlgItemAs<ui::ComboBox>(CRingtoneEditDlg::kTempoList)->SetCurSel(0);  // 25: long notes
    platform::Clock::SetScale(0.1);
    driver.Tap(editor.m_playButton, {5, 5});
    ASSERT_FALSE(editor.m_playButton.IsIdle());
    // Opening goes on after the tap returns, so the test has to keep messages running until it is
    // done.
    ASSERT_TRUE(driver.RunUntil([&] { return !editor.m_playButton.IsOpening(); }));
    // The melody cannot end by itself now.
    platform::Clock::SetScale(100);
    ASSERT_FALSE(editor.m_playButton.IsIdle());
    for (uint32_t id : {static_cast<uint32_t>(ui::IDOK), CRingtoneEditDlg::kSendButton, CRingtoneEditDlg::kUploadButton})
      EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
    // The OK button is disabled, so the close is called directly to show that it refuses by itself
    // while the melody plays.
    editor.CloseEditor();
    EXPECT_FALSE(d.IsEnded());
    // The same spot enters a C4 when the editor is idle; here the text must stay as it was.
    driver.Tap(d, {editor.Keyboard().BlockLeft() + 1, editor.Keyboard().rect.top + 40});
    EXPECT_EQ(Notes(d).GetWindowText(), u"1c,1d,1e,1f");
    driver.Tap(editor.m_playButton, {5, 5});  // stop
    // Stopping also finishes later, and the buttons may be checked only when the player is idle
    // and no longer stopping.
    ASSERT_TRUE(driver.RunUntil([&] { return editor.m_playButton.IsIdle() && !editor.m_playButton.IsStopping(); }));
    EXPECT_TRUE(d.GetDlgItem(ui::IDOK)->IsWindowEnabled());
    // Without a data file sending and uploading stay off.
    EXPECT_FALSE(d.GetDlgItem(CRingtoneEditDlg::kSendButton)->IsWindowEnabled());
    d.EndDialog(ui::IDCANCEL);
  }));
  CRingtoneEditDlg editor(nullptr);
  editor.DoModal();
}

// The page is marked busy while the editor plays, and ending the dialog without stopping first
// must clear that mark.
TEST_F(RingtoneEditor, EndedFromOutsideWhilePlayingFreesThePage) {
  setenv("KALUMO_AUDIO", "null", 1);
  // Declared before the editor, which keeps using it, and therefore destroyed after it.
  CRingtoneView page;
  driver.Expect(Step::ForDialog(CRingtoneEditDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& editor = static_cast<CRingtoneEditDlg&>(d);
    driver.SetText(Notes(d), u"1c,1d,1e,1f");
    driver.Tap(editor.m_playButton, {5, 5});
    EXPECT_TRUE(page.IsBusy());
    // As a hand-over from another program ends every open dialog.
    ui::Window::Post(d.GetSafeHwnd(), ui::WM_COMMAND, ui::IDCANCEL, 0);
  }));
  CRingtoneEditDlg editor(&page);
  EXPECT_EQ(editor.DoModal(), ui::IDCANCEL);
  EXPECT_FALSE(page.IsBusy());
  CMelodyPlayer other;
  // Another player must be able to open once the editor's playback is gone.
  EXPECT_EQ(other.Open(), 1);
  other.Close();
}

}  // namespace
