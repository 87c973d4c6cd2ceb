// The Edit Logo dialog: closing with and without saving (the question, the
// chooser and the file on disk, read back by Pillow), the logo kinds and
// their colour depths, the buttons by kind, data file and capability, the
// zoom limits and the Edit menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/media/CEditLogoDlg.h"
#include "app/common/CLogoPicture.h"
#include "app/media/CSaveFileDlg.h"
#include "app/media/LogoEditStrings.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/PhoneGlobals.h"
#include "app/shell/UiTextHooks.h"
#include "driverapi/PhoneProfile.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/Resources.h"
#include "tests/app/media/LogoDialogFixtures.h"
#include "tests/app/shell/FakePhone.h"
#include "tests/app/media/LogoEditTestUtil.h"

using platform::WString;
using ui::Step;

namespace logotest {
namespace {

constexpr char16_t kFolder[] = u"\\My Documents\\Logos\\";

ui::Point Cell(int tool) { return {(tool % 2) * 24 + 12, (tool / 2) * 24 + 12}; }

class EditLogo : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    InstallUiTextHooks(theTextStore);
    ASSERT_TRUE(platform::CreateDeviceFolders(kFolder));
    ui::Clipboard::Open(nullptr);
    ui::Clipboard::Empty();
    ui::Clipboard::Close();
  }
  static WString In(const char16_t* name) { return WString(kFolder) + name; }
  // A white 72 x 14 logo file with one black pixel at (0, 0).
  static void WriteLogoFile(const WString& path) {
    CLogoPicture p;
    ASSERT_TRUE(p.NewBlank(0));
    p.GetBitmap()->SetPixel(0, 0, kBlack);
    gdi::Bitmap copy = *p.GetBitmap();
    ASSERT_EQ(p.Render(gdi::DC(&copy), 1), 1);
    ASSERT_TRUE(p.SaveFile(path));
  }
  static std::vector<uint8_t> Bytes(const WString& path) {
    auto host = platform::ResolveDevicePath(path);
    return host && std::filesystem::exists(*host) ? testsupport::ReadFileBytes(*host) : std::vector<uint8_t>{};
  }
  // Draws a pencil line over picture pixels (1, 1) to (10, 1).
  void Scribble(CEditLogoDlg& d) { driver.Drag(d.DrawWnd(), {4, 4}, {31, 4}); }
  void ChooseKind(CEditLogoDlg& d, int kind) {
    driver.SelectComboItem(*d.GetDlgItemAs<ui::ComboBox>(CEditLogoDlg::kTypeList), kind);
  }
  // Runs the editor; act runs in it, and a dialog it leaves open ends -1.
  intptr_t Run(CLogoPicture& picture, bool isNew, const std::function<void(CEditLogoDlg&)>& act,
               CPageView* page = nullptr) {
    driver.Expect(Step::ForDialog(CEditLogoDlg::kDialogId).Then([&](ui::Dialog& d) {
      act(static_cast<CEditLogoDlg&>(d));
      if (!d.IsEnded()) d.EndDialog(-1);
    }));
    CEditLogoDlg editor(&picture, page ? page : &page_.page, isNew);
    return editor.DoModal();
  }

  FakePage page_;
};

// Close: the question, the chooser and what lands on disk.
TEST_F(EditLogo, CloseSavesAsAskedAndNeverEndsAsSavedWithoutAFile) {
  enum Change { kNothing, kStroke, kTypeChange };
  enum Choice { kNoQuestion, kSave, kSaveAs, kDontSave, kCancel };
  struct Case {
    const char* name;
    bool opened;            // editing old.bmp, else a new picture
    Change change;
    Choice choice;
    const char16_t* chosen;  // the chooser's file; u"" cancels it; null: no chooser
    int replace;             // the replace question's answer (0: none)
    bool gone;               // the opened file's folder is removed: the write fails
    intptr_t result;         // -1: still open
    const char16_t* written; // the file that changed on disk
  } cases[] = {
      {"unchanged", true, kNothing, kNoQuestion, nullptr, 0, false, 2, nullptr},
      {"save new picture", false, kStroke, kSave, u"new.bmp", 0, false, 1, u"new.bmp"},
      {"save opened file", true, kStroke, kSave, nullptr, 0, false, 1, u"old.bmp"},
      {"save as a new name", true, kStroke, kSaveAs, u"other.png", 0, false, 1, u"other.png"},
      {"save as the existing name", false, kStroke, kSaveAs, u"old.bmp", ui::IDYES, false, 1, u"old.bmp"},
      {"replace refused", false, kStroke, kSaveAs, u"old.bmp", ui::IDNO, false, -1, nullptr},
      {"chooser cancelled", false, kStroke, kSave, u"", 0, false, -1, nullptr},
      {"write failure", true, kStroke, kSave, nullptr, 0, true, -1, nullptr},
      {"don't save after a type change", true, kTypeChange, kDontSave, nullptr, 0, false, 2, nullptr},
      {"cancel", true, kStroke, kCancel, nullptr, 0, false, -1, nullptr},
  };
  const WString gone = In(u"Gone\\");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char16_t* f : {u"new.bmp", u"other.png"}) (void)platform::DeleteDeviceFile(In(f));  // may be missing
    WriteLogoFile(In(u"old.bmp"));
    ASSERT_TRUE(platform::CreateDeviceFolders(gone));
    WriteLogoFile(gone + u"old.bmp");
    const auto oldBytes = Bytes(In(u"old.bmp"));
    CLogoPicture picture;
    if (c.opened) {
      ASSERT_TRUE(picture.LoadFile(c.gone ? gone + u"old.bmp" : In(u"old.bmp")));
      picture.SetKind(0, LOGO_OPERATOR, "");
    } else {
      ASSERT_TRUE(picture.NewBlank(0));
    }
    const uint32_t answers[] = {0, CSaveFileDlg::kSave, CSaveFileDlg::kSaveAs, CSaveFileDlg::kDontSave, ui::IDCANCEL};
    if (c.choice != kNoQuestion)
      driver.Expect(Step::ForDialog(CSaveFileDlg::kDialogId).Snapshot("edit_logo_save_question").Press(answers[c.choice]));
    if (c.chosen) {
      const WString chosen = *c.chosen ? In(c.chosen) : WString();
      driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).Then([chosen](ui::Dialog& d) {
        if (chosen.empty()) return d.PressButton(ui::IDCANCEL);
        d.SetDlgItemText(ui::kFileNameEdit, chosen);
        d.PressButton(ui::IDOK);
        // Replacing refused: the chooser stays, and is left.
        if (!d.IsEnded()) d.PressButton(ui::IDCANCEL);
      }));
    }
    if (c.replace) driver.Expect(Step::ForMessage(ui::IDS_UI_REPLACE).Answer(c.replace));
    if (c.gone) driver.Expect(Step::ForMessage(kTextLogoOperationFailed).Answer(ui::IDOK));
    intptr_t result = Run(picture, !c.opened, [&](CEditLogoDlg& d) {
      if (c.change == kStroke) Scribble(d);
      if (c.change == kTypeChange) ChooseKind(d, 3);
      if (c.gone) std::filesystem::remove_all(*platform::ResolveDevicePath(gone));
      d.PressButton(ui::IDOK);
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(driver.PendingSteps(), 0u);
    EXPECT_EQ(Bytes(In(u"old.bmp")) != oldBytes, c.written && WString(c.written) == u"old.bmp");
    for (const char16_t* f : {u"new.bmp", u"other.png"})
      EXPECT_EQ(!Bytes(In(f)).empty(), c.written && WString(c.written) == f) << platform::Utf16ToUtf8(f);
    if (c.change == kTypeChange) {
      EXPECT_EQ(picture.GetKind(), 0);  // the kind it was opened with
    }
    if (!c.written) continue;
    // What was written opens in Pillow at the kind's size with the pixels drawn.
    nlohmann::json read = PillowRead(In(c.written));
    ASSERT_TRUE(read.is_object()) << "python3-pil";
    EXPECT_EQ(read["width"], 72);
    EXPECT_EQ(read["height"], 14);
    std::string row1 = read["rows"][1];
    EXPECT_EQ(row1.substr(0, 12), ".##########.");
    EXPECT_EQ(std::string(read["rows"][0]).substr(0, 2), c.opened ? "#." : "..");
    EXPECT_EQ(std::string(read["rows"][13]), std::string(72, '.'));
  }
}

// The chooser of Save as... lists the files of each type of its filter,
// whose patterns the filter text follows with blanks.
TEST_F(EditLogo, SaveAsListsTheFilesOfEveryType) {
  WriteLogoFile(In(u"old.bmp"));
  {
    CLogoPicture other;
    ASSERT_TRUE(other.NewBlank(0));
    ASSERT_TRUE(other.SaveFile(In(u"seen.png")));
    ASSERT_TRUE(other.SaveFile(In(u"seen.gif")));
  }
  CLogoPicture picture;
  ASSERT_TRUE(picture.LoadFile(In(u"old.bmp")));
  driver.Expect(Step::ForDialog(CSaveFileDlg::kDialogId).Press(CSaveFileDlg::kSaveAs));
  driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).Then([&](ui::Dialog& d) {
    auto* types = d.GetDlgItemAs<ui::ComboBox>(ui::kFileTypeCombo);
    auto* list = d.GetDlgItemAs<ui::ListControl>(ui::kFileList);
    ASSERT_TRUE(types && list);
    ASSERT_EQ(types->GetCount(), 4);
    const struct {
      int type;
      const char16_t* file;
    } shown[] = {{0, u"old.bmp"}, {2, u"seen.gif"}, {3, u"seen.png"}};
    for (const auto& s : shown) {
      driver.SelectComboItem(*types, s.type);
      std::vector<WString> rows;
      for (int row = 0; row < list->GetItemCount(); ++row) rows.push_back(list->GetItemText(row, 0));
      EXPECT_NE(std::find(rows.begin(), rows.end(), WString(s.file)), rows.end()) << platform::Utf16ToUtf8(s.file);
    }
    EXPECT_TRUE(uitest::PictureOf(driver, d, "edit_logo_save_as_png").Width() > 0);
    d.PressButton(ui::IDCANCEL);
  }));
  Run(picture, false, [&](CEditLogoDlg& d) {
    Scribble(d);
    d.PressButton(ui::IDOK);
  });
  EXPECT_EQ(driver.PendingSteps(), 0u);
}

// Kinds: one bit is reached once from true colour, kind 7 has four greys,
// and the picture at 24 bits keeps its colours.
TEST_F(EditLogo, KindsReduceTheColoursOnlyWhenTheDepthFalls) {
  {
    // A true-colour file with a red pixel, opened as an operator logo.
    CLogoPicture source;
    ASSERT_TRUE(source.NewBlank(8));
    source.GetBitmap()->SetPixel(2, 2, kRed);
    ASSERT_TRUE(source.SaveFile(In(u"colour.png")));
  }
  CLogoPicture picture;
  ASSERT_TRUE(picture.LoadFile(In(u"colour.png")));
  picture.SetKind(0, LOGO_OPERATOR, "");
  Run(picture, false, [&](CEditLogoDlg& d) {
    CLogoCanvas& canvas = d.Canvas();
    EXPECT_NE(canvas.GetPixel(2, 2), kRed);
    EXPECT_EQ(d.Colours().GetDepth(), 1);
    canvas.SetPixel(3, 3, kRed);
    ChooseKind(d, 3);  // one bit to one bit: no new reduction
    EXPECT_EQ(canvas.GetPixel(3, 3), kRed);
    ChooseKind(d, 8);
    EXPECT_EQ(canvas.GetPixel(3, 3), kRed);
    EXPECT_EQ(d.Colours().GetDepth(), 24);
    uitest::PictureOf(driver, d, "edit_logo_kind8");
    ChooseKind(d, 0);
    EXPECT_EQ(canvas.GetPixel(3, 3), kBlack);
    uitest::PictureOf(driver, d, "edit_logo_kind0");
    // A grey ramp at kind 7 comes out in the four greys.
    ChooseKind(d, 8);
    for (int x = 0; x < 64; ++x) canvas.SetPixel(x, 5, gdi::Rgb(x * 4, x * 4, x * 4));
    ChooseKind(d, 7);
    std::set<gdi::Color> colours;
    for (int x = 0; x < 64; ++x) colours.insert(canvas.GetPixel(x, 5));
    EXPECT_EQ(colours, (std::set<gdi::Color>{kBlack, gdi::Rgb(96, 96, 96), gdi::Rgb(192, 192, 192), kWhite}));
    EXPECT_EQ(d.Colours().GetDepth(), 2);
    int w = 0, h = 0;
    picture.GetLogoSize(&w, &h);
    EXPECT_EQ(w, 73);
    EXPECT_EQ(h, 26);
    d.DrawWnd().RepaintAll();
    uitest::PictureOf(driver, d, "edit_logo_kind7");
  });
}

TEST_F(EditLogo, SendAndUploadByKindDataFileAndCapability) {
  AttachedProfile attached;
  PhoneProfile& profile = attached.profile;
  CPhoneLink link;
  page_.page.m_pPhoneLink = &link;
  struct Case {
    int kind;
    bool dataFile;
    int logoUpload;
    bool send, upload;
  } cases[] = {
      {0, true, 1, true, true},   {1, true, 0, true, false},   {2, true, 1, false, true},
      {0, false, 1, false, false}, {8, false, 1, false, false}, {7, true, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    page_.services.dataFileOpen = c.dataFile;
    profile.LogoUpload = c.logoUpload;
    CLogoPicture picture;
    ASSERT_TRUE(picture.NewBlank(c.kind));
    Run(picture, true, [&](CEditLogoDlg& d) {
      EXPECT_EQ(d.GetDlgItem(CEditLogoDlg::kSendButton)->IsWindowEnabled(), c.send);
      EXPECT_EQ(d.GetDlgItem(CEditLogoDlg::kUploadButton)->IsWindowEnabled(), c.upload);
      // Send follows the kind as it changes.
      ChooseKind(d, 1);
      EXPECT_EQ(d.GetDlgItem(CEditLogoDlg::kSendButton)->IsWindowEnabled(), c.dataFile);
      ChooseKind(d, 4);
      EXPECT_FALSE(d.GetDlgItem(CEditLogoDlg::kSendButton)->IsWindowEnabled());
    });
  }
}

TEST_F(EditLogo, ZoomStopsAtTwelveAndAtOne) {
  CLogoPicture picture;
  ASSERT_TRUE(picture.NewBlank(0));
  Run(picture, true, [&](CEditLogoDlg& d) {
    for (int i = 0; i < 12; ++i) driver.Tap(d.Palette(), Cell(2));
    EXPECT_EQ(d.Canvas().Zoom(), 12);
    for (int i = 0; i < 14; ++i) driver.Tap(d.Palette(), Cell(3));
    EXPECT_EQ(d.Canvas().Zoom(), 1);
    EXPECT_EQ(d.CurrentTool(), 4);  // zooming keeps the tool
    // Still drawable at zoom 1.
    driver.Tap(d.DrawWnd(), {5, 5});
    EXPECT_EQ(d.Canvas().GetPixel(5, 5), kBlack);
  });
}

// The Edit menu from its bar: availability, then Copy, Paste, moving the
// paste, Cut and Undo.
TEST_F(EditLogo, EditMenuCopiesPastesMovesCutsAndUndoes) {
  CLogoPicture picture;
  ASSERT_TRUE(picture.NewBlank(0));
  auto states = [&](CEditLogoDlg& d) {
    driver.ClearLog();
    driver.Expect(Step::ForMenu());
    driver.PressBarButton(d.CommandBar(), 0);
    driver.Pump();
    std::vector<bool> enabled;
    auto menus = driver.LogOf(ui::TestDriver::Event::Kind::Menu);
    if (menus.size() != 1) return enabled;
    for (const auto& item : menus[0].menu)
      if (item.id) enabled.push_back((item.state & ui::MF_GRAYED) == 0);
    return enabled;  // Undo, Cut, Copy, Paste
  };
  auto choose = [&](CEditLogoDlg& d, uint32_t id) {
    driver.Expect(Step::ForMenu().Choose(id));
    driver.PressBarButton(d.CommandBar(), 0);
    driver.Pump();
  };
  Run(picture, true, [&](CEditLogoDlg& d) {
    EXPECT_EQ(states(d), (std::vector<bool>{false, false, false, false}));
    // A black 2 x 2 block, selected.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) d.Canvas().SetPixel(x, y, kBlack);
    driver.Tap(d.Palette(), Cell(0));
    driver.Drag(d.DrawWnd(), {0, 0}, {6, 6});
    EXPECT_EQ(states(d), (std::vector<bool>{false, true, true, false}));
    choose(d, CEditLogoDlg::kCopy);
    EXPECT_TRUE(ui::Clipboard::HasBitmap());
    // Paste with the pencil chosen: the select tool comes back everywhere.
    driver.Tap(d.Palette(), Cell(4));
    choose(d, CEditLogoDlg::kPaste);
    EXPECT_EQ(d.CurrentTool(), 0);
    EXPECT_EQ(d.DrawWnd().GetTool(), 0);
    EXPECT_EQ(d.Palette().GetTool(), 0);
    EXPECT_TRUE(d.DrawWnd().IsModified());
    // The paste moves under the stylus instead of being drawn on.
    driver.Drag(d.DrawWnd(), {3, 3}, {33, 3});
    EXPECT_EQ(Rows(d.Canvas().Picture(), 14, 2), (std::vector<std::string>{"##........##..", "##........##.."}));
    EXPECT_EQ(states(d), (std::vector<bool>{true, true, true, true}));
    // Undo takes the paste back.
    choose(d, CEditLogoDlg::kUndo);
    EXPECT_EQ(Rows(d.Canvas().Picture(), 14, 2), (std::vector<std::string>{"##............", "##............"}));
    EXPECT_FALSE(d.DrawWnd().HasSelectionOrText());
    EXPECT_EQ(states(d), (std::vector<bool>{false, false, false, true}));
    // Cut the block, and undo the cut.
    driver.Drag(d.DrawWnd(), {0, 0}, {6, 6});
    choose(d, CEditLogoDlg::kCut);
    EXPECT_EQ(Rows(d.Canvas().Picture(), 14, 2), (std::vector<std::string>{"..............", ".............."}));
    EXPECT_FALSE(d.DrawWnd().HasSelectionOrText());
    choose(d, CEditLogoDlg::kUndo);
    EXPECT_EQ(Rows(d.Canvas().Picture(), 14, 2), (std::vector<std::string>{"##............", "##............"}));
    EXPECT_FALSE(d.DrawWnd().IsUndoAvailable());
  });
}

TEST_F(EditLogo, UndoEndsATextBeingTypedFirst) {
  CLogoPicture picture;
  ASSERT_TRUE(picture.NewBlank(1));
  Run(picture, true, [&](CEditLogoDlg& d) {
    driver.Tap(d.Palette(), Cell(7));
    driver.SetText(d.TextEdit(), u"Ab");
    EXPECT_TRUE(d.DrawWnd().HasSelectionOrText());
    EXPECT_GT(uitest::PixelsUnlike(d.Canvas().Picture(), {0, 0, 72, 28}, kWhite, 0), 0);
    d.SendMessage(ui::WM_COMMAND, CEditLogoDlg::kUndo, 0);
    EXPECT_FALSE(d.DrawWnd().HasSelectionOrText());
    EXPECT_EQ(uitest::PixelsUnlike(d.Canvas().Picture(), {0, 0, 72, 28}, kWhite, 0), 0);
    EXPECT_EQ(d.TextEdit().GetWindowText(), u"");
    // The next text starts afresh and Undo takes it back alone.
    driver.SetText(d.TextEdit(), u"C");
    EXPECT_GT(uitest::PixelsUnlike(d.Canvas().Picture(), {0, 0, 72, 28}, kWhite, 0), 0);
  });
}

}  // namespace
}  // namespace logotest
