// The download dialog against a phone that claims far more ring tones than
// any phone holds: the count is not believed past the dialog's bound, and
// the phone's session ends with the dialog's last read. A read that fails
// half-way is told with what was read.
#include <gtest/gtest.h>

#include "app/media/CRingtoneDownloadDlg.h"
#include "tests/app/media/BoastingPhoneDownload.h"
#include "tests/app/shell/FakePhone.h"

namespace {

class BoastingPhone : public RecordingPhone {
 public:
  int reads = 0;
  int ReadRingtone(PhoneRequest* r) override {
    ++reads;
    MelodyNote n;
    n.Set(1, 5, 16, 0);
    r->noteList->AddNote(n);
    r->index = 1 << 30;
    return 1;
  }
};

// Five ring tones, of which the third cannot be read.
class FailingPhone : public BoastingPhone {
 public:
  int ReadRingtone(PhoneRequest* r) override {
    if (reads == 2) return 0;
    BoastingPhone::ReadRingtone(r);
    r->index = 5;
    return 1;
  }
};

class DownloadBound : public uitest::UiTest {};

TEST_F(DownloadBound, AnUnbelievableCountIsCutAndTheSessionEnds) {
  mediatest::DownloadFromBoastingPhone<CRingtoneDownloadDlg, BoastingPhone>(driver, [](BoastingPhone& phone, int rows, const platform::WString& status) {
    EXPECT_EQ(rows, CRingtoneDownloadDlg::kMaxRingtones);
    EXPECT_EQ(platform::Utf16ToUtf8(status), "Ringtones: " + std::to_string(rows) + " Record(s)");
    EXPECT_EQ(phone.reads, CRingtoneDownloadDlg::kMaxRingtones);
    ASSERT_FALSE(phone.calls.empty());
    EXPECT_EQ(phone.calls.front(), "Begin 5 0");
    EXPECT_EQ(phone.calls.back(), "End");
  });
}

TEST_F(DownloadBound, AReadThatFailsHalfWayIsToldWithWhatWasRead) {
  mediatest::FailHalfWay<CRingtoneDownloadDlg, FailingPhone>(driver, "Ringtones:Donwnload Failed after 2 Record(s)", "ringtone_download_failed_half_way");
}

TEST_F(DownloadBound, ClosedBeforeThePhoneIsAskedGoesAtOnce) {
  mediatest::CloseBeforeTheDownload<CRingtoneDownloadDlg, BoastingPhone>(driver);
}

}  // namespace
