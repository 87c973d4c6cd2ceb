#include <filesystem>

#include "platform/core/DevicePath.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Resources.h"
#include "tests/platform/ui/UiTestUtil.h"

using namespace ui;

namespace {

class MiscTest : public uitest::UiTest {};

void Touch(platform::WStringView devicePath) {
  auto host = platform::ResolveDevicePath(devicePath);
  ASSERT_TRUE(host);
  std::filesystem::create_directories(std::filesystem::path(*host).parent_path());
  testsupport::WriteFileBytes(*host, {1});
}

}  // namespace

TEST_F(MiscTest, FileDialogsChooseInsideTheDeviceRoot) {
  Touch(u"\\My Documents\\Home.klf");
  Touch(u"\\My Documents\\old.pbf");
  Touch(u"\\My Documents\\Pictures\\x.bmp");
  struct Case {
    bool open;
    uint32_t flags;
    std::vector<Step> steps;
    intptr_t result;
    platform::WString path;
  } cases[] = {
      // The default extension is added; a missing file is refused first.
      {true,
       OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
       {Step::ForDialog(kOpenFileDialogId).ChooseFile(u"Work"), Step::ForMessage(IDS_UI_NOT_FOUND).Answer(IDOK),
        Step::ForDialog(kOpenFileDialogId).ChooseFile(u"home")},
       IDOK,
       u"\\My Documents\\home.klf"},
      // Replacing asks first; No keeps the dialog open.
      {false,
       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
       {Step::ForDialog(kSaveFileDialogId).ChooseFile(u"Home.klf"), Step::ForMessage(IDS_UI_REPLACE).Answer(IDNO),
        Step::ForDialog(kSaveFileDialogId).ChooseFile(u"\\My Documents\\New")},
       IDOK,
       u"\\My Documents\\New.klf"},
      // Nothing above the root can be named.
      {true,
       OFN_FILEMUSTEXIST,
       {Step::ForDialog(kOpenFileDialogId).ChooseFile(u"\\..\\..\\etc\\passwd"),
        Step::ForMessage(IDS_UI_NOT_FOUND).Answer(IDOK), Step::ForDialog(kOpenFileDialogId).Press(IDCANCEL)},
       IDCANCEL,
       u""},
  };
  for (auto& c : cases) {
    FileDialog dlg(c.open, u"klf", u"", c.flags, u"Kalumo File (*.klf)|*.klf||");
    for (auto& s : c.steps) driver.Expect(s);
    EXPECT_EQ(dlg.DoModal(), c.result);
    EXPECT_EQ(dlg.GetPathName(), c.path);
  }
  // The list shows folders and the files of the chosen type.
  FileDialog dlg(true, u"klf", u"\\My Documents\\", 0, u"Kalumo 2.0 File (*.klf)|*.klf|Kalumo 1.0 File (*.pbf)|*.pbf||");
  driver.Expect(Step::ForDialog(kOpenFileDialogId).Snapshot("file_open").Then([&](Dialog& d) {
    auto* list = d.GetDlgItemAs<ListControl>(kFileList);
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(0, 0), u"Pictures");
    EXPECT_EQ(list->GetItemText(1, 0), u"Home.klf");
    // Folders and files each have their picture, and it is drawn.
    const gdi::ImageList* icons = list->GetImageList(LVSIL_SMALL);
    ASSERT_NE(icons, nullptr);
    ASSERT_EQ(icons->Count(), 2);
    int image[2] = {-1, -1};
    for (int row = 0; row < 2; ++row) {
      LVITEM item;
      item.mask = LVIF_IMAGE;
      item.iItem = row;
      ASSERT_TRUE(list->GetItem(item));
      image[row] = item.iImage;
    }
    EXPECT_NE(image[0], image[1]);
    gdi::Bitmap picture = uitest::PictureOf(driver, *list, "file_open_list");
    Rect folderRow = list->GetItemRect(0, LVIR_ICON), fileRow = list->GetItemRect(1, LVIR_ICON);
    EXPECT_GT(uitest::PixelsUnlike(picture, folderRow, gdi::Rgb(255, 255, 255)), 40);
    EXPECT_GT(uitest::PixelsUnlike(picture, fileRow, gdi::Rgb(255, 255, 255)), 20);
    driver.DoubleTapListItem(*list, 0);
    EXPECT_EQ(static_cast<FileDialog&>(d).GetFolder(), u"\\My Documents\\Pictures");
    d.PressButton(IDCANCEL);
  }));
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(MiscTest, ClipboardBitmapsComeBackAsTheyWere) {
  uitest::Probe owner;
  ASSERT_TRUE(owner.Create(u"", 0, Rect{}, nullptr, 0));
  const gdi::RGBQuad bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  gdi::Bitmap logo(72, 14, 1, bw);
  logo.SetPixel(3, 4, gdi::Rgb(255, 255, 255));
  ASSERT_TRUE(Clipboard::Open(&owner));
  ASSERT_TRUE(Clipboard::Empty());
  ASSERT_TRUE(Clipboard::SetBitmap(logo));
  Clipboard::Close();
  EXPECT_TRUE(Clipboard::HasBitmap());
  EXPECT_FALSE(Clipboard::SetText(u"closed"));
  ASSERT_TRUE(Clipboard::Open(&owner));
  auto back = Clipboard::GetBitmap();
  Clipboard::Close();
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->BitsPerPixel(), 1);
  EXPECT_EQ(back->GetPixel(3, 4), gdi::Rgb(255, 255, 255));
  EXPECT_EQ(back->GetPixel(4, 4), gdi::Rgb(0, 0, 0));
}

TEST_F(MiscTest, MenusEditByPositionAndByCommand) {
  auto menu = Menu::FromItems({MenuItem(1, u"One"), MenuSeparator(), MenuPopup(u"Sub", {MenuItem(2, u"Two")})});
  EXPECT_EQ(menu->GetMenuItemID(0), 1u);
  EXPECT_EQ(menu->GetMenuItemID(1), 0u);
  EXPECT_EQ(menu->GetMenuItemID(2), kPopupItemId);
  EXPECT_EQ(menu->GetMenuItemID(3), kMenuItemNotFound);
  EXPECT_TRUE(menu->InsertMenu(1, MF_BYPOSITION, 59138, u"Phrase"));
  EXPECT_EQ(menu->GetMenuString(59138, MF_BYCOMMAND), u"Phrase");
  EXPECT_EQ(menu->EnableMenuItem(59138, MF_GRAYED), 0u);
  EXPECT_EQ(menu->GetMenuState(1, MF_BYPOSITION), MF_GRAYED);
  EXPECT_TRUE(menu->SetMenuString(3, MF_BYPOSITION, u"Untermenü"));
  EXPECT_NE(menu->GetSubMenu(3), nullptr);
  EXPECT_TRUE(menu->ModifyMenu(0, MF_BYPOSITION, 7, u"Seven"));
  EXPECT_EQ(menu->GetMenuItemID(0), 7u);
  EXPECT_TRUE(menu->RemoveMenu(59138, MF_BYCOMMAND));
  EXPECT_EQ(menu->GetMenuItemCount(), 3);
  EXPECT_FALSE(menu->RemoveMenu(59138, MF_BYCOMMAND));
}
