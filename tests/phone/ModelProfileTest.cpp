// The model-profile file: line parsing, the process-wide list, the model
// block, and the file that ships with the program.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "driverapi/PhoneProfile.h"
#include "driverapi/dPhone.h"
#include "phone/DorsanTexts.h"
#include "phone/ModelProfile.h"
#include "platform/core/DevicePath.h"
#include "platform/core/DynamicLibrary.h"
#include "tests/platform/text/TextFileFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

using platform::WString;

PhoneProfile BlockOf(const ModelProfile& m) {
  PhoneProfile p{};
  ModelBlockFromBytes(m.modelBlock, p);
  return p;
}

ModelLine Parse(const WString& line, ModelProfile& m) { return ParseModelLine(line, m); }

void WriteModelFile(const WString& text) {
  EXPECT_TRUE(platform::CreateDeviceFolders(u"\\Windows"));
  testsupport::WriteFileBytes(textfixtures::HostPath(kModelFilePath), textfixtures::Utf16Bytes(text));
}

struct Box {
  WString text, caption;
  unsigned type;
};

class ModelFile : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeModelList();
    SetDorsanMessageBoxHook([this](platform::WStringView text, platform::WStringView caption, unsigned type) {
      boxes.push_back({WString(text), WString(caption), type});
      return CTextStore::kIdOk;
    });
  }
  void TearDown() override {
    SetDorsanMessageBoxHook(nullptr);
    FreeModelList();
  }
  std::vector<Box> boxes;
};

TEST(ModelLineTest, EveryFieldLandsInTheModelBlock) {
  ModelProfile m;
  ASSERT_EQ(Parse(u"201 , AT ,=\"UCS2\",t,f,t,30008,3,F,5,Generic phone,Any AT phone\\, really", m).kind,
            ModelLine::Model);
  PhoneProfile expected{};
  expected.ProfileID = 201;
  expected.Protocol = PROTOCOL_AT;
  std::strcpy(expected.PhonebookCharSet, "=\"UCS2\"");
  expected.PhonebookBinary = 1;
  expected.SetPDUMode = 1;
  expected.IrmcCapable = 1;   // d0 = 3: phone memory offered, IrMC capable
  expected.LogoDownload = 1;  // d4 = 8
  expected.SmsIncludeSmsc = 1;
  expected.SmsTextMode = 1;
  expected.FirstCpbsDelay = 15;
  expected.Availability[0] = expected.Availability[2] = 1;
  uint8_t golden[kModelBlockSize];
  ModelBlockToBytes(expected, golden);
  EXPECT_EQ(std::vector<uint8_t>(m.modelBlock, m.modelBlock + kModelBlockSize),
            std::vector<uint8_t>(golden, golden + kModelBlockSize));
  EXPECT_EQ(WString(m.ProfileName), u"Generic phone");
  EXPECT_EQ(WString(m.ProfileDescription), u"Any AT phone, really");
}

TEST(ModelLineTest, ProtocolIsComparedExactly) {
  const struct {
    const char16_t* text;
    int32_t protocol;
    uint8_t phonet1;
  } cases[] = {{u"FBUS", 0, 0}, {u"PHONET", 1, 0}, {u"PHONET1", 1, 1}, {u"phonet", 2, 0}, {u"fbus", 2, 0},
               {u"AT", 2, 0},   {u"", 2, 0}};
  for (const auto& c : cases) {
    ModelProfile m;
    ASSERT_EQ(Parse(u"7," + WString(c.text) + u",x,t,t,t,0,0,0,0,n,d", m).kind, ModelLine::Model);
    PhoneProfile p = BlockOf(m);
    EXPECT_EQ(p.Protocol, c.protocol) << platform::Utf16ToUtf8(c.text);
    EXPECT_EQ(p.Phonet1, c.phonet1) << platform::Utf16ToUtf8(c.text);
  }
}

TEST(ModelLineTest, IrmcPropertyDigits) {
  const struct {
    const char16_t* field;
    uint8_t noPhoneMemory, capable, option2, vcardCharset, option, multi, viaDriver, ringUp, logoUp, ringDown, logoDown;
  } cases[] = {
      {u"30008", 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1},
      {u"FFFFF", 0, 1, 1, 7, 1, 1, 1, 1, 1, 1, 1},
      {u"0A880", 1, 0, 0, 2, 1, 1, 1, 0, 0, 0, 0},
      {u"a0000", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // small letters are no digits
      {u"1", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},      // missing digits count as 0
      {u"0000F", 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1},
      {u"71000", 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.field));
    ModelProfile m;
    ASSERT_EQ(Parse(u"7,AT,x,f,f,f," + WString(c.field) + u",0,0,0,n,d", m).kind, ModelLine::Model);
    PhoneProfile p = BlockOf(m);
    EXPECT_EQ(p.NoPhoneMemory, c.noPhoneMemory);
    EXPECT_EQ(p.IrmcCapable, c.capable);
    EXPECT_EQ(p.IrmcOption2, c.option2);
    EXPECT_EQ(p.VCardCharset, c.vcardCharset);
    EXPECT_EQ(p.IrmcOption, c.option);
    EXPECT_EQ(p.MultiFieldEntries, c.multi);
    EXPECT_EQ(p.IrmcViaDriver, c.viaDriver);
    EXPECT_EQ(p.RingtoneUpload, c.ringUp);
    EXPECT_EQ(p.LogoUpload, c.logoUp);
    EXPECT_EQ(p.RingtoneDownload, c.ringDown);
    EXPECT_EQ(p.LogoDownload, c.logoDown);
  }
}

TEST(ModelLineTest, TextsAreBoundedToTheirFields) {
  ModelProfile m;
  WString name(50, u'N'), description(254, u'D');
  ASSERT_EQ(Parse(u"7,AT,=\"ABCDEFGHIJKLMNOPQRS\",f,f,f,0,0,0,0," + name + u"," + description, m).kind,
            ModelLine::Model);
  EXPECT_EQ(WString(m.ProfileName), WString(39, u'N'));
  EXPECT_EQ(WString(m.ProfileDescription), description);
  EXPECT_STREQ(BlockOf(m).PhonebookCharSet, "=\"ABCDEFGHIJKLM");  // 15 characters
  ASSERT_EQ(Parse(u"7,AT,\u0141\u4e3d,f,f,f,0,0,0,0,n,d", m).kind, ModelLine::Model);
  EXPECT_STREQ(BlockOf(m).PhonebookCharSet, "A=");  // the low byte of each character
}

TEST(ModelLineTest, ShortAndSkippedLines) {
  const struct {
    WString line;
    ModelLine::Kind kind;
    int missing;
    int32_t id;
  } cases[] = {
      {u"", ModelLine::End, 0, 0},
      {u";201,AT,x,f,f,f,0,0,0,0,n,d", ModelLine::Skip, 0, 0},
      {u" ,AT,x,f,f,f,0,0,0,0,n,d", ModelLine::Skip, 0, 0},
      {u"201", ModelLine::Missing, 2, 0},
      {u"201,AT,x,f,f,f,0,0,0,0,name", ModelLine::Missing, 12, 0},
      {u"201,AT,x,f,f,f,0,0", ModelLine::Missing, 9, 0},
      {u"201,AT,x,f,f,f,0,0,0,0,n," + WString(255, u'D'), ModelLine::Missing, 12, 0},  // longer than a field
      {u"abc,AT,x,f,f,f,0,0,0,0,n,d", ModelLine::Model, 0, 0},
      {u"42x,AT,x,f,f,f,0,0,0,0,n,d", ModelLine::Model, 0, 42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.line));
    ModelProfile m;
    ModelLine r = Parse(c.line, m);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.missingField, c.missing);
    if (r.kind == ModelLine::Model) {
      EXPECT_EQ(BlockOf(m).ProfileID, c.id);
    }
  }
  EXPECT_STREQ(MissingFieldMessage(12), "(PhoneProfile_Initialize)Fail to get ProfileDescription!\n");
  EXPECT_STREQ(MissingFieldMessage(9), "(PhoneProfile_Initialize)Fail to get SMS settings property!\n");
  EXPECT_STREQ(MissingFieldMessage(2), "(PhoneProfile_Initialize)Fail to get Protocol!\n");
}

TEST_F(ModelFile, VersionTag) {
  // A file without any section line is no list of another version but a
  // damaged one: it shows no box, its caller names the file.
  const struct {
    const char16_t* section;
    bool accepted;
    bool box;
  } cases[] = {
      {u"[kalumo_klp_v260]", true, false},
      {u"[kalumo_klp_v260", true, false},
      {u"[kalumo_klp_v260 extra]", true, false},
      {u"[kalumo_klp_v250]", false, true},
      {u"[Kalumo_klp_v260]", false, true},
      {u" [kalumo_klp_v260]", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.section));
    FreeModelList();
    boxes.clear();
    WriteModelFile(u"; models\r\n" + WString(c.section) + u"\r\n201,AT,x,f,f,t,1,0,0,F,Generic,d\r\n");
    const ModelList* list = GetModelList();
    EXPECT_EQ(list != nullptr, c.accepted);
    if (c.accepted) {
      ASSERT_EQ(list->models.size(), 1u);
      EXPECT_TRUE(boxes.empty());
    } else if (!c.box) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, u"Profile version incorrect!");
      EXPECT_EQ(boxes[0].caption, u"Critical Error");
      EXPECT_EQ(boxes[0].type, CTextStore::kMbOk);
    }
  }
}

TEST_F(ModelFile, AMissingFileFailsEveryTimeButShowsItsBoxOnce) {
  std::filesystem::remove(textfixtures::HostPath(kModelFilePath));
  EXPECT_EQ(GetModelList(), nullptr);
  EXPECT_EQ(GetModelList(), nullptr);
  EXPECT_EQ(FindModelBlock(201), nullptr);
  EXPECT_EQ(boxes.size(), 1u);
  WriteModelFile(u"[kalumo_klp_v260]\r\n201,AT,x,f,f,t,1,0,0,F,Generic,d\r\n");
  EXPECT_EQ(GetModelList(), nullptr);  // read once per process ...
  FreeModelList();
  EXPECT_NE(GetModelList(), nullptr);  // ... until the list is freed
}

TEST_F(ModelFile, TheSectionEndsTheListAndDuplicatesLoseToTheFirst) {
  WriteModelFile(
      u"[Other]\r\n"
      u"1,AT,x,f,f,f,0,0,0,0,Not a model,d\r\n"
      u"[kalumo_klp_v260]\r\n"
      u"; comment\r\n"
      u"201,AT,x,f,f,t,1,0,0,F,First,One\r\n"
      u",skipped\r\n"
      u"201,FBUS,y,f,f,f,0,0,0,0,Second,Two\r\n"
      u"600,AT,z,f,f,t,1,0,2,F,Third,Three\r\n"
      u"[Next]\r\n"
      u"700,AT,z,f,f,t,1,0,2,F,After,the section\r\n");
  const ModelList* list = GetModelList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->models.size(), 3u);
  char16_t name[kModelNameUnits], description[kModelDescriptionUnits];
  ASSERT_EQ(GetModelName(201, name), 1);
  EXPECT_EQ(WString(name), u"First");
  ASSERT_EQ(GetModelDescription(201, description), 1);
  EXPECT_EQ(WString(description), u"One");
  ASSERT_NE(FindModelBlock(201), nullptr);
  EXPECT_EQ(FindModelBlock(201)[8], 'x');
  EXPECT_EQ(GetModelName(1, name), 0);
  EXPECT_EQ(GetModelName(700, name), 0);
  EXPECT_EQ(GetModelDescription(700, description), 0);

  struct Combo : IModelCombo {
    int AddString(platform::WStringView text) override {
      items.emplace_back(text, 0);
      return static_cast<int>(items.size()) - 1;
    }
    void SetItemData(int index, intptr_t data) override { items[index].second = data; }
    std::vector<std::pair<WString, intptr_t>> items;
  } combo;
  FillModelCombo(combo);
  EXPECT_EQ(combo.items, (std::vector<std::pair<WString, intptr_t>>{{u"First", 201}, {u"Second", 201}, {u"Third", 600}}));
}

TEST_F(ModelFile, ADamagedLineEndsTheListWithTheModelsBeforeIt) {
  const struct {
    const char16_t* line;
    size_t models;
    bool damaged;
  } cases[] = {
      {u"300,AT,x,f,f,t,1,0,0,F,Eleven fields\r\n", 1, true},
      {u"\r\n", 1, false},
      {u"300,AT,x,f,f,t,1,0,0,F,Complete,line\r\n", 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.line));
    FreeModelList();
    WriteModelFile(u"[kalumo_klp_v260]\r\n201,AT,x,f,f,t,1,0,0,F,First,d\r\n" + WString(c.line) +
                   u"202,AT,x,f,f,t,1,0,0,F,Last,d\r\n");
    ASSERT_NE(GetModelList(), nullptr);
    EXPECT_EQ(GetModelList()->models.size(), c.models);
    EXPECT_EQ(GetModelList()->damaged, c.damaged);
  }
}

// A file cut short is damaged wherever the cut falls: inside a field, after
// the last field of a line, or in the middle of a character.
TEST_F(ModelFile, AFileCutShortIsDamagedAndKeepsTheModelsBeforeTheCut) {
  const WString text = u"[kalumo_klp_v260]\r\n201,AT,x,f,f,t,1,0,0,F,First,d\r\n202,AT,x,f,f,t,1,0,0,F,Last,desc\r\n";
  const auto bytes = textfixtures::Utf16Bytes(text);
  const size_t secondLine = bytes.size() - 2 * std::u16string_view(u"202,AT,x,f,f,t,1,0,0,F,Last,desc\r\n").size();
  const struct {
    size_t keep;
    size_t models;
    bool damaged;
  } cases[] = {
      {bytes.size(), 2, false},
      {bytes.size() - 4, 2, true},   // the last CR LF gone: every field is there
      {bytes.size() - 5, 2, true},   // half a character
      {secondLine + 20, 1, true},    // inside the fields
      {secondLine, 1, false},        // at a line's end: a shorter list
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keep);
    FreeModelList();
    boxes.clear();
    EXPECT_TRUE(platform::CreateDeviceFolders(u"\\Windows"));
    testsupport::WriteFileBytes(textfixtures::HostPath(kModelFilePath), {bytes.begin(), bytes.begin() + c.keep});
    ASSERT_NE(GetModelList(), nullptr);
    EXPECT_EQ(GetModelList()->models.size(), c.models);
    EXPECT_EQ(GetModelList()->damaged, c.damaged);
    EXPECT_TRUE(boxes.empty());
  }
}

TEST_F(ModelFile, AtMost256Models) {
  WString text = u"[kalumo_klp_v260]\r\n";
  for (int i = 1; i <= 300; ++i) text += platform::FormatText(u"%d,AT,x,f,f,t,1,0,0,F,Model %d,d\r\n", i, i);
  WriteModelFile(text);
  ASSERT_NE(GetModelList(), nullptr);
  EXPECT_EQ(GetModelList()->models.size(), 256u);
  EXPECT_NE(FindModelBlock(256), nullptr);
  EXPECT_EQ(FindModelBlock(257), nullptr);
}

TEST(ModelBlockTest, ApplyingABlockKeepsTheUsersLinkSettings) {
  PhoneProfile model{};
  model.ProfileID = 500;
  model.Protocol = PROTOCOL_AT;
  model.IrmcCapable = 1;
  uint8_t block[kModelBlockSize];
  ModelBlockToBytes(model, block);

  PhoneProfile p = DefaultPhoneProfile();
  p.ProfileID = 201;
  p.SetPDUMode = 1;
  p.StopAtFirstEmpty = 1;
  SetProfilePort(p, u"/dev/serial/by-id/usb-Kalumo_Phone_0123456789-if00");
  p.BaudIndex = 6;
  p.DataBitsIndex = 3;
  p.ParityIndex = 1;
  p.StopBitsIndex = 2;
  p.FlowControlIndex = 1;
  p.Ucs2Active = 1;
  p.PreferCnmi31 = 1;
  p.OperatorCode[0] = '2';
  ApplyModelBlock(block, p);
  EXPECT_EQ(p.ProfileID, 500);
  EXPECT_EQ(p.IrmcCapable, 1);
  EXPECT_EQ(p.SetPDUMode, 0);
  EXPECT_EQ(p.StopAtFirstEmpty, 0);
  EXPECT_EQ(p.PreferCnmi31, 0);
  EXPECT_EQ(WString(p.PortName), u"/dev/serial/by-id/usb-Kalumo_Phone_0123456789-if00");  // whole, beyond the short field
  EXPECT_EQ(p.BaudIndex, 6);
  EXPECT_EQ(p.DataBitsIndex, 3);
  EXPECT_EQ(p.ParityIndex, 1);
  EXPECT_EQ(p.StopBitsIndex, 2);
  EXPECT_EQ(p.FlowControlIndex, 1);
  EXPECT_EQ(p.Ucs2Active, 1);
  EXPECT_EQ(p.OperatorCode[0], '2');  // beyond the block
  EXPECT_EQ(p.ConnectionType, CONNECTION_CABLE);
}

// The driver libraries and the models they accept.
int ExpectedLibrary(const PhoneProfile& p) {
  if (p.Protocol != PROTOCOL_AT) return 0;
  int n = p.ProfileID;
  if (n == 101 || n == 105) return 5;
  if (n == 140 || n == 141 || (n >= 500 && n <= 599)) return 3;
  if (n < 500) return 2;
  if (n >= 600 && n <= 699) return 7;
  return 0;
}

TEST_F(ModelFile, ShippedModelsEachHaveTheirDriver) {
  auto shipped = testsupport::SourceDir() / "resources/shipped/kalumo.klp";
  std::vector<uint8_t> bytes = testsupport::ReadFileBytes(shipped);
  EXPECT_TRUE(platform::CreateDeviceFolders(u"\\Windows"));
  testsupport::WriteFileBytes(textfixtures::HostPath(kModelFilePath), bytes);
  const ModelList* list = GetModelList();
  ASSERT_NE(list, nullptr);

  // Every model line of the section is read: nothing ends the list early.
  ASSERT_GE(bytes.size(), 2u);
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) text.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
  size_t section = text.find(u"\r\n[kalumo_klp_v260]\r\n");
  ASSERT_NE(section, std::u16string::npos);
  size_t lines = 0;
  for (size_t at = text.find(u"\r\n", section + 2); at + 2 < text.size(); at = text.find(u"\r\n", at + 2))
    if (text[at + 2] != u';') ++lines;
  EXPECT_EQ(list->models.size(), lines);

  std::set<int32_t> numbers;
  std::set<int> families;
  for (const auto& m : list->models) {
    PhoneProfile p = BlockOf(*m);
    EXPECT_TRUE(numbers.insert(p.ProfileID).second) << "duplicate " << p.ProfileID;
    int library = ExpectedLibrary(p);
    EXPECT_NE(library, 0) << "no driver for " << p.ProfileID;
    families.insert(library);
    EXPECT_NE(m->ProfileName[0], 0);
    EXPECT_NE(m->ProfileDescription[0], 0);
  }
  EXPECT_EQ(families, (std::set<int>{2, 3, 5, 7}));
  // The model numbers the program has rules for.
  for (int n : {100, 101, 105, 110, 140, 201, 500, 501}) EXPECT_TRUE(numbers.count(n)) << n;

  // The driver libraries built so far agree: the first that accepts is the
  // family's.
  std::string moduleDir = (testsupport::BinaryDir() / "modules").string();
  for (const auto& m : list->models) {
    PhoneProfile p = BlockOf(*m);
    int expected = ExpectedLibrary(p);
    for (int n : {2, 3, 5, 7}) {
      platform::DynamicLibrary library;
      if (!library.Open(moduleDir + "/Dorsan0" + std::to_string(n) + ".so")) continue;
      auto factory = reinterpret_cast<DriverFactory>(library.Symbol(kDriverFactoryName));
      ASSERT_NE(factory, nullptr);
      dPhone* driver = factory(&p);
      bool accepts = driver->acceptProfile() != 0;
      delete driver;
      if (accepts) {
        EXPECT_EQ(n, expected) << p.ProfileID;
        break;
      }
      EXPECT_NE(n, expected) << p.ProfileID << " refused by its driver";
    }
  }
}

}  // namespace
