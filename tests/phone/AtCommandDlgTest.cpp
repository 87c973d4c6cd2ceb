// The Send AT Command dialog on the simulated phone through the connection
// manager's phone interface: answers in the log box, errors, silence,
// refused commands and long answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phone/CAtCommandDlg.h"
#include "phone/CPhoneInterfaceImpl.h"
#include "platform/ui/Edit.h"
#include "platform/ui/MessageBox.h"
#include "tests/phone/DorsanDialogFixture.h"
#include "tests/support/SimulatedPhone.h"
#include "tests/support/ScaledTimeouts.h"

namespace {

using platform::WString;
using phonesim::Direction;
using phonesim::Fault;
using phonesim::FaultKind;
using ui::Step;

constexpr uint32_t kDlg = CAtCommandDlg::kDialogId;
constexpr char16_t kBase[] = u"\\My Documents\\Terminal";

std::vector<WString> Lines(const WString& text) {
  std::vector<WString> out;
  size_t start = 0;
  for (size_t end; (end = text.find(u"\r\n", start)) != WString::npos; start = end + 2)
    out.push_back(text.substr(start, end - start));
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

class AtCommand : public DorsanDialogFixture {
 protected:
  void SetUp() override {
    DorsanDialogFixture::SetUp();
    // The driver tests a link with a short wait: room for a loaded machine.
    platform::Clock::SetScale(0.1);
    sim = testsupport::StartExamplePhone();
    ASSERT_TRUE(sim);
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, kBase));
    ASSERT_EQ(manager.Load(kBase), 1);
  }

  // Brings the link up, so that the dialog's session only tests it with one
  // "AT" before the dialog's own.
  void Connect() {
    CPhoneInterface* phone = manager.GetPhoneInterface();
    ASSERT_TRUE(phone && phone->BeginSession(0, 0));
    phone->EndSession();
  }

  static WString Log(ui::Dialog& d) { return d.GetDlgItemText(CAtCommandDlg::kAnswersId); }
  bool WaitForLog(ui::Dialog& d, const WString& part) {
    return driver.RunUntil([&] { return Log(d).find(part) != WString::npos; }, 20000);
  }
  void Send(ui::Dialog& d, platform::WStringView command) {
    auto* combo = d.GetDlgItemAs<ui::ComboBox>(CAtCommandDlg::kCommandId);
    ASSERT_NE(combo, nullptr);
    driver.SetText(*combo, command);
    d.PressButton(CAtCommandDlg::kSendId);
  }
  // Runs the dialog through the manager with one step.
  void Show(const std::function<void(ui::Dialog&)>& act) {
    driver.Expect(Step::ForDialog(kDlg).Then([&](ui::Dialog& d) {
      act(d);
      d.PressButton(ui::IDCANCEL);
    }));
    EXPECT_EQ(manager.ShowAtCommandDialog(), 1);
    EXPECT_EQ(driver.PendingSteps(), 0u);
  }

  CConnectionManagerImpl manager;
  std::unique_ptr<phonesim::PhoneSim> sim;
};

TEST_F(AtCommand, EveryAnswerLineGoesToTheLog) {
  Show([&](ui::Dialog& d) {
    ASSERT_TRUE(WaitForLog(d, u"OK\r\n"));  // the opening "AT"
    Send(d, u"AT+CPBS=\"SM\"");
    ASSERT_TRUE(driver.RunUntil([&] { return Lines(Log(d)).size() >= 2; }));
    size_t before = Lines(Log(d)).size();
    Send(d, u"AT+CPBR=1,3");
    ASSERT_TRUE(driver.RunUntil([&] { return Lines(Log(d)).size() >= before + 4; }));
    std::vector<WString> lines = Lines(Log(d));
    ASSERT_EQ(lines.size(), before + 4) << platform::Utf16ToUtf8(Log(d));
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(lines[before + i].substr(0, 9), platform::FormatText(u"+CPBR: %d,", i + 1));
    EXPECT_EQ(lines.back(), u"OK");
    auto* combo = d.GetDlgItemAs<ui::ComboBox>(CAtCommandDlg::kCommandId);
    ui::Window* focus = ui::Window::GetFocus();
    EXPECT_TRUE(focus == combo || focus == combo->GetEditControl());
    EXPECT_TRUE(driver.SavePng(d, ui::TestDriver::ArtifactPath("at_command_log")));
  });
  EXPECT_TRUE(sim->GetTranscript().Bytes(Direction::ToPhone).find("AT+CPBR=1,3\r") != std::string::npos);
}

TEST_F(AtCommand, ErrorsAndASilentPhone) {
  testsupport::ScaledTimeouts scaled;
  Connect();
  sim->AddFault({FaultKind::Error, "+CGMI", 0, 1});
  sim->AddFault({FaultKind::Silence, "AT", 1, 1});
  Show([&](ui::Dialog& d) {
    // The opening "AT" got no answer; the dialog still takes commands.
    EXPECT_EQ(Log(d), u"") << sim->GetTranscript().Text();
    Send(d, u"AT+CGMI");
    ASSERT_TRUE(WaitForLog(d, u"ERROR\r\n"));
    Send(d, u"AT+CGMI");
    // The whole answer, final OK included: on a busy machine it can be
    // logged a moment after the text.
    ASSERT_TRUE(driver.RunUntil([&] {
      std::vector<WString> l = Lines(Log(d));
      return l.size() >= 2 && l[l.size() - 2] == u"Kalumo" && l.back() == u"OK";
    }, 20000)) << platform::Utf16ToUtf8(Log(d));
    // Before them the driver may show the answer of the probe it sends
    // after a time-out.
    std::vector<WString> lines = Lines(Log(d));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<WString>(lines.end() - 3, lines.end()), (std::vector<WString>{u"ERROR", u"Kalumo", u"OK"}));
  });
}

TEST_F(AtCommand, CommandsThatWouldEndTheLineAreRefused) {
  const WString refused[] = {u"AT\rATD110;", u"AT\nATH", WString(u"AT+CMGS=1") + u'\x1A', WString(u"AT") + u'\x1B'};
  Show([&](ui::Dialog& d) {
    ASSERT_TRUE(WaitForLog(d, u"OK\r\n"));
    for (const WString& command : refused) {
      driver.ClearLog();
      Send(d, command);
      auto beeps = driver.LogOf(ui::TestDriver::Event::Kind::Beep);
      ASSERT_EQ(beeps.size(), 1u) << platform::Utf16ToUtf8(command);
      EXPECT_EQ(beeps[0].id, ui::MB_ICONEXCLAMATION);
    }
    // A character the line has no byte for is refused with a message, also
    // when another byte would slip through in its place (U+010D and CR).
    for (const WString& command : {WString(u"AT\u010DATD110;"), WString(u"AT+CPBF=\"\u0141\u00F3d\u017A\"")}) {
      driver.ClearLog();
      driver.Expect(Step::ForMessage(0).Answer(ui::IDOK));
      Send(d, command);
      auto boxes = driver.LogOf(ui::TestDriver::Event::Kind::Message);
      ASSERT_EQ(boxes.size(), 1u) << platform::Utf16ToUtf8(command);
      EXPECT_EQ(boxes[0].text, CAtCommandDlg::kNotCarriedText);
    }
    Send(d, u"");  // nothing to send
    Send(d, u"AT+CPBF=\"J\u00F6rg\"");  // one byte each
    Send(d, u"AT+CGMI");
    ASSERT_TRUE(WaitForLog(d, u"Kalumo\r\n"));
  });
  std::string sent = sim->GetTranscript().Bytes(Direction::ToPhone);
  for (const char* part : {"ATD110", "ATH", "CMGS", "\x1B", "CPBF=\"\x41", "d\x7A"})
    EXPECT_EQ(sent.find(part), std::string::npos) << part;
  EXPECT_NE(sent.find("AT+CPBF=\"J\xF6rg\"\r"), std::string::npos);
}

TEST_F(AtCommand, LongAnswersAreShownCut) {
  // The opening "AT" waits for its answer in the dialog's reply buffer.
  sim->AddFault({FaultKind::Garbage, "AT", 0, -1, 0, "\r\n" + std::string(3000, 'x') + "\r\n"});
  sim->RegisterCommand("+KLONG", [&](phonesim::CommandContext& c) {
    c.Line(std::string(5000, 'y'));
    return phonesim::Result::Ok();
  });
  const WString shownX(CAtCommandDlg::kMaxShownLineUnits, u'x'), shownY(CAtCommandDlg::kMaxShownLineUnits, u'y');
  Show([&](ui::Dialog& d) {
    ASSERT_TRUE(WaitForLog(d, shownX + u"\r\n"));
    Send(d, u"AT+KLONG");
    ASSERT_TRUE(WaitForLog(d, shownY + u"\r\nOK\r\n"));
    for (const WString& line : Lines(Log(d))) {
      EXPECT_LE(line.size(), static_cast<size_t>(CAtCommandDlg::kMaxShownLineUnits));
      EXPECT_TRUE(line == shownX || line == shownY || line == u"OK") << platform::Utf16ToUtf8(line.substr(0, 20));
    }
  });
}

TEST_F(AtCommand, WithoutASessionTheDialogSaysSoAndCloses) {
  PhoneProfile profile = DefaultPhoneProfile();
  CPhoneInterfaceImpl unopened(&profile);
  const struct {
    CPhoneInterface* phone;
    const char16_t* why;
  } cases[] = {{nullptr, u"No phone driver is loaded."}, {&unopened, u"The phone did not begin a session."}};
  for (const auto& c : cases) {
    driver.ClearLog();
    driver.Expect(Step::ForMessage(0).Answer(ui::IDOK));
    CAtCommandDlg::Run(c.phone);
    auto boxes = driver.LogOf(ui::TestDriver::Event::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, WString(u"Init error! Please try again!\n\n") + c.why);
    EXPECT_EQ(boxes[0].caption, u"Send AT");
    EXPECT_EQ(driver.LogOf(ui::TestDriver::Event::Kind::Dialog).size(), 0u);
  }
}

}  // namespace
