// The phone link's picture and ring-tone transfers end to end: Dorsan's
// driver search picks the model driver for the settings' model, which
// talks to the simulated phone of that family.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/common/CLogoPicture.h"
#include "app/common/CMelody.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/PhoneGlobals.h"
#include "platform/core/Clock.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "platform/ui/Application.h"
#include "tests/app/shell/LogoFixtures.h"
#include "tests/support/SimulatedPhone.h"
#include "tests/support/TestSupport.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

// The settings are written and the profile opened under this one base path, so the link finds what
// the test wrote.
constexpr char16_t kBase[] = u"\\My Documents\\Simulated";

class ModelTransfers : public ::testing::Test {
 protected:
  // The link is closed while the simulated phone still runs, and the clock's scale, which is
  // shared by the whole process, goes back to normal for later tests. The pointers are checked
  // because Start can stop halfway.
  void TearDown() override {
    if (link_) link_->Disconnect();
    link_.reset();
    if (sim_) sim_->Stop();
    platform::Clock::SetScale(1);
  }
  // Loads a phone from its state file, gives it the wanted maker and model, and opens a link with
  // settings for modelNumber, the number by which the model driver is picked.
  void Start(const char* stateFile, const char* manufacturer, const char* model, int modelNumber) {
    platform::Clock::SetScale(0.05);
    std::string error;
    sim_ = phonesim::PhoneSim::FromFile((testsupport::SourceDir() / "tools/phonesim/examples" / stateFile).string(),
                                        &error);
    ASSERT_TRUE(sim_) << error;
    // The identity is changed before the phone starts, so the link never sees the one from the
    // state file.
    sim_->Access([&](phonesim::CommandInterpreter& p) {
      p.State().identity.manufacturer = manufacturer;
      p.State().identity.model = model;
    });
    ASSERT_TRUE(sim_->Start(&error)) << error;
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim_, kBase, modelNumber));
    link_ = std::make_unique<CPhoneLink>();
    ASSERT_TRUE(link_->LoadAccessLibrary());
    ASSERT_TRUE(link_->OpenProfile(kBase));
    ASSERT_NE(g_pPhone, nullptr);
  }

  ui::Application app_;
  std::unique_ptr<phonesim::PhoneSim> sim_;
  std::unique_ptr<CPhoneLink> link_;
};

TEST_F(ModelTransfers, ObexDriverPutsPicturesAndRingTones) {
  Start("phone.json", "SONY ERICSSON", "T68i", 500);
  CLogoPicture picture;
  Checkered(picture, 8);
  ASSERT_TRUE(link_->UploadLogo(&picture));
  // The phone holds the GIF file the picture was saved as for the upload.
  auto gif = platform::ResolveDevicePath(u"\\_upload.gif");
  ASSERT_TRUE(gif);
  std::vector<uint8_t> saved;
  ASSERT_TRUE(platform::ReadWholeFile(*gif, saved, 1 << 20));
  auto files = sim_->State().obexFiles;
  ASSERT_EQ(files.count("Picture.gif"), 1u);
  // Compared byte for byte, so the transfer may neither lose nor change anything, whatever the
  // picture looks like.
  EXPECT_EQ(files.at("Picture.gif"), std::string(saved.begin(), saved.end()));

  CMelody tune;
  ASSERT_TRUE(tune.ParseRtttl("Tune:d=4,o=5,b=125:c,d,8e,p,g6"));
  ASSERT_TRUE(link_->UploadRingtone(&tune));
  // files is a copy from before this upload, so it has to be fetched again to show the tune.
  files = sim_->State().obexFiles;
  ASSERT_EQ(files.count("Tune.emy"), 1u);
  // The tune begins with the notes c and d, hence "CD" at the start of the melody line.
  EXPECT_NE(files.at("Tune.emy").find("\r\nMELODY:CD"), std::string::npos) << files.at("Tune.emy");

  // The phone refuses: the upload says so.
  sim_->AddFault({phonesim::FaultKind::Error, "OBEX:PUT", 0, 1, 0, "\xC3"});
  // The same picture went through above, so only the fault can make this upload fail.
  EXPECT_FALSE(link_->UploadLogo(&picture));
  // This driver downloads neither.
  int total = -1;
  CLogoPicture down;
  EXPECT_FALSE(link_->ReadNextLogo(&down, &total));
  CMelody melody;
  EXPECT_FALSE(link_->ReadNextRingtone(&melody, &total));
}

TEST_F(ModelTransfers, BinaryObjectDriverUploadsAndReadsBack) {
  Start("siemens-s45.json", "SIEMENS", "S45", 105);
  CLogoPicture picture;
  Checkered(picture, 6);
  ASSERT_TRUE(link_->UploadLogo(&picture));
  auto state = sim_->State();
  const auto* pictures = state.binaryObjects.Store("bmp");
  ASSERT_TRUE(pictures && pictures->count(0));
  // "BM" are the first two bytes of a BMP file.
  EXPECT_EQ(pictures->at(0).substr(0, 2), "BM");

  int total = -1;
  CLogoPicture back;
  // Reads the first object, which is the one just uploaded into place 0, so the picture can be
  // compared with the original.
  ASSERT_TRUE(link_->ReadNextLogo(&back, &total));
  EXPECT_EQ(total, 4);
  int w = 0, h = 0;
  back.GetLogoSize(&w, &h);
  EXPECT_EQ(w, 101);
  EXPECT_EQ(h, 46);
  // Samples every fifth row and seventh column. At x = 14, y = 5 the sum is 14 / 3 + 5 = 9, odd
  // and so black; at x = 7, y = 0 it is 2, even and so not black.
  for (int y = 0; y < h; y += 5)
    for (int x = 0; x < w; x += 7)
      EXPECT_EQ(back.GetBitmap()->GetPixel(x, y) == 0, (x / 3 + y) % 2 != 0) << x << "," << y;
  // Only one of the four pictures was read, so the download is still open and has to be ended
  // before the tune is uploaded.
  link_->EndDownloads();

  CMelody tune;
  ASSERT_TRUE(tune.ParseRtttl("Tune:d=4,o=5,b=125:c,d,8e,p,g6"));
  ASSERT_TRUE(link_->UploadRingtone(&tune));
  state = sim_->State();
  const auto* tones = state.binaryObjects.Store("mid");
  ASSERT_TRUE(tones && tones->count(0));
  // "MThd" opens the header of a standard MIDI file, the form in which the tune was stored.
  EXPECT_EQ(tones->at(0).substr(0, 4), "MThd");
  CMelody melody;
  ASSERT_TRUE(link_->ReadNextRingtone(&melody, &total));
  EXPECT_EQ(total, 4);
  // Only the number of notes is compared, the pause in the tune included.
  EXPECT_EQ(melody.GetNoteCount(), tune.GetNoteCount());
  link_->EndDownloads();
}

}  // namespace
