// The ring-tone page in the main frame on the simulated phone of the
// binary-transfer family (Dorsan05): the folder's rows and the information
// strip, sorting, the file clipboard, rename and delete, the editor from
// the page, the download dialog and the send dialog through the real
// drivers; python3-gammu reads the ring-tone messages the phone was given.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/common/CMelody.h"
#include "platform/melody/CMidiMelodyConverter.h"
#include "app/media/CRingtoneDownloadDlg.h"
#include "app/media/CRingtoneEditDlg.h"
#include "app/media/CRingtoneSendDlg.h"
#include "app/media/CRingtoneView.h"
#include "app/media/CSaveFileDlg.h"
#include "app/media/RingtoneStrings.h"
#include "app/shell/CFileBrowseDlg.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/UiTextHooks.h"
#include "app/sms/CSmsStore.h"
#include "driverapi/PhoneProfile.h"
#include "phone/ModelProfile.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"
#include "platform/melody/CMidiMelodyConverter.h"
#include "platform/melody/MelodyFiles.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FileDialog.h"
#include "tests/app/shell/BarTaps.h"
#include "tests/app/media/RingtoneFixtures.h"
#include "tests/platform/ui/UiTestUtil.h"
#include "tools/phonesim/PhoneSim.h"

using nlohmann::json;
using namespace ringtonetest;
using platform::WString;
using ui::Step;

namespace {

constexpr const char16_t* kTones = u"\\My Documents\\Tones";
constexpr const char16_t* kOther = u"\\My Documents\\Other";

class RingtonePage : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    setenv("KALUMO_AUDIO", "null", 1);
    InstallUiTextHooks(theTextStore);
    auto& reg = platform::Registry::Instance();
    (void)reg.DeleteKey(CMainFrame::kRegistryKey);  // may be missing already
    (void)reg.DeleteKey(u"Software\\KELTO\\Vintrel\\LastUsed");  // may be missing already
    FreeModelList();
    ASSERT_TRUE(platform::SeedShippedFiles(platform::ShippedDataDir()));
    for (const char16_t* f : {kTones, kOther}) {
      std::filesystem::remove_all(Host(f));
      ASSERT_TRUE(platform::CreateDeviceFolders(f));
    }
    sim = StartSiemens();
    ASSERT_TRUE(sim);
    ASSERT_TRUE(WriteSiemensSettings(*sim, u"\\My Documents\\Siemens"));
    EXPECT_EQ(reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), u"TheLastFile", u"\\My Documents\\Siemens.klf"), platform::RegResult::Ok);
    EXPECT_EQ(reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), CRingtoneView::kFolderValue, kTones), platform::RegResult::Ok);
    CMainFrame::SetPageCreator(4, &CRingtoneView::CreatePage);
  }
  void TearDown() override {
    if (frame) frame->GetPhoneLink()->Disconnect();
    frame.reset();
    CMainFrame::SetPageCreator(4, nullptr);
    CMainFrame::SetRecipientPickerCreator(nullptr);
    if (sim) sim->Stop();
    FreeModelList();
    uitest::UiTest::TearDown();
  }
  // The frame on "Load2" with its data file read.
  void OpenFrame() {
    frame = std::make_unique<CMainFrame>();
    frame->SetCommandLineWord(u"Load2");
    ASSERT_TRUE(frame->LoadFrame(CMainFrame::kFrameResource, CMainFrame::kFrameStyle));
    frame->ShowWindow(ui::SW_SHOW);
    ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
    ASSERT_TRUE(frame->IsDataFileOpen());
    frame->GetPhoneLink()->AddClient(&store);
    page = dynamic_cast<CRingtoneView*>(frame->GetPage(4));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(frame->GetCurrentPage(), page);
  }
  void Put(int index, const std::string& bytes) {
    sim->Access([&](phonesim::CommandInterpreter& p) { p.State().binaryObjects.ringTones[index] = bytes; });
  }
  static WString In(const char16_t* folder, const char16_t* name) { return WString(folder) + u"\\" + name; }
  std::vector<WString> Rows() {
    std::vector<WString> rows;
    for (int i = 0; i < page->m_fileList.GetItemCount(); ++i) rows.push_back(page->m_fileList.GetItemText(i, 0));
    return rows;
  }
  void Command(uint32_t id) { frame->SendMessage(ui::WM_COMMAND, id, 0); }
  void SelectOnly(int row) {
    page->m_fileList.SetItemState(-1, 0, ui::LVIS_SELECTED);
    driver.TapListItem(page->m_fileList, row);
  }
  void SwitchTo(const char16_t* folder) {
    page->m_folder = folder;
    page->RefreshView();
  }

  std::unique_ptr<phonesim::PhoneSim> sim;
  std::unique_ptr<CMainFrame> frame;
  CRingtoneView* page = nullptr;
  CSmsStore store;
};

TEST_F(RingtonePage, ListsReadableRingTonesAndShowsTheSelectedOne) {
  ASSERT_TRUE(WriteMelodyText(In(kTones, u"tune.rt"), "Tune:d=4,o=5,b=125:c,d,e"));
  testsupport::WriteFileBytes(Host(In(kTones, u"BEAT.MID")), [] {
    auto s = Midi("Beat:d=8,o=5,b=140:c,c,g,g,a");
    return std::vector<uint8_t>(s.begin(), s.end());
  }());
  ASSERT_TRUE(WriteMelodyText(In(kTones, u"notes.txt"), "Tune:d=4,o=5,b=125:c"));
  // Longer than any ring-tone text file is read.
  testsupport::WriteFileBytes(Host(In(kTones, u"broken.imy")), std::vector<uint8_t>(kMaxMelodyTextFile + 1, 'c'));
  OpenFrame();
  driver.TapHeader(page->m_fileList, 0);
  EXPECT_EQ(Rows(), (std::vector<WString>{u"BEAT.MID", u"tune.rt"}));
  EXPECT_EQ(frame->StatusLine().LeftText(), u" 2 Record(s)");
  WString title;
  page->GetTitleText(title);
  EXPECT_EQ(title, u"Tones");
  SelectOnly(1);
  EXPECT_EQ(page->m_info.TitleText(), u"Title: Tune");
  EXPECT_EQ(page->m_info.TempoText(), u"Tempo: 125");
  EXPECT_EQ(page->m_info.NotesText(), u"Notes: 3");
  EXPECT_TRUE(uitest::PictureOf(driver, *frame, "ringtone_page").Width() > 0);

  // A file removed behind the list: the strip empties, upload and send
  // refuse instead of handing on an empty melody.
  std::filesystem::remove(Host(In(kTones, u"tune.rt")));
  SelectOnly(0);
  SelectOnly(1);
  EXPECT_TRUE(page->m_info.TitleText().empty());
  size_t sent = sim->SentMessages().size();
  driver.Expect(Step::ForMessage(kTextUploadFailed).Answer(ui::IDOK));
  Command(CRingtoneView::kUpload);
  driver.Expect(Step::ForMessage(kTextDataError).Answer(ui::IDOK));
  Command(CRingtoneView::kSendTo);
  EXPECT_EQ(sim->SentMessages().size(), sent);
  EXPECT_EQ(driver.PendingSteps(), 0u);
}

// A melody read from iMelody, eMelody or MIDI is named by its file, never by
// its folder; a ".imy" file that holds no iMelody gets no row.
TEST_F(RingtonePage, MelodiesAreNamedByTheirFileAndOtherTextIsNotListed) {
  ASSERT_TRUE(WriteMelodyText(In(kTones, u"A rather long melody name.imy"),
                              "BEGIN:IMELODY\r\nBEAT:120\r\nMELODY:c2d2e2\r\nEND:IMELODY\r\n"));
  ASSERT_TRUE(WriteMelodyText(In(kTones, u"garbage.imy"), "Remember to buy milk\r\n"));
  OpenFrame();
  EXPECT_EQ(Rows(), std::vector<WString>{u"A rather long melody name.imy"});
  SelectOnly(0);
  EXPECT_EQ(page->m_info.TitleText(), u"Title: A rather long melod");
  EXPECT_EQ(page->m_info.NotesText(), u"Notes: 3");
  EXPECT_TRUE(uitest::PictureOf(driver, *frame, "ringtone_page_file_name").Width() > 0);
}

TEST_F(RingtonePage, DateHeaderSortsByMinuteAndKeepsTheOrderWithinOne) {
  for (const char16_t* f : {u"a.rt", u"b.rt", u"c.rt"}) ASSERT_TRUE(WriteMelodyText(In(kTones, f), "T:d=4,o=5,b=125:c"));
  auto at = [](int minute, int second) {
    return std::filesystem::file_time_type::clock::now() - std::chrono::hours(24) + std::chrono::minutes(minute) +
           std::chrono::seconds(second);
  };
  auto base = at(0, 0);
  // Align to a whole minute of the file clock's epoch, so that the
  // seconds below stay inside it.
  base -= std::chrono::duration_cast<std::chrono::seconds>(base.time_since_epoch()) % std::chrono::minutes(1);
  std::filesystem::last_write_time(Host(In(kTones, u"a.rt")), base + std::chrono::minutes(10) + std::chrono::seconds(40));
  std::filesystem::last_write_time(Host(In(kTones, u"b.rt")), base + std::chrono::minutes(10) + std::chrono::seconds(5));
  std::filesystem::last_write_time(Host(In(kTones, u"c.rt")), base + std::chrono::minutes(9));
  OpenFrame();
  driver.TapHeader(page->m_fileList, 0);
  EXPECT_EQ(Rows(), (std::vector<WString>{u"a.rt", u"b.rt", u"c.rt"}));
  struct Tap {
    std::vector<WString> rows;
    int image;
  } taps[] = {{{u"c.rt", u"a.rt", u"b.rt"}, 0}, {{u"a.rt", u"b.rt", u"c.rt"}, 1}, {{u"c.rt", u"a.rt", u"b.rt"}, 0}};
  for (const auto& t : taps) {
    driver.TapHeader(page->m_fileList, 1);
    EXPECT_EQ(Rows(), t.rows);
    EXPECT_EQ(page->m_fileList.GetHeaderImage(1), t.image);
    EXPECT_EQ(page->m_fileList.GetHeaderImage(0), -1);
  }
  // A refill keeps the order.
  page->RefreshView();
  EXPECT_EQ(Rows(), taps[2].rows);
}

TEST_F(RingtonePage, CopyCutPasteRenameAndDelete) {
  ASSERT_TRUE(WriteMelodyText(In(kTones, u"one.rt"), "One:d=4,o=5,b=125:c"));
  ASSERT_TRUE(WriteMelodyText(In(kTones, u"two.rt"), "Two:d=4,o=5,b=125:d"));
  OpenFrame();
  driver.TapHeader(page->m_fileList, 0);
  SelectOnly(0);
  Command(CRingtoneView::kCopy);
  SwitchTo(kOther);
  EXPECT_TRUE(Rows().empty());
  Command(CRingtoneView::kPaste);
  EXPECT_EQ(Rows(), std::vector<WString>{u"one.rt"});
  EXPECT_TRUE(platform::DeviceFileExists(In(kTones, u"one.rt")));

  // Cut here, a refill leaves the cut file out, the paste moves it back
  // over the copy (asked first).
  SelectOnly(0);
  Command(CRingtoneView::kCut);
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(page->m_info.TitleText().empty());
  page->RefreshView();
  EXPECT_TRUE(Rows().empty());
  SwitchTo(kTones);
  driver.Expect(Step::ForMessage(65171).Answer(ui::IDYES));
  Command(CRingtoneView::kPaste);
  EXPECT_FALSE(platform::DeviceFileExists(In(kOther, u"one.rt")));
  EXPECT_EQ(Rows(), (std::vector<WString>{u"one.rt", u"two.rt"}));

  // Rename.
  SelectOnly(1);
  driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).ChooseFile(In(kTones, u"zwei.rt")));
  Command(CRingtoneView::kRename);
  EXPECT_EQ(Rows(), (std::vector<WString>{u"one.rt", u"zwei.rt"}));

  // A delete that meets a file it cannot delete stops there.
  std::filesystem::remove(Host(In(kTones, u"zwei.rt")));
  std::filesystem::create_directory(Host(In(kTones, u"zwei.rt")));
  page->m_fileList.SetItemState(-1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  driver.Expect(Step::ForMessage(kTextDeleteSelected).Answer(ui::IDYES));
  driver.Expect(Step::ForMessage(kTextDeleteFailed).Answer(ui::IDOK));
  Command(CRingtoneView::kDelete);
  EXPECT_FALSE(platform::DeviceFileExists(In(kTones, u"one.rt")));
  EXPECT_EQ(Rows(), std::vector<WString>{u"zwei.rt"});
  EXPECT_EQ(frame->StatusLine().LeftText(), u" 1 Record(s)");
  EXPECT_EQ(driver.PendingSteps(), 0u);
}

// A file name that is not UTF-8 beside the name its bytes would turn into
// with a replacement character: two rows, the first showing its byte
// escaped; each row plays and deletes its own file.
TEST_F(RingtonePage, ANameThatIsNotUtf8IsShownEscapedAndActsOnItsOwnFile) {
  const std::string folder = Host(kTones).string();
  std::filesystem::create_directories(folder);
  const std::string latin1 = folder + "/caf\xE9.rt", replaced = folder + "/caf\xEF\xBF\xBD.rt";
  const std::string one = "One:d=4,o=5,b=125:c", two = "Two:d=4,o=5,b=125:d,e";
  testsupport::WriteFileBytes(latin1, std::vector<uint8_t>(one.begin(), one.end()));
  testsupport::WriteFileBytes(replaced, std::vector<uint8_t>(two.begin(), two.end()));
  OpenFrame();
  driver.TapHeader(page->m_fileList, 0);
  EXPECT_EQ(Rows(), (std::vector<WString>{u"caf\\xE9.rt", u"caf\uFFFD.rt"}));
  SelectOnly(0);
  EXPECT_EQ(page->m_info.TitleText(), u"Title: One");
  SelectOnly(1);
  EXPECT_EQ(page->m_info.TitleText(), u"Title: Two");
  EXPECT_TRUE(uitest::PictureOf(driver, *frame, "ringtone_page_name_not_utf8").Width() > 0);
  SelectOnly(0);
  driver.Expect(Step::ForMessage(kTextDeleteSelected).Answer(ui::IDYES));
  Command(CRingtoneView::kDelete);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  EXPECT_FALSE(std::filesystem::exists(latin1));
  EXPECT_TRUE(std::filesystem::exists(replaced));
  EXPECT_EQ(Rows(), std::vector<WString>{u"caf\uFFFD.rt"});
}

// As for logos: empty slots in each answer form are passed over, a failed
// read ends the list and says so. A tone is named after its slot.
TEST_F(RingtonePage, DownloadsWhatTheSlotsHoldAndStopsAtAFailedRead) {
  OpenFrame();
  ASSERT_TRUE(frame->GetPhoneLink()->HasCapability(10));
  struct Case {
    const char* name;
    std::vector<int> slots;
    const char* empty;
    int failAt;
    size_t rows;
    const char16_t* status;
  } cases[] = {
      {"none", {}, "not_found", -1, 0, u"Ringtones: 0 Record(s)"},
      {"one", {0}, "not_found", -1, 1, u"Ringtones: 1 Record(s)"},
      {"three", {0, 1, 2}, "not_found", -1, 3, u"Ringtones: 3 Record(s)"},
      {"a hole, bare OK", {0, 2}, "ok", -1, 2, u"Ringtones: 2 Record(s)"},
      {"a hole, unknown", {1, 2}, "unknown", -1, 2, u"Ringtones: 2 Record(s)"},
      {"first fails", {0, 1, 2}, "not_found", 0, 0, u"Ringtones:Donwnload Failed"},
      {"second fails", {0, 1, 2}, "not_found", 1, 1, u"Ringtones:Donwnload Failed after 1 Record(s)"},
  };
  const char* tunes[] = {"A:d=4,o=5,b=125:c,d", "B:d=4,o=5,b=125:e,f,g", "C:d=8,o=6,b=200:a"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim->Access([&](phonesim::CommandInterpreter& p) {
      p.State().binaryObjects.ringTones.clear();
      p.State().quirks.sbnrEmpty = c.empty;
    });
    for (int i : c.slots) Put(i, Midi(tunes[i]));
    if (c.failAt >= 0) sim->AddFault({phonesim::FaultKind::Error, "^SBNR", c.failAt, 1});
    driver.Expect(Step::ForDialog(CRingtoneDownloadDlg::kDialogId).Then([&](ui::Dialog& d) {
      auto& dlg = static_cast<CRingtoneDownloadDlg&>(d);
      ASSERT_TRUE(driver.RunUntil([&] { return dlg.m_status.find(u"Record") != WString::npos ||
                                                 dlg.m_status.find(u"Failed") != WString::npos; }, 60000));
      EXPECT_EQ(dlg.m_status, c.status);
      ASSERT_EQ(static_cast<size_t>(dlg.m_list.GetItemCount()), c.rows);
      EXPECT_EQ(d.GetDlgItem(CRingtoneDownloadDlg::kSave)->IsWindowEnabled(), c.rows > 0);
      EXPECT_EQ(d.GetDlgItem(CRingtoneDownloadDlg::kSaveAll)->IsWindowEnabled(), c.rows > 0);
      for (size_t r = 0; r < c.rows; ++r)
        EXPECT_EQ(dlg.m_list.GetItemText(static_cast<int>(r), 0),
                  platform::Utf8ToUtf16("Ringtone " + std::to_string(c.slots[r] + 1)));
      if (c.rows && c.slots[0] == 0) EXPECT_EQ(dlg.m_info.NotesText(), u"Notes: 2");
      if (c.rows == 3) uitest::PictureOf(driver, d, "ringtone_download");
      if (c.failAt == 1) uitest::PicturesWithPanel(driver, d, "ringtone_download_by_taps_failed_after_one");
      d.PressButton(ui::IDCANCEL);
    }));
    shelltest::TapMenuCommand(driver, *frame, CRingtoneView::kDownload);
    EXPECT_EQ(driver.PendingSteps(), 0u);
    sim->ClearFaults();
  }
}

TEST_F(RingtonePage, SaveAllFindsFreeNamesAndSaveReportsAFailedWrite) {
  {
    std::string bytes = Midi("Old:d=4,o=5,b=125:c");
    testsupport::WriteFileBytes(Host(In(kTones, u"Ringtone 1.mid")), std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  std::string old = Bytes(testsupport::ReadFileBytes(Host(In(kTones, u"Ringtone 1.mid"))));
  OpenFrame();
  Put(0, Midi("A:d=4,o=5,b=125:c,d"));
  Put(1, Midi("B:d=4,o=5,b=125:e,f,g"));
  driver.Expect(Step::ForDialog(CRingtoneDownloadDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& dlg = static_cast<CRingtoneDownloadDlg&>(d);
    ASSERT_TRUE(driver.RunUntil([&] { return dlg.m_bDownloaded != 0; }, 60000));
    d.PressButton(CRingtoneDownloadDlg::kSaveAll);
    d.PressButton(CRingtoneDownloadDlg::kSave);
    // Edit from the download list: its melody, no file.
    driver.DoubleTapListItem(dlg.m_list, 1);
    d.PressButton(ui::IDCANCEL);
  }));
  driver.Expect(Step::ForDialog(CFileBrowseDlg::kDialogId).Press(ui::IDOK));
  driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).ChooseFile(u"\\Nowhere\\A.mid"));
  driver.Expect(Step::ForMessage(kTextRingtoneSaveFailed).Answer(ui::IDOK));
  WString edited;
  driver.Expect(Step::ForDialog(CRingtoneEditDlg::kDialogId).Then([&](ui::Dialog& d) {
    edited = d.GetDlgItemText(CRingtoneEditDlg::kNameEdit);
    EXPECT_TRUE(static_cast<CRingtoneEditDlg&>(d).FilePath().empty());
    d.EndDialog(ui::IDCANCEL);
  }));
  Command(CRingtoneView::kDownload);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  EXPECT_EQ(edited, u"Ringtone 2");
  EXPECT_EQ(Bytes(testsupport::ReadFileBytes(Host(In(kTones, u"Ringtone 1.mid")))), old);
  for (const char16_t* f : {u"Ringtone 1(2).mid", u"Ringtone 2.mid"}) {
    SCOPED_TRACE(platform::Utf16ToUtf8(f));
    std::string path = Host(In(kTones, f)).string();
    ASSERT_TRUE(std::filesystem::exists(path));
    std::string out;
    EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 -c \"import mido,sys; f=mido.MidiFile(sys.argv[1]); "
                                      "print(sum(1 for m in f if m.type=='note_on' and m.velocity))\" '" +
                                          path + "' 2>&1",
                                      &out),
              0)
        << out;
    // timidity plays it (with the patches the install brings).
    if (testsupport::HaveProgram("timidity") && std::filesystem::exists("/etc/timidity/freepats.cfg")) {
      std::string played = (testsupport::MakeTempDir("timidity") / "played.wav").string();
      EXPECT_EQ(testsupport::RunCommand("timidity -c /etc/timidity/freepats.cfg -Ow -o '" + played + "' '" + path +
                                        "' >/dev/null 2>&1"),
                0);
      EXPECT_GT(std::filesystem::file_size(played), 44u);
    }
  }
  // The page lists what was saved, and Edit works on its list again.
  std::vector<WString> rows = Rows();
  EXPECT_EQ(rows.size(), 3u);
  SelectOnly(0);
  driver.Expect(Step::ForDialog(CRingtoneEditDlg::kDialogId).Then([&](ui::Dialog& d) {
    EXPECT_FALSE(static_cast<CRingtoneEditDlg&>(d).FilePath().empty());
    d.EndDialog(ui::IDCANCEL);
  }));
  Command(CRingtoneView::kEdit);
  EXPECT_EQ(driver.PendingSteps(), 0u);
}

// The picker of the contacts comes with the phonebook page; a small one
// stands in here.
class ThreeRecipients : public ui::Dialog {
 public:
  static constexpr ui::DialogTemplate kTemplate{.id = 138, .caption = u"Recipients", .cx = 100, .cy = 80, .items = {}};
  explicit ThreeRecipients(CNameNumberArray* list) : ui::Dialog(kTemplate), m_list(list) {}
  bool OnInitDialog() override {
    ui::Dialog::OnInitDialog();
    m_list->RemoveAll();
    m_list->Add({u"Ann", u"+491701110001"});
    m_list->Add({u"Ben", u"+491701110002"});
    m_list->Add({u"", u"+491701110003"});
    return true;
  }
  CNameNumberArray* m_list;
};

TEST_F(RingtonePage, SendsToEveryRecipientAndRetriesOnlyTheOnesNotReached) {
  ASSERT_TRUE(WriteMelodyText(In(kTones, u"tune.rt"), "Tune:d=4,o=5,b=125:c,d,8e,p,g6"));
  CMainFrame::SetRecipientPickerCreator([](CNameNumberArray* list) -> ui::Dialog* { return new ThreeRecipients(list); });
  OpenFrame();
  SelectOnly(0);
  sim->AddFault({phonesim::FaultKind::Error, "+CMGS", 1, 1, 0, "\r\n+CMS ERROR: 500\r\n"});
  size_t before = sim->SentMessages().size();
  int pass = 0;
  auto run = [&](ui::Dialog& d) {
    if (pass++ == 0) {
      d.PressButton(CRingtoneSendDlg::kTo);
      EXPECT_EQ(d.GetDlgItemText(CRingtoneSendDlg::kRecipients), u"Ann(+491701110001),...");
      uitest::PictureOf(driver, d, "ringtone_send");
    }
    d.PressButton(ui::IDOK);
  };
  driver.Expect(Step::ForDialog(CRingtoneSendDlg::kDialogId).Then(run));
  driver.Expect(Step::ForDialog(ThreeRecipients::kTemplate.id).Press(ui::IDOK));
  driver.Expect(Step::ForMessage(kTextSendingFailed).Answer(ui::IDOK));
  driver.Expect(Step::ForDialog(CRingtoneSendDlg::kDialogId).Then(run));
  if (frame->GetPhoneLink()->HasCapability(1)) {
    driver.Expect(Step::ForMessage(kTextPhoneReady).Answer(ui::IDOK));
    driver.Expect(Step::ForMessage(kTextPhoneReady).Answer(ui::IDOK));
  }
  Command(CRingtoneView::kSendTo);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  auto sent = sim->SentMessages();
  ASSERT_EQ(sent.size(), before + 3);
  CLastUsedNumbers lastUsed;
  lastUsed.Load();
  EXPECT_EQ(lastUsed.GetCount(), 3);
  if (!HaveGammu()) return;
  std::vector<std::string> pdus;
  for (size_t i = before; i < sent.size(); ++i) pdus.push_back(sent[i].pdu);
  json got = Peer(pdus);
  ASSERT_EQ(got.size(), 3u) << got.dump();
  std::vector<std::string> numbers;
  for (const auto& g : got) {
    numbers.push_back(g["number"]);
    EXPECT_EQ(g["name"], "Tune");
    EXPECT_EQ(g["notes"], 5);
  }
  // The first and third went first; the retry sent the second alone.
  EXPECT_EQ(numbers, (std::vector<std::string>{"+491701110001", "+491701110003", "+491701110002"}));
}

TEST_F(RingtonePage, ATypedNumberBeatsTheChosenEntryInBothForms) {
  {
    CLastUsedNumbers lastUsed;
    lastUsed.Add(u"Anna", u"+491701110009");
  }
  ASSERT_TRUE(WriteMelodyText(In(kTones, u"tune.rt"), "Tune:d=4,o=5,b=125:c,d,8e,p,g6"));
  OpenFrame();
  SelectOnly(0);
  struct Case {
    bool type;
    int model;
    const char* number;
  } cases[] = {{false, 0, "+491701110009"}, {true, 0, "+491709990009"}, {true, 1, "+491709990009"}};
  for (const auto& c : cases) {
    size_t before = sim->SentMessages().size();
    driver.Expect(Step::ForDialog(CRingtoneSendDlg::kDialogId).Then([&](ui::Dialog& d) {
      auto* combo = d.GetDlgItemAs<ui::ComboBox>(CRingtoneSendDlg::kRecipients);
      driver.SelectComboItem(*combo, 0);
      if (c.type) driver.SetText(*combo, u"+491709990009");
      driver.SelectComboItem(*d.GetDlgItemAs<ui::ComboBox>(CRingtoneSendDlg::kModelList), c.model);
      d.PressButton(ui::IDOK);
    }));
    if (frame->GetPhoneLink()->HasCapability(1)) driver.Expect(Step::ForMessage(kTextPhoneReady).Answer(ui::IDOK));
    Command(CRingtoneView::kSendTo);
    EXPECT_EQ(driver.PendingSteps(), 0u);
    auto sent = sim->SentMessages();
    ASSERT_EQ(sent.size(), before + 1);
    if (!HaveGammu()) continue;
    json got = Peer({sent.back().pdu});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["number"], c.number);
    EXPECT_EQ(got[0]["name"], c.model == 0 ? json("Tune") : json(nullptr));
  }
}

TEST_F(RingtonePage, EditWithoutARowIsNewAndNotWhilePlaying) {
  OpenFrame();
  driver.Expect(Step::ForDialog(CRingtoneEditDlg::kDialogId).Then([&](ui::Dialog& d) {
    EXPECT_EQ(d.GetDlgItemText(CRingtoneEditDlg::kNameEdit), u"New Song");
    d.EndDialog(ui::IDCANCEL);
  }));
  Command(CRingtoneView::kEdit);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  page->m_bPlaying = 1;
  Command(CRingtoneView::kEdit);  // no dialog
  page->m_bPlaying = 0;
}

TEST_F(RingtonePage, SwitchesFoldersInTheTreeAndKeepsLongPathsWhole) {
  // Two long folder names: the whole path is past 260 characters.
  WString deep = WString(kOther) + u"\\" + WString(150, u'd') + u"\\" + WString(150, u'e');
  ASSERT_TRUE(platform::CreateDeviceFolders(deep));
  ASSERT_TRUE(WriteMelodyText(In(kOther, u"other.rt"), "Other:d=4,o=5,b=125:c,d"));
  ASSERT_TRUE(WriteMelodyText(deep + u"\\deep.rt", "Deep:d=4,o=5,b=125:c,d,e,f"));
  OpenFrame();
  EXPECT_TRUE(Rows().empty());
  page->ShowPanes(ui::SW_SHOW);
  ui::TreeItem other = nullptr;
  std::vector<ui::TreeItem> open{page->m_folderTree.GetRootItem()};
  while (!open.empty() && !other) {
    ui::TreeItem item = open.back();
    open.pop_back();
    for (; item; item = page->m_folderTree.GetNextSiblingItem(item)) {
      if (page->m_folderTree.GetItemText(item) == u"Other") other = item;
      if (ui::TreeItem child = page->m_folderTree.GetChildItem(item)) open.push_back(child);
    }
  }
  ASSERT_NE(other, nullptr);
  driver.TapTreeItem(page->m_folderTree, other);
  ASSERT_TRUE(driver.RunUntil([&] { return Rows() == std::vector<WString>{u"other.rt"}; }));
  EXPECT_EQ(page->m_folder, kOther);
  WString title;
  page->GetTitleText(title);
  EXPECT_EQ(title, u"Other");

  SwitchTo(deep.c_str());
  ASSERT_EQ(Rows(), std::vector<WString>{u"deep.rt"});
  EXPECT_EQ(page->m_fileList.PathOfRow(0), deep + u"\\deep.rt");
  EXPECT_EQ(page->m_info.NotesText(), u"Notes: 4");
  // The file clipboard copies it from there whole.
  Command(CRingtoneView::kCopy);
  SwitchTo(kTones);
  Command(CRingtoneView::kPaste);
  EXPECT_EQ(Rows(), std::vector<WString>{u"deep.rt"});
}

}  // namespace
