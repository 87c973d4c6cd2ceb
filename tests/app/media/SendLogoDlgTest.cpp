// The logo editor's phone side end to end: Upload... through the Icon
// Conversion dialog to the simulated Siemens phone, and the Send logo
// dialog through Dorsan02 and the message store to the simulated phone,
// whose sent messages python-gammu reads back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/common/CLastUsedNumbers.h"
#include "app/media/CEditLogoDlg.h"
#include "app/media/CIconConvertDlg.h"
#include "app/common/CLogoPicture.h"
#include "app/media/CSaveFileDlg.h"
#include "app/media/CSendLogoDlg.h"
#include "app/media/LogoDialogStrings.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/PhoneGlobals.h"
#include "app/shell/UiTextHooks.h"
#include "app/sms/CSmsStore.h"
#include "platform/core/Clock.h"
#include "platform/core/DeviceFolder.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Messages.h"
#include "tests/app/media/LogoDialogFixtures.h"
#include "tests/app/media/LogoEditTestUtil.h"
#include "tests/support/SimulatedPhone.h"
#include "tools/phonesim/PhoneSim.h"

using nlohmann::json;
using platform::WString;
using ui::Step;

namespace logotest {
namespace {

constexpr char16_t kBase[] = u"\\My Documents\\Simulated";

// The destination address of an SMS-SUBMIT PDU (service-centre part first).
std::string DestinationOf(const std::string& pdu) {
  auto byte = [&](size_t i) { return std::stoi(pdu.substr(i * 2, 2), nullptr, 16); };
  size_t i = 1 + static_cast<size_t>(byte(0)) + 2;  // service centre, first octet, reference
  const int digits = byte(i), type = byte(i + 1);
  i += 2;
  std::string number = type == 0x91 ? "+" : "";
  for (int k = 0; k < (digits + 1) / 2; ++k) {
    const int b = byte(i + static_cast<size_t>(k));
    number += static_cast<char>('0' + (b & 0xF));
    if ((b >> 4) != 0xF) number += static_cast<char>('0' + (b >> 4));
  }
  return number;
}

class LogoPhone : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    InstallUiTextHooks(theTextStore);
    platform::Clock::SetScale(0.2);
  }
  void TearDown() override {
    if (link_) link_->Disconnect();
    link_.reset();
    if (sim_) sim_->Stop();
    g_pProfile = nullptr;
    uitest::UiTest::TearDown();
  }
  void Start(std::unique_ptr<phonesim::PhoneSim> sim, int model) {
    sim_ = std::move(sim);
    ASSERT_TRUE(sim_);
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim_, kBase, model));
    link_ = std::make_unique<CPhoneLink>();
    ASSERT_TRUE(link_->LoadAccessLibrary());
    link_->AddClient(&store_);
    ASSERT_TRUE(link_->OpenProfile(kBase));
    ASSERT_NE(g_pPhone, nullptr);
    page_.page.m_pPhoneLink = link_.get();
  }
  void StartSiemens() {
    std::string error;
    auto sim = phonesim::PhoneSim::FromFile(
        (testsupport::SourceDir() / "tools/phonesim/examples/siemens-s45.json").string(), &error);
    ASSERT_TRUE(sim) << error;
    sim->Access([](phonesim::CommandInterpreter& p) {
      p.State().identity.manufacturer = "SIEMENS";
      p.State().identity.model = "S45";
    });
    ASSERT_TRUE(sim->Start(&error)) << error;
    Start(std::move(sim), 105);
  }
  size_t Sent() const { return sim_->SentMessages().size(); }
  std::vector<std::string> PdusFrom(size_t from, size_t to) const {
    auto sent = sim_->SentMessages();
    std::vector<std::string> pdus;
    for (size_t i = from; i < to && i < sent.size(); ++i) pdus.push_back(sent[i].pdu);
    return pdus;
  }
  static bool HavePeer() { return testsupport::RunCommand("/usr/bin/python3 -c 'import gammu' 2>/dev/null") == 0; }
  static json Decode(const std::vector<std::string>& pdus) {
    auto path = testsupport::MakeTempDir("logo_sms") / "request.json";
    std::ofstream(path) << json{{"op", "decode"}, {"pdus", pdus}}.dump();
    std::string out;
    const std::string script = (testsupport::SourceDir() / "tests/phone/smart_peer.py").string();
    EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + path.string() + "'", &out), 0) << out;
    return json::parse(out, nullptr, false);
  }
  // Selects the country of code and its network of the whole code, as the
  // user does: the country's drop-down closes, the network is picked.
  void ChooseNetwork(CSendLogoDlg& d, const char* code) {
    auto* countries = d.GetDlgItemAs<ui::ComboBox>(CSendLogoDlg::kCountryList);
    auto* networks = d.GetDlgItemAs<ui::ComboBox>(CSendLogoDlg::kNetworkList);
    const std::string country(code, 3);
    const auto& table = link_->GetNetworkTable();
    countries->ShowDropDown(true);
    for (int i = 0; i < countries->GetCount(); ++i)
      if (platform::Utf16ToUtf8(table.Countries()[countries->GetItemData(i)].code) == country) {
        driver.SelectComboItem(*countries, i);
        break;
      }
    countries->ShowDropDown(false);
    for (int i = 0; i < networks->GetCount(); ++i) {
      char found[CPhoneLink::kNetworkCodeBytes] = {};
      if (link_->GetNetworkCode(static_cast<int>(networks->GetItemData(i)), found) && std::string(found) == code)
        return driver.SelectComboItem(*networks, i);
    }
    ADD_FAILURE() << "no network " << code;
  }
  // "To..." picks two recipients, the first named.
  void PickTwo(const char16_t* firstName) {
    page_.services.picker = [name = WString(firstName)](CNameNumberArray* list) {
      list->RemoveAll();
      list->Add({name, u"+491701112223"});
      list->Add({u"", u"+491709998887"});
    };
  }
  ui::ComboBox& Recipients(ui::Dialog& d) { return *d.GetDlgItemAs<ui::ComboBox>(CSendLogoDlg::kRecipients); }
  // Runs the send dialog on picture; act runs in it and a dialog left open
  // ends -1.
  intptr_t RunSend(CLogoPicture& picture, const std::function<void(CSendLogoDlg&)>& act) {
    driver.Expect(Step::ForDialog(CSendLogoDlg::kDialogId).Then([&](ui::Dialog& d) {
      act(static_cast<CSendLogoDlg&>(d));
      if (!d.IsEnded()) d.EndDialog(-1);
    }));
    CSendLogoDlg send(&page_.page, &picture);
    return send.DoModal();
  }

  CSmsStore store_;
  FakePage page_;
  std::unique_ptr<phonesim::PhoneSim> sim_;
  std::unique_ptr<CPhoneLink> link_;
};

// Upload... converts a copy to the phone's kind: the phone gets 101 x 46,
// the drawing stays 72 x 14 and is saved so.
TEST_F(LogoPhone, UploadConvertsACopyAndTheEditedPictureKeepsItsKind) {
  StartSiemens();
  const WString folder = u"\\My Documents\\Logos\\";
  ASSERT_TRUE(platform::CreateDeviceFolders(folder));
  CLogoPicture picture;
  ASSERT_TRUE(picture.NewBlank(0));
  driver.Expect(Step::ForDialog(CEditLogoDlg::kDialogId).Then([&](ui::Dialog& dialog) {
    auto& d = static_cast<CEditLogoDlg&>(dialog);
    ASSERT_TRUE(d.GetDlgItem(CEditLogoDlg::kUploadButton)->IsWindowEnabled());
    driver.Drag(d.DrawWnd(), {4, 4}, {31, 4});
    driver.Click(*d.GetDlgItem(CEditLogoDlg::kUploadButton));
    auto state = sim_->State();
    const auto* pictures = state.binaryObjects.Store("bmp");
    ASSERT_TRUE(pictures && pictures->count(0));
    const std::string bmp = pictures->at(0);
    ASSERT_GT(bmp.size(), 26u);
    auto le16 = [&](size_t at) {
      return static_cast<int>(static_cast<uint8_t>(bmp[at]) | static_cast<uint8_t>(bmp[at + 1]) << 8);
    };
    EXPECT_EQ(le16(18), 101);
    EXPECT_EQ(le16(22), 46);
    int w = 0, h = 0;
    picture.GetLogoSize(&w, &h);
    EXPECT_EQ(picture.GetKind(), 0);
    EXPECT_EQ(w, 72);
    EXPECT_EQ(h, 14);
    EXPECT_EQ(d.GetDlgItemAs<ui::ComboBox>(CEditLogoDlg::kTypeList)->GetCurSel(), 0);
    // A phone that no longer answers: the user is told, the editor stays.
    sim_->Stop();
    driver.Click(*d.GetDlgItem(CEditLogoDlg::kUploadButton));
    EXPECT_FALSE(d.IsEnded());
    d.PressButton(ui::IDOK);
  }));
  driver.Expect(Step::ForDialog(CIconConvertDlg::kDialogId).Snapshot("edit_logo_upload_convert").Press(ui::IDOK));
  driver.Expect(Step::ForDialog(CIconConvertDlg::kDialogId).Press(ui::IDOK));
  driver.Expect(Step::ForMessage(kTextLogoUploadFailed).Answer(ui::IDOK));
  driver.Expect(Step::ForDialog(CSaveFileDlg::kDialogId).Press(CSaveFileDlg::kSave));
  driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).ChooseFile(folder + u"up.bmp"));
  CEditLogoDlg editor(&picture, &page_.page, true);
  EXPECT_EQ(editor.DoModal(), 1);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  json read = PillowRead(folder + u"up.bmp");
  ASSERT_TRUE(read.is_object());
  EXPECT_EQ(read["width"], 72);
  EXPECT_EQ(read["height"], 14);
  EXPECT_EQ(std::string(read["rows"][1]).substr(0, 12), ".##########.");
}

// A picture of kind with a pattern a transfer must keep: black where
// (x / 3 + y) is odd; and the rows python-gammu should read back.
void Pattern(CLogoPicture& p, int kind) {
  ASSERT_TRUE(p.NewBlank(kind));
  int w = 0, h = 0;
  p.GetLogoSize(&w, &h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x / 3 + y) % 2) p.GetBitmap()->SetPixel(x, y, kBlack);
}
std::string PatternRow(int y, int w) {
  std::string row;
  for (int x = 0; x < w; ++x) row += (x / 3 + y) % 2 ? '#' : '.';
  return row;
}

TEST_F(LogoPhone, OperatorLogosCarryTheChosenNetworksCode) {
  Start(testsupport::StartExamplePhone(), 201);
  // The operator logo's network field holds two network digits, as gammu's
  // own encoder writes it: a three-digit code arrives cut to two.
  struct Case {
    const char* code;
    const char* received;
  } cases[] = {{"262 01", "262 01"}, {"310 260", "310 26"}};
  for (const auto& c : cases) {
    // Plain names: clang 14 lambdas cannot capture structured bindings.
    const char* code = c.code;
    const char* received = c.received;
    SCOPED_TRACE(code);
    CLogoPicture picture;
    Pattern(picture, 0);
    const size_t before = Sent();
    intptr_t result = RunSend(picture, [&](CSendLogoDlg& d) {
      EXPECT_TRUE(d.GetDlgItem(CSendLogoDlg::kCountryList)->IsWindowEnabled());
      EXPECT_FALSE(d.GetDlgItem(CSendLogoDlg::kGroupList)->IsWindowEnabled());
      driver.SetText(Recipients(d), u"+491701112223");
      ChooseNetwork(d, code);
      if (std::string(code) == "262 01") uitest::PictureOf(driver, d, "send_logo_operator");
      d.PressButton(ui::IDOK);
    });
    EXPECT_EQ(result, ui::IDOK);
    auto pdus = PdusFrom(before, Sent());
    ASSERT_EQ(pdus.size(), 1u);
    EXPECT_EQ(DestinationOf(pdus[0]), "+491701112223");
    EXPECT_STREQ(picture.GetNetworkCode(), code);
    if (!HavePeer()) continue;
    json decoded = Decode(pdus);
    ASSERT_TRUE(decoded.contains("bitmap")) << decoded.dump();
    EXPECT_EQ(decoded["bitmap"]["type"], "OperatorLogo");
    EXPECT_EQ(decoded["bitmap"]["network"], received);
    ASSERT_EQ(decoded["bitmap"]["rows"].size(), 14u);
    for (int y = 0; y < 14; ++y) EXPECT_EQ(decoded["bitmap"]["rows"][y], PatternRow(y, 72)) << y;
  }
}

TEST_F(LogoPhone, CallerGroupLogoTravelsWithoutNetworkAndGroup) {
  Start(testsupport::StartExamplePhone(), 201);
  CLogoPicture picture;
  Pattern(picture, 0);
  const size_t before = Sent();
  intptr_t result = RunSend(picture, [&](CSendLogoDlg& d) {
    driver.Click(*d.GetDlgItem(CSendLogoDlg::kCallerGroup));
    EXPECT_FALSE(d.GetDlgItem(CSendLogoDlg::kCountryList)->IsWindowEnabled());
    EXPECT_FALSE(d.GetDlgItem(CSendLogoDlg::kNetworkList)->IsWindowEnabled());
    EXPECT_TRUE(d.GetDlgItem(CSendLogoDlg::kGroupList)->IsWindowEnabled());
    auto* groups = d.GetDlgItemAs<ui::ComboBox>(CSendLogoDlg::kGroupList);
    ASSERT_EQ(groups->GetCount(), 5);
    EXPECT_EQ(groups->GetLBText(groups->GetCurSel()), u"Family");
    driver.SelectComboItem(*groups, 2);
    driver.SetText(Recipients(d), u"+491701112223");
    uitest::PictureOf(driver, d, "send_logo_caller_group");
    d.PressButton(ui::IDOK);
  });
  EXPECT_EQ(result, ui::IDOK);
  auto pdus = PdusFrom(before, Sent());
  ASSERT_EQ(pdus.size(), 1u);
  EXPECT_FALSE(picture.IsOperatorLogo());
  if (!HavePeer()) return;
  json decoded = Decode(pdus);
  ASSERT_TRUE(decoded.contains("bitmap")) << decoded.dump();
  EXPECT_EQ(decoded["bitmap"]["type"], "CallerGroupLogo");
  EXPECT_EQ(decoded["bitmap"]["network"], "");
  for (int y = 0; y < 14; ++y) EXPECT_EQ(decoded["bitmap"]["rows"][y], PatternRow(y, 72)) << y;
}

TEST_F(LogoPhone, PictureMessageGoesToEachRecipientInAllItsParts) {
  Start(testsupport::StartExamplePhone(), 201);
  PickTwo(u"Anna");
  CLogoPicture picture;
  Pattern(picture, 1);
  const size_t before = Sent();
  intptr_t result = RunSend(picture, [&](CSendLogoDlg& d) {
    driver.Click(*d.GetDlgItem(CSendLogoDlg::kTo));
    EXPECT_EQ(Recipients(d).GetWindowText(), u"Anna(+491701112223),...");
    d.PressButton(ui::IDOK);
  });
  EXPECT_EQ(result, ui::IDOK);
  auto pdus = PdusFrom(before, Sent());
  ASSERT_EQ(pdus.size() % 2, 0u);
  const size_t parts = pdus.size() / 2;
  ASSERT_GE(parts, 1u);
  for (size_t r = 0; r < 2; ++r) {
    SCOPED_TRACE(r);
    std::vector<std::string> one(pdus.begin() + static_cast<long>(r * parts),
                                 pdus.begin() + static_cast<long>((r + 1) * parts));
    for (const auto& pdu : one) EXPECT_EQ(DestinationOf(pdu), r == 0 ? "+491701112223" : "+491709998887");
    if (!HavePeer()) continue;
    json decoded = Decode(one);
    ASSERT_TRUE(decoded.contains("bitmap")) << decoded.dump();
    EXPECT_EQ(decoded["bitmap"]["type"], "PictureImage");
    ASSERT_EQ(decoded["bitmap"]["rows"].size(), 28u);
    for (int y = 0; y < 28; ++y) EXPECT_EQ(decoded["bitmap"]["rows"][y], PatternRow(y, 72)) << y;
  }
  // Both are remembered, most recent first.
  CLastUsedNumbers lastUsed;
  lastUsed.Load();
  ASSERT_GE(lastUsed.GetCount(), 2);
  EXPECT_EQ(lastUsed.GetNumber(0), u"+491709998887");
  EXPECT_EQ(lastUsed.GetNumber(1), u"+491701112223");
  EXPECT_EQ(lastUsed.GetName(1), u"Anna");
}

// A chosen last-used entry sends with its name; once the text is edited the
// combo has no selection and the typed number goes without one.
TEST_F(LogoPhone, TypedNumberVersusChosenLastUsedEntry) {
  Start(testsupport::StartExamplePhone(), 201);
  {
    CLastUsedNumbers seed;
    seed.Load();
    seed.Add(u"Anna", u"+491701112223");
  }
  struct Case {
    const char* name;
    bool edit;
    const char16_t* recipientName;
  } cases[] = {{"chosen", false, u"Anna"}, {"typed over the choice", true, u""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CLogoPicture picture;
    Pattern(picture, 0);
    WString sentName = u"?";
    const size_t before = Sent();
    intptr_t result = RunSend(picture, [&](CSendLogoDlg& d) {
      ui::ComboBox& combo = Recipients(d);
      ASSERT_GE(combo.GetCount(), 1);
      driver.SelectComboItem(combo, 0);
      EXPECT_EQ(combo.GetCurSel(), 0);
      if (c.edit) {
        driver.SetText(combo, u"+49170111222");
        driver.SetText(combo, u"+491701112223");
        EXPECT_EQ(combo.GetCurSel(), -1);
      }
      d.PressButton(ui::IDOK);
      ASSERT_EQ(d.m_recipients.GetSize(), 1);
      sentName = d.m_recipients[0].name;
      EXPECT_EQ(d.m_recipients[0].number, u"+491701112223");
    });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(sentName, c.recipientName);
    auto pdus = PdusFrom(before, Sent());
    ASSERT_EQ(pdus.size(), 1u);
    EXPECT_EQ(DestinationOf(pdus[0]), "+491701112223");
  }
}

// The phone refuses the second recipient: "Sending failed!", the dialog
// stays, and OK then sends only to the one not reached.
TEST_F(LogoPhone, OneRecipientRefusedIsRetriedAlone) {
  Start(testsupport::StartExamplePhone(), 201);
  PickTwo(u"");
  CLogoPicture picture;
  Pattern(picture, 0);
  const size_t before = Sent();
  driver.Expect(Step::ForMessage(kTextLogoSendingFailed).Answer(ui::IDOK));
  intptr_t result = RunSend(picture, [&](CSendLogoDlg& d) {
    driver.Click(*d.GetDlgItem(CSendLogoDlg::kTo));
    sim_->AddFault({phonesim::FaultKind::Error, "+CMGS", 1, 1});
    d.PressButton(ui::IDOK);
    EXPECT_FALSE(d.IsEnded());
    d.PressButton(ui::IDOK);
    EXPECT_TRUE(d.IsEnded());
  });
  EXPECT_EQ(result, ui::IDOK);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  std::vector<std::string> to;
  for (const auto& pdu : PdusFrom(before, Sent())) to.push_back(DestinationOf(pdu));
  EXPECT_EQ(to, (std::vector<std::string>{"+491701112223", "+491709998887"}));
}

// Without the phone's operator and with a locale that names no country, the
// country box still names the country whose networks are offered.
TEST_F(LogoPhone, TheCountryBoxNamesTheCountryOfTheOfferedNetworks) {
  Start(testsupport::StartExamplePhone(), 201);
  ASSERT_NE(g_pProfile, nullptr);
  g_pProfile->OperatorCode[0] = 0;
  CLogoPicture picture;
  Pattern(picture, 0);
  RunSend(picture, [&](CSendLogoDlg& d) {
    auto* countries = d.GetDlgItemAs<ui::ComboBox>(CSendLogoDlg::kCountryList);
    auto* networks = d.GetDlgItemAs<ui::ComboBox>(CSendLogoDlg::kNetworkList);
    ASSERT_GE(networks->GetCurSel(), 0);
    ASSERT_GE(countries->GetCurSel(), 0);
    const auto& table = link_->GetNetworkTable();
    const WString& country = table.Countries()[countries->GetItemData(countries->GetCurSel())].code;
    const WString& network = table.Networks()[networks->GetItemData(networks->GetCurSel())].code;
    EXPECT_EQ(network.substr(0, country.size() + 1), country + u" ");
    uitest::PictureOf(driver, d, "send_logo_without_operator");
  });
}

TEST_F(LogoPhone, NoRecipientKeepsTheDialogOpen) {
  Start(testsupport::StartExamplePhone(), 201);
  CLogoPicture picture;
  Pattern(picture, 0);
  driver.Expect(Step::ForMessage(kTextLogoNoRecipients).Answer(ui::IDOK));
  intptr_t result = RunSend(picture, [&](CSendLogoDlg& d) {
    d.PressButton(ui::IDOK);
    EXPECT_FALSE(d.IsEnded());
  });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(driver.PendingSteps(), 0u);
}

}  // namespace
}  // namespace logotest
