// The logo page in the main frame on the simulated phone of the
// binary-transfer family (Dorsan05): the folder's rows with their
// thumbnails, the four sorts, the file clipboard, rename and delete,
// Convert over a file, Upload, and the Icon Download dialog with Save and
// Save All through the real drivers; what is written opens in Pillow.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/media/CIconConvertDlg.h"
#include "app/media/CIconDownloadDlg.h"
#include "app/common/CLogoPicture.h"
#include "app/media/CLogoView.h"
#include "app/media/LogoPageStrings.h"
#include "app/shell/CFileBrowseDlg.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/UiTextHooks.h"
#include "phone/ModelProfile.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/Registry.h"
#include "platform/media/BmpFile.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputPanel.h"
#include "tests/app/shell/BarTaps.h"
#include "tests/app/media/LogoPageFixtures.h"
#include "tests/app/media/RingtoneFixtures.h"
#include "tests/platform/media/DeclaredSizePictures.h"
#include "tests/platform/ui/UiTestUtil.h"
#include "tools/phonesim/PhoneSim.h"

using namespace logopagetest;
using platform::WString;
using ui::Step;

namespace {

constexpr const char16_t* kLogos = u"\\My Documents\\Logos";
constexpr const char16_t* kOther = u"\\My Documents\\Other";

// The page with the editor and the send dialog standing in: each call is
// recorded, and the editor's answer is the test's.
class RecordingLogoView : public CLogoView {
 public:
  static std::function<int(CLogoPicture*, bool)> onEdit;
  static int sends;
  static CPageView* Create() { return new RecordingLogoView; }
  int RunEditLogo(CLogoPicture* picture, bool isNew) override { return onEdit ? onEdit(picture, isNew) : 2; }
  void RunSendLogo(CLogoPicture*) override { ++sends; }
};
std::function<int(CLogoPicture*, bool)> RecordingLogoView::onEdit;
int RecordingLogoView::sends = 0;

WString In(const char16_t* folder, const char16_t* name) { return WString(folder) + u"\\" + name; }

// A 1-bit BMP file's bytes as a phone keeps it: black where black(x, y).
std::string PhoneBmp(int width, int height, const std::function<bool(int, int)>& black) {
  auto b = CLogoPicture::CreateDib(width, height, 1, nullptr);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b->SetPixel(x, y, black(x, y) ? gdi::Rgb(0, 0, 0) : gdi::Rgb(255, 255, 255));
  auto bytes = platform::EncodeBmp(*b);
  return std::string(bytes.begin(), bytes.end());
}

class LogoPage : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    InstallUiTextHooks(theTextStore);
    auto& reg = platform::Registry::Instance();
    (void)reg.DeleteKey(CMainFrame::kRegistryKey);  // may be missing already
    FreeModelList();
    ASSERT_TRUE(platform::SeedShippedFiles(platform::ShippedDataDir()));
    for (const char16_t* f : {kLogos, kOther}) {
      std::filesystem::remove_all(Host(f));
      ASSERT_TRUE(platform::CreateDeviceFolders(f));
    }
    sim = ringtonetest::StartSiemens();
    ASSERT_TRUE(sim);
    sim->Access([](phonesim::CommandInterpreter& p) { p.State().binaryObjects.pictures.clear(); });
    ASSERT_TRUE(ringtonetest::WriteSiemensSettings(*sim, u"\\My Documents\\Siemens"));
    EXPECT_EQ(reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), u"TheLastFile", u"\\My Documents\\Siemens.klf"), platform::RegResult::Ok);
    EXPECT_EQ(reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), CLogoView::kFolderValue, kLogos), platform::RegResult::Ok);
    CMainFrame::SetPageCreator(3, &RecordingLogoView::Create);
    RecordingLogoView::onEdit = nullptr;
    RecordingLogoView::sends = 0;
  }
  void TearDown() override {
    if (frame) frame->GetPhoneLink()->Disconnect();
    frame.reset();
    CMainFrame::SetPageCreator(3, nullptr);
    if (sim) sim->Stop();
    FreeModelList();
    uitest::UiTest::TearDown();
  }
  // The frame on "Load3" with its data file read.
  void OpenFrame() {
    frame = std::make_unique<CMainFrame>();
    frame->SetCommandLineWord(u"Load3");
    ASSERT_TRUE(frame->LoadFrame(CMainFrame::kFrameResource, CMainFrame::kFrameStyle));
    frame->ShowWindow(ui::SW_SHOW);
    ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
    ASSERT_TRUE(frame->IsDataFileOpen());
    page = dynamic_cast<CLogoView*>(frame->GetPage(3));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(frame->GetCurrentPage(), page);
  }
  // File names of the rows, in order; every row has its picture and the
  // list keeps no other.
  std::vector<WString> Rows() {
    std::vector<WString> rows;
    for (int i = 0; i < page->m_fileList.GetItemCount(); ++i) {
      WString name = page->m_fileList.GetItemText(i, 0);
      EXPECT_EQ(page->m_fileList.PictureOfRow(i)->GetPath(), name);
      rows.push_back(name.substr(name.rfind(u'\\') + 1));
    }
    EXPECT_EQ(page->m_fileList.PictureCount(), rows.size());
    return rows;
  }
  void Command(uint32_t id) { frame->SendMessage(ui::WM_COMMAND, id, 0); }
  ui::CmdUI State(uint32_t id) {
    ui::CmdUI state;
    state.id = id;
    frame->DoUpdate(state, true);
    return state;
  }
  void SelectOnly(int row) {
    page->m_fileList.SetItemState(-1, 0, ui::LVIS_SELECTED);
    driver.TapListItem(page->m_fileList, row);
  }
  void Put(int index, const std::string& bytes) {
    sim->Access([&](phonesim::CommandInterpreter& p) { p.State().binaryObjects.pictures[index] = bytes; });
  }
  // The minute of a file's last write, minutes from now.
  static void Age(const WString& device, int minutes) {
    std::filesystem::last_write_time(Host(device),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(minutes));
  }

  std::unique_ptr<phonesim::PhoneSim> sim;
  std::unique_ptr<CMainFrame> frame;
  CLogoView* page = nullptr;
};

TEST_F(LogoPage, ListsPictureFilesAndSortsByNameOrDate) {
  ASSERT_TRUE(WritePicture(In(kLogos, u"a.bmp"), 72, 14, [](int x, int) { return x < 36; }));
  ASSERT_TRUE(WritePicture(In(kLogos, u"B.JPG"), 101, 46, AllBlack));
  ASSERT_TRUE(WritePicture(In(kLogos, u"c.jpeg"), 72, 14, AllBlack));
  ASSERT_TRUE(WritePicture(In(kLogos, u"d.png"), 72, 28, AllBlack));
  testsupport::WriteFileBytes(Host(In(kLogos, u"broken.gif")), {'G', 'I', 'F', '8'});
  testsupport::WriteFileBytes(Host(In(kLogos, u"notes.txt")), {'x'});
  Age(In(kLogos, u"a.bmp"), 30);
  Age(In(kLogos, u"B.JPG"), 10);
  Age(In(kLogos, u"d.png"), 20);
  OpenFrame();
  EXPECT_EQ(Rows(), (std::vector<WString>{u"a.bmp", u"B.JPG", u"d.png"}));
  EXPECT_EQ(page->m_fileList.GetNextItem(-1, ui::LVNI_SELECTED), 0);
  EXPECT_EQ(page->m_fileList.GetRowHeight(), 32);
  ASSERT_TRUE(driver.RunUntil([&] { return page->m_fileList.ThumbnailsPending() == 0; }, 60000));
  gdi::Bitmap shot = uitest::PictureOf(driver, *frame, "logo_page");
  ASSERT_FALSE(shot.IsEmpty());
  // The first row's thumbnail: the left half of a.bmp black, shrunk into x 2 to 103.
  const ui::Rect row0 = page->m_fileList.ClientToScreen(page->m_fileList.GetItemRect(0));
  const int top = row0.top, left = row0.left;
  EXPECT_GT(uitest::PixelsUnlike(shot, {left + 4, top + 4, left + 30, top + 12}, gdi::Rgb(255, 255, 255)), 50);
  EXPECT_EQ(uitest::PixelsUnlike(shot, {left + 75, top + 4, left + 100, top + 12}, gdi::Rgb(255, 255, 255)), 0);

  struct Case {
    uint32_t command;
    std::vector<WString> rows;
  } cases[] = {
      {CLogoView::kSortNameDes, {u"d.png", u"B.JPG", u"a.bmp"}},
      {CLogoView::kSortDateAsc, {u"a.bmp", u"d.png", u"B.JPG"}},
      {CLogoView::kSortDateDes, {u"B.JPG", u"d.png", u"a.bmp"}},
      {CLogoView::kSortNameAsc, {u"a.bmp", u"B.JPG", u"d.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Command(c.command);
    EXPECT_EQ(Rows(), c.rows);
    for (const auto& other : cases) {
      ui::CmdUI s = State(other.command);
      EXPECT_TRUE(s.enabled);
      EXPECT_EQ(s.checked, other.command == c.command ? 1 : 0) << other.command;
    }
  }
  // A refill keeps the sort, and the list no more pictures than rows.
  Command(CLogoView::kSortDateDes);
  for (int i = 0; i < 3; ++i) page->RefreshView();
  EXPECT_EQ(Rows(), (std::vector<WString>{u"B.JPG", u"d.png", u"a.bmp"}));

  // Send to... takes the 72 x 14 logo, not the 101 x 46 one.
  SelectOnly(2);
  EXPECT_TRUE(State(CLogoView::kSendTo).enabled);
  Command(CLogoView::kSendTo);
  EXPECT_EQ(RecordingLogoView::sends, 1);
  SelectOnly(0);
  EXPECT_FALSE(State(CLogoView::kSendTo).enabled);
  EXPECT_TRUE(State(CLogoView::kUpload).enabled);
  EXPECT_TRUE(State(CLogoView::kDownload).enabled);

  // An empty folder: nothing to sort.
  page->m_folder = kOther;
  page->RefreshView();
  EXPECT_TRUE(Rows().empty());
  EXPECT_FALSE(State(CLogoView::kSortNameAsc).enabled);
  EXPECT_FALSE(State(CLogoView::kEdit).enabled);
}

TEST_F(LogoPage, RowsComeFirstThumbnailsLaterAndAPhotoThatDoesNotDecodeLeaves) {
  auto leftHalf = [](int x, int) { return x < 320; };
  ASSERT_TRUE(WritePicture(In(kLogos, u"b.png"), 640, 480, leftHalf));
  ASSERT_TRUE(WritePicture(In(kLogos, u"c.jpg"), 640, 480, leftHalf));
  ASSERT_TRUE(WritePicture(In(kLogos, u"d.bmp"), 72, 14, AllBlack));
  // Its header reads, its pixels do not.
  ASSERT_TRUE(WritePicture(In(kLogos, u"a_cut.png"), 640, 480, leftHalf));
  auto bytes = testsupport::ReadFileBytes(Host(In(kLogos, u"a_cut.png")));
  bytes.resize(bytes.size() / 2);
  testsupport::WriteFileBytes(Host(In(kLogos, u"a_cut.png")), bytes);
  OpenFrame();
  // The fill read headers only: rows and sizes, no picture's pixels (the
  // cut file's row may have gone already).
  EXPECT_GE(page->m_fileList.GetItemCount(), 3);
  for (int i = 0; i < page->m_fileList.GetItemCount(); ++i) EXPECT_FALSE(page->m_fileList.PictureOfRow(i)->IsLoaded());
  EXPECT_FALSE(State(CLogoView::kSendTo).enabled);

  ASSERT_TRUE(driver.RunUntil([&] { return page->m_fileList.ThumbnailsPending() == 0; }, 60000));
  EXPECT_EQ(Rows(), (std::vector<WString>{u"b.png", u"c.jpg", u"d.bmp"}));
  EXPECT_EQ(page->m_fileList.GetNextItem(-1, ui::LVNI_SELECTED), 0);
  for (int i = 0; i < page->m_fileList.GetItemCount(); ++i) {
    EXPECT_TRUE(page->m_fileList.PictureOfRow(i)->HasThumbnail());
    EXPECT_FALSE(page->m_fileList.PictureOfRow(i)->IsLoaded());
  }
  gdi::Bitmap shot = uitest::PictureOf(driver, *frame, "logo_page_photos");
  const ui::Rect row0 = page->m_fileList.ClientToScreen(page->m_fileList.GetItemRect(0));
  // 640 x 480 shrunk into the row: 38 x 29, its left half black.
  EXPECT_GT(uitest::PixelsUnlike(shot, {row0.left + 3, row0.top + 3, row0.left + 19, row0.top + 28},
                                 gdi::Rgb(255, 255, 255)), 300);
  EXPECT_EQ(uitest::PixelsUnlike(shot, {row0.left + 23, row0.top + 3, row0.left + 100, row0.top + 28},
                                 gdi::Rgb(255, 255, 255)), 0);

  // What is edited is the whole picture, read when it is asked for.
  int editedWidth = 0;
  RecordingLogoView::onEdit = [&](CLogoPicture* p, bool) {
    editedWidth = p->GetBitmap() ? p->GetBitmap()->Width() : -1;
    return 2;
  };
  Command(CLogoView::kEdit);
  EXPECT_EQ(editedWidth, 640);
  // A file gone since the fill cannot be edited, and says so.
  SelectOnly(1);
  std::filesystem::remove(Host(In(kLogos, u"c.jpg")));
  editedWidth = 0;
  driver.Expect(Step::ForMessage(kLogoTextOperationFailed).Answer(ui::IDOK));
  Command(CLogoView::kEdit);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  EXPECT_EQ(editedWidth, 0);
}

// Pictures whose headers declare 16000 x 16000 among the photos: those
// whose files cannot hold that are not listed; a one-pixel image on such a
// screen is listed, gets its thumbnail shrunk while decoding, and is too
// large to be edited whole.
TEST_F(LogoPage, PicturesDeclaringMoreThanTheirFilesHoldAreLeftOut) {
  ASSERT_TRUE(WritePicture(In(kLogos, u"b.png"), 640, 480, AllBlack));
  const struct {
    const char16_t* name;
    std::vector<uint8_t> bytes;
  } files[] = {
      {u"big.png", testpictures::PngDeclaring(16000, 16000)},
      {u"big.gif", testpictures::GifDeclaring(16000, 16000, 16000, 16000)},
      {u"big.bmp", testpictures::BmpDeclaring(16000, 16000)},
      {u"big.jpg", testpictures::JpegDeclaring(16000, 16000)},
      {u"screen.gif", testpictures::GifDeclaring(16000, 16000, 1, 1)},
  };
  for (const auto& f : files) testsupport::WriteFileBytes(Host(In(kLogos, f.name)), f.bytes);
  OpenFrame();
  ASSERT_TRUE(driver.RunUntil([&] { return page->m_fileList.ThumbnailsPending() == 0; }, 60000));
  EXPECT_EQ(Rows(), (std::vector<WString>{u"b.png", u"screen.gif"}));
  CLogoPicture* screen = page->m_fileList.PictureOfRow(1);
  int w = 0, h = 0;
  screen->GetImageSize(&w, &h);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(16000, 16000));
  EXPECT_TRUE(screen->HasThumbnail());
  SelectOnly(1);
  RecordingLogoView::onEdit = [](CLogoPicture*, bool) { return 2; };
  // Edit and Convert say the picture's size and the limit, not a bare failure.
  for (uint32_t command : {CLogoView::kEdit, CLogoView::kConvert}) {
    SCOPED_TRACE(command);
    // Pictured with the input panel lowered, then raised.
    const bool raised = command == CLogoView::kConvert;
    if (raised) ui::InputPanel::Show();
    Step tooLarge = Step::ForMessage(kLogoTextTooLargeToEdit);
    tooLarge.text = u"is 16000 x 16000 pixels, too large to edit or convert here: Kalumo takes pictures of up to 24 "
                    u"million pixels";
    driver.Expect(tooLarge.Snapshot(raised ? "logo_picture_too_large_panel_raised" : "logo_picture_too_large")
                      .Answer(ui::IDOK));
    Command(command);
    EXPECT_EQ(driver.PendingSteps(), 0u);
    if (raised) ui::InputPanel::Hide();
  }
  EXPECT_FALSE(screen->IsLoaded());
}

TEST_F(LogoPage, CopiesCutsPastesRenamesAndDeletes) {
  for (const char16_t* f : {u"one.bmp", u"two.bmp"}) ASSERT_TRUE(WritePicture(In(kLogos, f), 72, 14, AllBlack));
  OpenFrame();
  ASSERT_EQ(Rows(), (std::vector<WString>{u"one.bmp", u"two.bmp"}));

  // Copy into the other folder.
  SelectOnly(0);
  Command(CLogoView::kCopy);
  EXPECT_TRUE(State(CLogoView::kPaste).enabled);
  page->m_folder = kOther;
  page->RefreshView();
  Command(CLogoView::kPaste);
  EXPECT_EQ(Rows(), std::vector<WString>{u"one.bmp"});
  EXPECT_TRUE(platform::DeviceFileExists(In(kLogos, u"one.bmp")));

  // Cut hides the row until pasted elsewhere, also through a refill.
  page->m_folder = kLogos;
  page->RefreshView();
  SelectOnly(1);
  Command(CLogoView::kCut);
  EXPECT_EQ(Rows(), std::vector<WString>{u"one.bmp"});
  page->RefreshView();
  EXPECT_EQ(Rows(), std::vector<WString>{u"one.bmp"});
  page->m_folder = kOther;
  page->RefreshView();
  Command(CLogoView::kPaste);
  EXPECT_EQ(Rows(), (std::vector<WString>{u"one.bmp", u"two.bmp"}));
  EXPECT_FALSE(platform::DeviceFileExists(In(kLogos, u"two.bmp")));

  // Rename.
  SelectOnly(1);
  driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).ChooseFile(In(kOther, u"zwei.bmp")));
  Command(CLogoView::kRename);
  EXPECT_EQ(Rows(), (std::vector<WString>{u"one.bmp", u"zwei.bmp"}));

  // A delete that meets a file it cannot delete stops there.
  std::filesystem::remove(Host(In(kOther, u"zwei.bmp")));
  std::filesystem::create_directory(Host(In(kOther, u"zwei.bmp")));
  page->m_fileList.SetItemState(-1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  driver.Expect(Step::ForMessage(kLogoTextDeleteSelected).Answer(ui::IDYES));
  driver.Expect(Step::ForMessage(kLogoTextDeleteFailed).Answer(ui::IDOK));
  Command(CLogoView::kDelete);
  EXPECT_FALSE(platform::DeviceFileExists(In(kOther, u"one.bmp")));
  EXPECT_EQ(Rows(), std::vector<WString>{u"zwei.bmp"});
  EXPECT_EQ(page->m_fileList.GetNextItem(-1, ui::LVNI_SELECTED), 0);
  EXPECT_EQ(frame->StatusLine().LeftText(), u" 1 Record(s)");
  EXPECT_EQ(driver.PendingSteps(), 0u);
}

TEST_F(LogoPage, ConvertWritesTheFileOrKeepsItAndSaysSo) {
  ASSERT_TRUE(WritePicture(In(kLogos, u"big.bmp"), 101, 46, [](int x, int) { return x < 50; }));
  OpenFrame();
  ASSERT_EQ(Rows(), std::vector<WString>{u"big.bmp"});
  // Cancel: the file stays as it was.
  auto before = testsupport::ReadFileBytes(Host(In(kLogos, u"big.bmp")));
  driver.Expect(Step::ForDialog(CIconConvertDlg::kDialogId).Press(ui::IDCANCEL));
  Command(CLogoView::kConvert);
  EXPECT_EQ(testsupport::ReadFileBytes(Host(In(kLogos, u"big.bmp"))), before);

  driver.Expect(Step::ForDialog(CIconConvertDlg::kDialogId).Then([&](ui::Dialog& d) {
    driver.SelectComboItem(*d.GetDlgItemAs<ui::ComboBox>(CIconConvertDlg::kTypeCombo), 0);
    d.PressButton(ui::IDOK);
  }));
  Command(CLogoView::kConvert);
  auto read = Pillow(Host(In(kLogos, u"big.bmp")), {{0, 0}, {49, 13}, {50, 0}, {71, 13}});
  EXPECT_EQ(read["size"], nlohmann::json({72, 14}));
  EXPECT_EQ(read["mode"], "1");
  EXPECT_EQ(read["black"], nlohmann::json({true, true, false, false}));
  ASSERT_EQ(Rows(), std::vector<WString>{u"big.bmp"});
  int w = 0, h = 0;
  page->m_fileList.PictureOfRow(0)->GetImageSize(&w, &h);
  EXPECT_EQ(w, 72);

  // The file cannot be replaced (a folder took its name): told, and what
  // stands there stays, without a temporary beside it.
  driver.Expect(Step::ForDialog(CIconConvertDlg::kDialogId).Then([&](ui::Dialog& d) {
    std::filesystem::remove(Host(In(kLogos, u"big.bmp")));
    std::filesystem::create_directory(Host(In(kLogos, u"big.bmp")));
    testsupport::WriteFileBytes(Host(In(kLogos, u"big.bmp")) / "kept", {'k'});
    d.PressButton(ui::IDOK);
  }));
  driver.Expect(Step::ForMessage(kLogoTextOperationFailed).Answer(ui::IDOK));
  Command(CLogoView::kConvert);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  EXPECT_TRUE(std::filesystem::exists(Host(In(kLogos, u"big.bmp")) / "kept"));
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(Host(kLogos))) entries += e.path().filename() != "big.bmp";
  EXPECT_EQ(entries, 0);
}

TEST_F(LogoPage, UploadsTheConvertedPictureAfterTheRefill) {
  ASSERT_TRUE(WritePicture(In(kLogos, u"wide.bmp"), 72, 14, [](int x, int y) { return (x + y) % 2; }));
  OpenFrame();
  SelectOnly(0);
  ASSERT_TRUE(State(CLogoView::kUpload).enabled);
  driver.Expect(Step::ForDialog(CIconConvertDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto* combo = d.GetDlgItemAs<ui::ComboBox>(CIconConvertDlg::kTypeCombo);
    EXPECT_EQ(combo->GetCurSel(), 6);  // the S45's kind, fixed
    EXPECT_FALSE(combo->IsWindowEnabled());
    d.PressButton(ui::IDOK);
  }));
  Command(CLogoView::kUpload);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  auto state = sim->State();
  ASSERT_EQ(state.binaryObjects.pictures.count(0), 1u);
  auto bmp = platform::DecodeBmp(std::span<const uint8_t>(
      reinterpret_cast<const uint8_t*>(state.binaryObjects.pictures.at(0).data()), state.binaryObjects.pictures.at(0).size()));
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->Width(), 101);
  EXPECT_EQ(bmp->Height(), 46);
  EXPECT_EQ(bmp->GetPixel(1, 0), gdi::Rgb(0, 0, 0));
  EXPECT_EQ(bmp->GetPixel(0, 0), gdi::Rgb(255, 255, 255));
  EXPECT_EQ(bmp->GetPixel(80, 20), gdi::Rgb(255, 255, 255));
  // The file itself is not converted.
  EXPECT_EQ(Rows(), std::vector<WString>{u"wide.bmp"});
  int w = 0;
  page->m_fileList.PictureOfRow(0)->GetImageSize(&w, nullptr);
  EXPECT_EQ(w, 72);

  // The phone refuses.
  sim->AddFault({phonesim::FaultKind::Error, "^SBNW", 0, 1});
  driver.Expect(Step::ForDialog(CIconConvertDlg::kDialogId).Press(ui::IDOK));
  driver.Expect(Step::ForMessage(kLogoTextUploadFailed).Answer(ui::IDOK));
  Command(CLogoView::kUpload);
  EXPECT_EQ(driver.PendingSteps(), 0u);
}

// The phone keeps four slots; an empty one is passed over in each of the
// forms phones answer it, and a read that fails ends the list and says so.
TEST_F(LogoPage, DownloadsWhatTheSlotsHoldAndStopsAtAFailedRead) {
  OpenFrame();
  struct Case {
    const char* name;
    std::vector<int> slots;
    const char* empty;  // how the phone answers an empty slot
    int failAt;         // the read answered ERROR, -1 none
    size_t rows;
    const char16_t* status;
  } cases[] = {
      {"none", {}, "not_found", -1, 0, u"Pictures: 0 Record(s)"},
      {"one", {0}, "not_found", -1, 1, u"Pictures: 1 Record(s)"},
      {"three", {0, 1, 2}, "not_found", -1, 3, u"Pictures: 3 Record(s)"},
      {"a hole, not found", {0, 2}, "not_found", -1, 2, u"Pictures: 2 Record(s)"},
      {"a hole, bare OK", {1, 3}, "ok", -1, 2, u"Pictures: 2 Record(s)"},
      {"a hole, unknown", {0, 3}, "unknown", -1, 2, u"Pictures: 2 Record(s)"},
      {"first fails", {0, 1, 2}, "not_found", 0, 0, u"Pictures:Donwnload Failed"},
      {"second fails", {0, 1, 2}, "not_found", 1, 1, u"Pictures:Donwnload Failed after 1 Record(s)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim->Access([&](phonesim::CommandInterpreter& p) {
      p.State().binaryObjects.pictures.clear();
      p.State().quirks.sbnrEmpty = c.empty;
    });
    for (int i : c.slots) Put(i, PhoneBmp(72 + i * 6, 14 + i * 7, [i](int x, int) { return x < 10 * (i + 1); }));
    if (c.failAt >= 0) sim->AddFault({phonesim::FaultKind::Error, "^SBNR", c.failAt, 1});
    driver.Expect(Step::ForDialog(CIconDownloadDlg::kDialogId).Then([&](ui::Dialog& d) {
      auto& dlg = static_cast<CIconDownloadDlg&>(d);
      ASSERT_TRUE(driver.RunUntil([&] { return dlg.m_status.find(u"Record") != WString::npos ||
                                                 dlg.m_status.find(u"Failed") != WString::npos; }, 60000));
      EXPECT_EQ(dlg.m_status, c.status);
      EXPECT_EQ(dlg.GetDlgItemText(CIconDownloadDlg::kStatus), c.status);
      ASSERT_EQ(static_cast<size_t>(dlg.m_list.GetItemCount()), c.rows);
      for (size_t r = 0; r < c.rows; ++r) {
        const int slot = c.slots[r];
        EXPECT_EQ(dlg.m_list.GetItemText(static_cast<int>(r), 0), slot == 0 ? u"Operator Logo" : u"Logo");
        int w = 0, h = 0;
        dlg.m_list.PictureOfRow(static_cast<int>(r))->GetImageSize(&w, &h);
        EXPECT_EQ(w, 72 + slot * 6);
        EXPECT_EQ(h, 14 + slot * 7);
      }
      EXPECT_EQ(d.GetDlgItem(CIconDownloadDlg::kSave)->IsWindowEnabled(), c.rows > 0);
      EXPECT_EQ(d.GetDlgItem(CIconDownloadDlg::kSaveAll)->IsWindowEnabled(), c.rows > 0);
      if (c.rows == 3) uitest::PictureOf(driver, d, "icon_download");
      if (c.failAt == 1) uitest::PicturesWithPanel(driver, d, "icon_download_by_taps_failed_after_one");
      d.PressButton(ui::IDCANCEL);
    }));
    shelltest::TapMenuCommand(driver, *frame, CLogoView::kDownload);
    EXPECT_EQ(driver.PendingSteps(), 0u);
    sim->ClearFaults();
  }
}

TEST_F(LogoPage, SaveAllFindsFreeNamesAndSaveReportsAFailedWrite) {
  ASSERT_TRUE(WritePicture(In(kLogos, u"Pic1.bmp"), 10, 10, AllBlack));
  auto old = testsupport::ReadFileBytes(Host(In(kLogos, u"Pic1.bmp")));
  OpenFrame();
  Put(0, PhoneBmp(72, 14, [](int x, int) { return x < 20; }));
  Put(1, PhoneBmp(101, 46, [](int, int y) { return y < 5; }));
  CLogoPicture* edited = nullptr;
  bool editedAsNew = false;
  RecordingLogoView::onEdit = [&](CLogoPicture* p, bool isNew) {
    edited = p;
    editedAsNew = isNew;
    return 2;
  };
  CLogoPicture* second = nullptr;
  driver.Expect(Step::ForDialog(CIconDownloadDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& dlg = static_cast<CIconDownloadDlg&>(d);
    ASSERT_TRUE(driver.RunUntil([&] { return dlg.m_bDownloaded != 0; }, 60000));
    ASSERT_EQ(dlg.m_list.GetItemCount(), 2);
    d.PressButton(CIconDownloadDlg::kSaveAll);
    d.PressButton(CIconDownloadDlg::kSave);
    // Edit from the download list: its picture, without a file.
    second = dlg.m_list.PictureOfRow(1);
    driver.DoubleTapListItem(dlg.m_list, 1);
    d.PressButton(ui::IDCANCEL);
  }));
  driver.Expect(Step::ForDialog(CFileBrowseDlg::kDialogId).Press(ui::IDOK));
  driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).ChooseFile(u"\\Nowhere\\A.bmp"));
  driver.Expect(Step::ForMessage(kLogoTextOperationFailed).Answer(ui::IDOK));
  Command(CLogoView::kDownload);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  EXPECT_EQ(edited, second);
  EXPECT_TRUE(editedAsNew);
  EXPECT_EQ(testsupport::ReadFileBytes(Host(In(kLogos, u"Pic1.bmp"))), old);
  auto first = Pillow(Host(In(kLogos, u"Pic1(2).bmp")), {{19, 0}, {20, 0}});
  EXPECT_EQ(first["size"], nlohmann::json({72, 14}));
  EXPECT_EQ(first["black"], nlohmann::json({true, false}));
  auto next = Pillow(Host(In(kLogos, u"Pic2.bmp")), {{50, 4}, {50, 5}});
  EXPECT_EQ(next["size"], nlohmann::json({101, 46}));
  EXPECT_EQ(next["black"], nlohmann::json({true, false}));
  // The page lists what was saved.
  EXPECT_EQ(Rows(), (std::vector<WString>{u"Pic1(2).bmp", u"Pic1.bmp", u"Pic2.bmp"}));
}

}  // namespace
