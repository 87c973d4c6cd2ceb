#include <filesystem>

#include "platform/gdi/Bitmap.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Static.h"
#include "tests/platform/ui/UiTestUtil.h"
#include "tests/support/TestSupport.h"

using namespace ui;

namespace {

// A settings dialog in the style of the program's own: labels, an edit for a
// number, a drop-down list, check box, a radio group and OK / Cancel.
const DialogItem kSettingsItems[] = {
    DlgLabel(1133, u"SMSC:", 4, 6, 30, 10),
    DlgEdit(1062, 36, 4, 95, 12),
    DlgLabel(1137, u"Validity:", 4, 22, 30, 10),
    DlgCombo(1092, 36, 20, 95, 60),
    DlgCheckBox(1057, u"Delivery report", 4, 38, 127, 10),
    DlgGroupBox(1018, u"Mode", 4, 52, 127, 40),
    DlgRadio(1033, u"Post Office Mode", 10, 62, 115, 10, WS_GROUP | WS_TABSTOP),
    DlgRadio(1034, u"Peek Mode(No deletion)", 10, 76, 115, 10),
    DlgLabel(1200, u"Retries:", 4, 98, 30, 10),
    DlgEdit(1201, 36, 96, 30, 12),
    Hidden(DlgLabel(1202, u"Hidden", 70, 98, 30, 10)),
    DlgDefButton(IDOK, u"OK", 30, 114, 46, 14),
    DlgButton(IDCANCEL, u"Cancel", 80, 114, 46, 14),
};
const DialogTemplate kSettingsTemplate{179, u"SMS Settings", 135, 133, u"Tahoma", 10, WS_POPUP | WS_CAPTION,
                                       kSettingsItems};

class SettingsDialog : public Dialog {
 public:
  SettingsDialog() : Dialog(kSettingsTemplate) {}
  platform::WString centre = u"+491720000000";
  int validity = 2;
  int report = 1;
  int mode = 1;
  int retries = 3;
  int inits = 0;

 protected:
  bool OnInitDialog() override {
    ++inits;
    auto* combo = GetDlgItemAs<ComboBox>(1092);
    for (const char16_t* t : {u"1 hour", u"6 hours", u"1 day", u"3 days"}) combo->AddString(t);
    return Dialog::OnInitDialog();
  }
  void DoDataExchange(DataExchange& dx) override {
    DDX_Text(dx, 1062, centre);
    DDV_MaxChars(dx, centre, 40);
    DDX_CBIndex(dx, 1092, validity);
    DDX_Check(dx, 1057, report);
    DDX_Radio(dx, 1033, mode);
    DDX_Text(dx, 1201, retries);
  }
};

class DialogTest : public uitest::UiTest {};

}  // namespace

TEST_F(DialogTest, TemplateBuildsControlsInDialogUnitsAndExchangesData) {
  SettingsDialog dlg;
  std::string png = TestDriver::ArtifactPath("dialog_sms_settings");
  driver.Expect(Step::ForDialog(179).Snapshot("dialog_sms_settings").Then([&](Dialog& d) {
    // Places are the template's dialog units in the template font's units.
    Size base = d.BaseUnits();
    EXPECT_GT(base.cx, 3);
    EXPECT_GT(base.cy, 8);
    Rect edit = d.ScreenToClient(d.GetDlgItem(1062)->GetWindowRect());
    EXPECT_EQ(edit, d.MapDialogRect({36, 4, 36 + 95, 4 + 12}));
    // The work area of the portrait screen, under the navigation bar.
    EXPECT_EQ(d.GetWindowRect(), (Rect{0, 26, 240, 294}));
    EXPECT_EQ(d.GetDlgItemText(1062), u"+491720000000");
    EXPECT_EQ(d.GetDlgItemAs<ComboBox>(1092)->GetCurSel(), 2);
    EXPECT_EQ(d.IsDlgButtonChecked(1057), BST_CHECKED);
    EXPECT_EQ(d.GetCheckedRadioButton(1033, 1034), 1034u);
    EXPECT_FALSE(d.GetDlgItem(1202)->IsWindowVisible());
    EXPECT_TRUE(d.GetDlgItem(1133)->IsWindowVisible());
    EXPECT_EQ(d.GetWindowText(), u"SMS Settings");
    // A number that is none keeps the dialog open with the framework's message.
    d.SetDlgItemText(1201, u"3x");
    d.PressButton(IDOK);
  }));
  driver.Expect(Step::ForMessage(AFX_IDP_PARSE_INT).Answer(IDOK));
  driver.Expect(Step::ForDialog(179).Then([&](Dialog& d) {
    EXPECT_EQ(Window::GetFocus(), d.GetDlgItem(1201));
    d.SetDlgItemText(1201, u" 12 ");
    d.CheckRadioButton(1033, 1034, 1033);
    d.CheckDlgButton(1057, BST_UNCHECKED);
    d.PressButton(IDOK);
  }));
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.retries, 12);
  EXPECT_EQ(dlg.mode, 0);
  EXPECT_EQ(dlg.report, 0);
  EXPECT_EQ(dlg.inits, 1);
  auto messages = driver.LogOf(TestDriver::Event::Kind::Message);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, u"Please enter an integer.");

  // The picture of the whole screen is kept with the build.
  auto picture = gdi::Bitmap::FromImageData(testsupport::ReadFileBytes(png));
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->Width(), 240);
  EXPECT_EQ(picture->Height(), 320);
  EXPECT_EQ(picture->GetPixel(120, 5), gdi::Rgb(0, 0, 128));       // navigation bar
  EXPECT_EQ(picture->GetPixel(236, 280), gdi::Rgb(255, 255, 255));  // dialog background
}

TEST_F(DialogTest, EnterEscapeAndCloseReachOkAndCancel) {
  struct Case {
    const char* what;
    std::function<void(Dialog&)> act;
    intptr_t result;
  } cases[] = {
      {"escape", [&](Dialog& d) { driver.Key(*d.GetDlgItem(1062), VK_ESCAPE); }, IDCANCEL},
      {"enter", [&](Dialog& d) { driver.Key(*d.GetDlgItem(1062), VK_RETURN); }, IDOK},
      {"close", [&](Dialog& d) { d.SendMessage(WM_CLOSE); }, IDCANCEL},
      {"ok button", [&](Dialog& d) { driver.Click(*d.GetDlgItem(IDOK)); }, IDOK},
  };
  for (auto& c : cases) {
    SettingsDialog dlg;
    driver.Expect(Step::ForDialog(179).Then(c.act));
    EXPECT_EQ(dlg.DoModal(), c.result) << c.what;
  }
}

// A dialog without an OK button gets the title bar's "ok", and a tap on it
// is OK.
const DialogItem kCloseOnlyItems[] = {DlgLabel(1000, u"Nothing to choose", 4, 4, 100, 10),
                                      DlgButton(IDCANCEL, u"Cancel", 4, 20, 46, 14)};
const DialogTemplate kCloseOnlyTemplate{180, u"Note", 135, 40, u"Tahoma", 8, WS_POPUP | WS_CAPTION, kCloseOnlyItems};

TEST_F(DialogTest, TheTitleBarsOkIsOkWhereTheDialogHasNone) {
  Dialog withOk(kSettingsTemplate);
  driver.Expect(Step::ForDialog(179).Then([&](Dialog& d) {
    EXPECT_EQ(driver.OkButtonOf(d), Rect{});
    d.PressButton(IDCANCEL);
  }));
  EXPECT_EQ(withOk.DoModal(), IDCANCEL);
  Dialog note(kCloseOnlyTemplate);
  driver.Expect(Step::ForDialog(180).Then([&](Dialog& d) {
    Rect ok = driver.OkButtonOf(d);
    ASSERT_FALSE(ok.IsEmpty());
    EXPECT_LT(ok.bottom, 26);  // in the navigation bar
    driver.TapScreen(d, ok.Center());
  }));
  EXPECT_EQ(note.DoModal(), IDOK);
}

TEST_F(DialogTest, UnexpectedDialogsAndMessagesAreClosedAndReported) {
  SettingsDialog dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(AppMessageBox(u"Do you really want to exit Kalumo?", MB_YESNO, 65097), IDNO);
  ASSERT_EQ(driver.Failures().size(), 2u);
  EXPECT_NE(driver.Failures()[0].find("179"), std::string::npos);
  EXPECT_NE(driver.Failures()[1].find("65097"), std::string::npos);
  driver.ClearFailures();
}

// A dialog that ends by itself before the driver's turn (a quick job's
// progress dialog) has used up the step that only lets it run.
TEST_F(DialogTest, ALetRunStepIsTakenByADialogThatEndsBeforeItsTurn) {
  class QuickDialog : public SettingsDialog {
   protected:
    bool OnInitDialog() override {
      PostMessage(WM_COMMAND, IDOK, 0);
      return SettingsDialog::OnInitDialog();
    }
  };
  driver.Expect(Step::ForDialog(179).LetRun());
  QuickDialog quick;
  EXPECT_EQ(quick.DoModal(), IDOK);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  // A step that acts on the dialog stays: it never had its dialog.
  driver.Expect(Step::ForDialog(179).Press(IDCANCEL));
  QuickDialog again;
  EXPECT_EQ(again.DoModal(), IDOK);
  EXPECT_EQ(driver.PendingSteps(), 1u);
  SettingsDialog plain;
  EXPECT_EQ(plain.DoModal(), IDCANCEL);
  EXPECT_EQ(driver.PendingSteps(), 0u);
}

TEST_F(DialogTest, MessageBoxesShowTheirTextOverTheirButtons) {
  std::string png = TestDriver::ArtifactPath("message_box_yes_no");
  driver.Expect(Step::ForMessage(65048).Snapshot("message_box_yes_no").Answer(IDNO));
  EXPECT_EQ(AppMessageBox(u"Do you really want to delete the selected item(s)?", MB_YESNO | MB_ICONQUESTION, 65048),
            IDNO);
  auto shown = driver.LogOf(TestDriver::Event::Kind::Dialog);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].id, kMessageBoxDialogId);
  auto picture = gdi::Bitmap::FromImageData(testsupport::ReadFileBytes(png));
  ASSERT_TRUE(picture.has_value());
  // Some text is drawn near the top of the work area.
  int dark = 0;
  for (int x = 8; x < 232; ++x) dark += picture->GetPixel(x, 26 + 16) != gdi::Rgb(255, 255, 255);
  EXPECT_GT(dark, 10);

  // A box with an icon shows it at the top left, the text beside it; one
  // without starts its text there.
  struct Case {
    uint32_t icon;
    bool shown;
  } cases[] = {{MB_ICONQUESTION, true}, {MB_ICONEXCLAMATION, true}, {MB_ICONHAND, true},
               {MB_ICONASTERISK, true}, {0, false}};
  const Rect iconArea{8, 32, 40, 64};  // below the caption bar
  for (const auto& c : cases) {
    SCOPED_TRACE(c.icon);
    driver.Expect(Step::ForMessage(65049).Snapshot("message_box_icon").Answer(IDOK));
    EXPECT_EQ(AppMessageBox(u"Saved.", MB_OK | c.icon, 65049), IDOK);
    auto box = gdi::Bitmap::FromImageData(testsupport::ReadFileBytes(TestDriver::ArtifactPath("message_box_icon")));
    ASSERT_TRUE(box.has_value());
    int marked = uitest::PixelsUnlike(*box, iconArea, gdi::Rgb(255, 255, 255));
    int textLeft = box->Width();
    for (int y = 32; y < 48; ++y)
      for (int x = iconArea.right; x < box->Width(); ++x)
        if (box->GetPixel(x, y) != gdi::Rgb(255, 255, 255)) textLeft = std::min(textLeft, x);
    EXPECT_EQ(marked > 150, c.shown) << marked;
    EXPECT_EQ(textLeft < box->Width(), c.shown) << textLeft;  // the text moved right of the icon
  }
}

// A long text wraps inside the screen's width: a long device path breaks
// after a separator, a long sentence between words, and no character is
// lost or drawn past the right margin, with the input panel raised and
// lowered.
TEST_F(DialogTest, MessageBoxesWrapLongTextsInsideTheScreen) {
  const platform::WString port =
      u"No connection\n\n/dev/serial/by-id/usb-Telit_Communications_S.p.A._LE910C4-EU_0123456789abcdef-if00-port0: "
      u"Permission denied.";
  const platform::WString sentence =
      u"The phone refused 3 entries; they keep their changes for a later run, and the next synchronisation "
      u"offers them again unless they are changed on the phone meanwhile.";
  struct Case {
    const char* name;
    const platform::WString* text;
    uint32_t icon;
  } cases[] = {{"port", &port, MB_ICONEXCLAMATION}, {"sentence", &sentence, 0}};
  for (bool raised : {true, false}) {
    if (raised) InputPanel::Show();
    else InputPanel::Hide();
    for (const Case& c : cases) {
      std::string name = std::string("message_box_long_") + c.name + (raised ? "_panel_raised" : "_panel_lowered");
      SCOPED_TRACE(name);
      platform::WString shown;
      driver.Expect(Step::ForMessage(65050)
                        .Then([&](Dialog& d) {
                          Window* label = d.GetDlgItem(0xFFFF);
                          ASSERT_NE(label, nullptr);
                          shown = label->GetWindowText();
                          Rect r = label->GetWindowRect();
                          EXPECT_LE(r.right, 240);
                          gdi::DC dc;
                          dc.SelectFont(d.GetFont());
                          size_t start = 0;
                          while (start <= shown.size()) {
                            size_t end = shown.find(u'\n', start);
                            platform::WString line = shown.substr(start, end == shown.npos ? shown.npos : end - start);
                            EXPECT_LE(dc.GetTextExtent(line).cx, r.Width()) << platform::Utf16ToUtf8(line);
                            if (end == shown.npos) break;
                            start = end + 1;
                          }
                        })
                        .Snapshot(name)
                        .Answer(IDOK));
      EXPECT_EQ(AppMessageBox(*c.text, MB_OK | c.icon, 65050), IDOK);
      EXPECT_EQ(driver.PendingSteps(), 0u);
      // Only line breaks and blanks at them differ from the text given.
      auto squeeze = [](platform::WString t) {
        std::erase_if(t, [](char16_t ch) { return ch == u'\n' || ch == u' '; });
        return t;
      };
      EXPECT_EQ(squeeze(shown), squeeze(*c.text));
      EXPECT_GT(std::count(shown.begin(), shown.end(), u'\n'), 1);
      // Nothing is drawn in the right margin.
      auto box = gdi::Bitmap::FromImageData(testsupport::ReadFileBytes(TestDriver::ArtifactPath(name)));
      ASSERT_TRUE(box.has_value());
      EXPECT_EQ(uitest::PixelsUnlike(*box, Rect{234, 30, 240, 200}, gdi::Rgb(255, 255, 255)), 0);
    }
  }
  InputPanel::Hide();
}

// A text taller than the screen scrolls inside the box, by a drag of the
// stylus, and the buttons stay on the screen, where a tap answers the box:
// a list of 16 refused entries whose lines wrap, and a question with two
// buttons, with the input panel raised and lowered.
TEST_F(DialogTest, MessageBoxesTallerThanTheScreenScrollTheirTextAndKeepTheirButtons) {
  platform::WString list = u"Kalumo did not send 16 entries to the phone, as a command line cannot carry them; they keep "
                           u"their changes for a later run:\r\n";
  for (int i = 1; i <= 16; ++i)
    list += platform::FormatText(u"SIM %d: Entry number %d (a character the phone's character set cannot carry)\r\n", i, i);
  list += u"The last line";
  struct Case {
    const char* name;
    uint32_t type;
    int tapped;
  } cases[] = {{"ok", MB_OK | MB_ICONEXCLAMATION, IDOK}, {"yes_no", MB_YESNO, IDNO}};
  for (bool raised : {true, false}) {
    if (raised) InputPanel::Show();
    else InputPanel::Hide();
    for (const Case& c : cases) {
      std::string name = std::string("message_box_tall_") + c.name + (raised ? "_panel_raised" : "_panel_lowered");
      SCOPED_TRACE(name);
      bool endedByTap = false;
      driver.Expect(Step::ForMessage(65051)
                        .Snapshot(name)
                        .Then([&](Dialog& d) {
                          auto* text = d.GetDlgItemAs<Edit>(0xFFFD);
                          ASSERT_NE(text, nullptr);
                          ASSERT_TRUE(text->IsWindowVisible());
                          Rect r = text->GetWindowRect();
                          // Every line is there to scroll to.
                          EXPECT_NE(text->GetWindowText().find(u"The last line"), platform::WString::npos);
                          Window* button = d.GetDlgItem(static_cast<uint32_t>(c.tapped));
                          ASSERT_NE(button, nullptr);
                          Rect b = button->GetWindowRect();
                          EXPECT_GE(b.top, r.bottom);
                          EXPECT_LE(b.bottom, 320);
                          EXPECT_LE(r.right, 240);
                          EXPECT_EQ(text->GetFirstVisibleLine(), 0);
                          driver.Drag(*text, Point{r.Width() / 2, r.Height() - 10}, Point{r.Width() / 2, 10});
                          driver.Pump();
                          EXPECT_GT(text->GetFirstVisibleLine(), 3);
                          driver.TapScreen(d, b.Center());
                          endedByTap = d.IsEnded();
                        })
                        .Answer(IDCANCEL));
      EXPECT_EQ(AppMessageBox(list, c.type, 65051), c.tapped);
      EXPECT_TRUE(endedByTap);
      EXPECT_EQ(driver.PendingSteps(), 0u);
      EXPECT_TRUE(driver.Failures().empty());
    }
  }
  InputPanel::Hide();
}

TEST_F(DialogTest, MessageBoxesAnswerByTextIdAndBeep) {
  driver.Expect(Step::ForMessage(65097).Answer(IDYES));
  driver.Expect(Step::ForMessageText(u"quota").Answer(IDOK));
  EXPECT_EQ(AppMessageBox(u"Do you really want to exit Kalumo?", MB_YESNO | MB_ICONQUESTION, 65097), IDYES);
  EXPECT_EQ(AppMessageBox(u"Operation failed. Item number exceeds max quota!", MB_OK), IDOK);
  MessageBeep(MB_ICONQUESTION);
  auto log = driver.Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(log[2].kind, TestDriver::Event::Kind::Beep);
  EXPECT_EQ(log[2].id, MB_ICONQUESTION);
}

namespace {

const DialogItem kPageAItems[] = {DlgLabel(10, u"General", 4, 4, 100, 10), DlgEdit(11, 4, 20, 60, 12)};
const DialogTemplate kPageA{237, u"General", 135, 100, u"Tahoma", 10, WS_CHILD, kPageAItems};
const DialogItem kPageBItems[] = {DlgCheckBox(20, u"Peek", 4, 4, 100, 10)};
const DialogTemplate kPageB{238, u"Receive", 135, 100, u"Tahoma", 10, WS_CHILD, kPageBItems};

class Page : public PropertyPage {
 public:
  using PropertyPage::PropertyPage;
  int inits = 0, applies = 0, cancels = 0;
  bool allowLeave = true;

 protected:
  bool OnInitDialog() override {
    ++inits;
    return PropertyPage::OnInitDialog();
  }
  bool OnKillActive() override { return allowLeave && PropertyPage::OnKillActive(); }
  bool OnApply() override {
    ++applies;
    return true;
  }
  void OnCancel() override { ++cancels; }
};

}  // namespace

TEST_F(DialogTest, PropertySheetCreatesPagesWhenFirstShown) {
  Page a(kPageA), b(kPageB);
  PropertySheet sheet(u"Settings");
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  driver.Expect(Step::ForCaption(u"Settings").Snapshot("sheet_settings").Then([&](Dialog&) {
    sheet.SetTabText(1, u"Receive");
    EXPECT_TRUE(a.IsAlive());
    EXPECT_FALSE(b.IsAlive());
    EXPECT_EQ(sheet.GetTabText(1), u"Receive");
    Rect tab = sheet.GetTabRect(1);
    ASSERT_FALSE(tab.IsEmpty());
    driver.Tap(sheet, tab.Center());
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_TRUE(b.IsAlive());
    // A page that refuses to be left keeps the sheet on it.
    b.allowLeave = false;
    EXPECT_FALSE(sheet.SetActivePage(0));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    b.allowLeave = true;
    sheet.SetActivePage(0);
    sheet.SetActivePage(1);
    sheet.PressButton(IDOK);
  }));
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(a.inits, 1);
  EXPECT_EQ(b.inits, 1);
  EXPECT_EQ(a.applies, 1);
  EXPECT_EQ(b.applies, 1);
  EXPECT_TRUE(a.WasCreated() && b.WasCreated());

  Page c(kPageA), d(kPageB);
  PropertySheet second(u"Settings");
  second.AddPage(&c);
  second.AddPage(&d);
  driver.Expect(Step::ForCaption(u"Settings").Press(IDCANCEL));
  EXPECT_EQ(second.DoModal(), IDCANCEL);
  EXPECT_FALSE(d.WasCreated());
  EXPECT_EQ(c.cancels, 1);
  EXPECT_EQ(d.cancels, 0);
}

TEST_F(DialogTest, InputPanelTakesNoRoomAndTellsTheWindows) {
  uitest::Probe top;
  ASSERT_TRUE(top.Create(u"Kalumo", 0, Rect{}, nullptr, 0));
  top.ShowWindow(SW_SHOW);
  int told = 0;
  top.MapMessage(WM_SETTINGCHANGE, [&](WPARAM w, LPARAM) {
    told += w == SPI_SETSIPINFO;
    return 0;
  });
  for (bool shown : {true, false}) {
    if (shown) InputPanel::Show();
    else InputPanel::Hide();
    SipInfo info;
    ASSERT_TRUE(InputPanel::GetInfo(info));
    EXPECT_EQ(info.shown, shown);
    EXPECT_EQ(info.visibleDesktop, (Rect{0, 26, 240, 294}));
    EXPECT_TRUE(info.panel.IsEmpty());
    EXPECT_EQ(top.GetClientRect().Height(), 268);
  }
  EXPECT_EQ(told, 2);
}
