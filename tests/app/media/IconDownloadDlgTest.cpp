// The Icon Download dialog against a phone that claims far more logos than
// any phone holds: the count is not believed past the dialog's bound, and
// the phone's session ends with the dialog's last read. A read that fails
// half-way is told with what was read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/media/CIconDownloadDlg.h"
#include "app/common/CLogoPicture.h"
#include "tests/app/media/BoastingPhoneDownload.h"
#include "tests/app/shell/FakePhone.h"

namespace {

class BoastingPhone : public RecordingPhone {
 public:
  int reads = 0;
  int ReadLogo(PhoneRequest* r) override {
    ++reads;
    LogoRecord& logo = *r->logo;
    logo.width = 8;
    logo.height = 1;
    logo.data = static_cast<uint8_t*>(std::calloc(4, 1));
    logo.dataLength = 4;
    r->index = 1 << 30;
    return 1;
  }
};

// Five logos, of which the third cannot be read.
class FailingPhone : public BoastingPhone {
 public:
  int ReadLogo(PhoneRequest* r) override {
    if (reads == 2) return 0;
    BoastingPhone::ReadLogo(r);
    r->index = 5;
    return 1;
  }
};

class DownloadBound : public uitest::UiTest {};

TEST_F(DownloadBound, AnUnbelievableCountIsCutAndTheSessionEnds) {
  mediatest::DownloadFromBoastingPhone<CIconDownloadDlg, BoastingPhone>(driver, [](BoastingPhone& phone, int rows, const platform::WString& status) {
    EXPECT_EQ(rows, CIconDownloadDlg::kMaxLogos);
    EXPECT_EQ(platform::Utf16ToUtf8(status), "Pictures: " + std::to_string(rows) + " Record(s)");
    EXPECT_EQ(phone.reads, CIconDownloadDlg::kMaxLogos);
    ASSERT_FALSE(phone.calls.empty());
    EXPECT_EQ(phone.calls.back(), "End");
  });
}

TEST_F(DownloadBound, AReadThatFailsHalfWayIsToldWithWhatWasRead) {
  mediatest::FailHalfWay<CIconDownloadDlg, FailingPhone>(driver, "Pictures:Donwnload Failed after 2 Record(s)", "icon_download_failed_half_way");
}

TEST_F(DownloadBound, ClosedBeforeThePhoneIsAskedGoesAtOnce) {
  mediatest::CloseBeforeTheDownload<CIconDownloadDlg, BoastingPhone>(driver);
}

}  // namespace
