#include "phone/ModelProfile.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "drivers/core/dTrace.h"
#include "phone/DorsanTexts.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/FileIO.h"
#include "platform/text/CUnicodeTextFile.h"

namespace {

constexpr int kFieldUnits = 256;  // a field of at most 254 characters

// Capital hexadecimal digits only; anything else, and a digit missing at the
// end of a short field, counts as 0.
int HexDigit(platform::WStringView field, size_t i) {
  if (i >= field.size()) return 0;
  char16_t c = field[i];
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return 0;
}

uint8_t Bit(int digit, int bit) { return (digit >> bit) & 1 ? 1 : 0; }

void StoreProtocol(platform::WStringView text, PhoneProfile& p) {
  if (text == u"FBUS") {
    p.Protocol = PROTOCOL_FBUS;
  } else if (text == u"PHONET") {
    p.Protocol = PROTOCOL_PHONET;
  } else if (text == u"PHONET1") {
    p.Protocol = PROTOCOL_PHONET;
    p.Phonet1 = 1;
  } else {
    p.Protocol = PROTOCOL_AT;
  }
}

void StoreIrmcProperty(platform::WStringView field, PhoneProfile& p) {
  int d0 = HexDigit(field, 0), d1 = HexDigit(field, 1), d2 = HexDigit(field, 2);
  int d3 = HexDigit(field, 3), d4 = HexDigit(field, 4);
  p.NoPhoneMemory = Bit(d0, 0) ? 0 : 1;
  p.IrmcCapable = Bit(d0, 1);
  p.IrmcOption2 = Bit(d0, 2);
  p.VCardCharset = static_cast<uint8_t>(d1 & 7);
  p.IrmcOption = Bit(d1, 3);
  p.MultiFieldEntries = Bit(d2, 3);
  p.IrmcViaDriver = Bit(d3, 3);
  p.RingtoneUpload = Bit(d4, 0);
  p.LogoUpload = Bit(d4, 1);
  p.RingtoneDownload = Bit(d4, 2);
  p.LogoDownload = Bit(d4, 3);
}

ModelList& TheList() {
  static ModelList list;
  return list;
}

const ModelProfile* FindModel(int32_t modelNumber) {
  const ModelList* list = GetModelList();
  if (!list) return nullptr;
  for (const auto& m : list->models)
    if (static_cast<int32_t>(platform::GetLE32(m->modelBlock)) == modelNumber) return m.get();
  return nullptr;
}

}  // namespace

const char* MissingFieldMessage(int field) {
  switch (field) {
    case 2: return "(PhoneProfile_Initialize)Fail to get Protocol!\n";
    case 3: return "(PhoneProfile_Initialize)Fail to get PhonebookCharSet!\n";
    case 4: return "(PhoneProfile_Initialize)Fail to get PhonebookBinary!\n";
    case 5: return "(PhoneProfile_Initialize)Fail to get CombinedSMSStorage!\n";
    case 6: return "(PhoneProfile_Initialize)Fail to get SetPDUMode!\n";
    case 7: return "(PhoneProfile_Initialize)Fail to get IrMC property!\n";
    case 8:
    case 9: return "(PhoneProfile_Initialize)Fail to get SMS settings property!\n";
    case 10: return "(PhoneProfile_Initialize)Fail to get availability!\n";
    case 11: return "(PhoneProfile_Initialize)Fail to get ProfileName!\n";
    case 12: return "(PhoneProfile_Initialize)Fail to get ProfileDescription!\n";
    default: return "";
  }
}

ModelLine ParseModelLine(platform::WStringView line, ModelProfile& model) {
  std::memset(&model, 0, sizeof model);
  char16_t field[kFieldUnits];
  size_t position = 0;
  if (!CUnicodeTextFile::ParseField(line, position, field, kFieldUnits, false)) return {ModelLine::End, 0};
  if (field[0] == 0 || field[0] == u';') return {ModelLine::Skip, 0};

  PhoneProfile block{};
  block.ProfileID = static_cast<int32_t>(platform::ParseInt(field));
  for (int n = 2; n <= 12; ++n) {
    if (!CUnicodeTextFile::ParseField(line, position, field, kFieldUnits, false)) return {ModelLine::Missing, n};
    platform::WStringView text(field, platform::TextLength(field, kFieldUnits));
    switch (n) {
      case 2: StoreProtocol(text, block); break;
      case 3:
        for (size_t i = 0; i < text.size() && i < sizeof block.PhonebookCharSet - 1; ++i)
          block.PhonebookCharSet[i] = static_cast<char>(text[i] & 0xFF);
        break;
      case 4: block.PhonebookBinary = text == u"t"; break;
      case 5: block.CombinedSMSStorage = text == u"t"; break;
      case 6: block.SetPDUMode = text == u"t"; break;
      case 7: StoreIrmcProperty(text, block); break;
      case 8:
        block.SmsIncludeSmsc = Bit(HexDigit(text, 0), 0);
        block.SmsTextMode = Bit(HexDigit(text, 0), 1);
        break;
      case 9: block.FirstCpbsDelay = static_cast<uint8_t>(HexDigit(text, 0)); break;
      case 10:
        for (int b = 0; b < 4; ++b) block.Availability[b] = Bit(HexDigit(text, 0), b);
        break;
      case 11: platform::CopyText(model.ProfileName, kModelNameUnits, text); break;
      case 12: platform::CopyText(model.ProfileDescription, kModelDescriptionUnits, text); break;
    }
  }
  ModelBlockToBytes(block, model.modelBlock);
  return {ModelLine::Model, 0};
}

int PhoneProfile_Initialize() {
  ModelList& list = TheList();
  list.models.clear();
  list.damaged = false;
  CUnicodeTextFile file;
  const bool opened = file.Open(kModelFilePath, TextFileAccess::Read, TextFileCreation::OpenExisting);
  const int64_t start = file.Tell();
  if (!opened || !file.FindSection(kModelFileTag)) {
    // A readable list of another version has sections; one without any is
    // not a list at all.
    bool sections = false;
    if (opened && file.Seek(start) >= 0)
      while (!sections && file.ReadRawLine() == CUnicodeTextFile::RawLine::Line)
        sections = !file.CurrentLine().empty() && file.CurrentLine()[0] == u'[';
    const std::string why = opened ? std::string() : platform::ReadOpenFailure();
    if (!why.empty() && why != std::strerror(ENOENT))
      // There, but not a list of another version: say which file and why.
      DorsanMessageBox(platform::WString(u"The phone model list ") + kModelFilePath + u" could not be opened: " +
                           platform::Utf8ToUtf16(why) + u".",
                       u"Critical Error", CTextStore::kMbOk);
    else if (!opened || sections)
      DorsanMessageBox(u"Profile version incorrect!", u"Critical Error", CTextStore::kMbOk);
    else list.damaged = true;
    file.Close();
    return 0;
  }
  while (list.models.size() < static_cast<size_t>(kMaxModels) && file.ReadLine()) {
    std::unique_ptr<ModelProfile> model(new (std::nothrow) ModelProfile);
    if (!model) break;
    ModelLine parsed = ParseModelLine(file.CurrentLine(), *model);
    // The line a cut file ends in may still hold every field.
    if (!file.LineEnded()) list.damaged = true;
    if (parsed.kind == ModelLine::Skip) continue;
    if (parsed.kind == ModelLine::Missing) {
      dTrace(1, platform::Utf8ToUtf16(MissingFieldMessage(parsed.missingField)).c_str());
      list.damaged = true;
    }
    if (parsed.kind != ModelLine::Model) break;
    list.models.push_back(std::move(model));
  }
  file.Close();
  return 1;
}

const ModelList* GetModelList() {
  ModelList& list = TheList();
  if (!list.loaded) {
    // Marked first, so that a missing file shows its message box once.
    list.loaded = true;
    list.failed = !PhoneProfile_Initialize();
  }
  return list.failed ? nullptr : &list;
}

void FreeModelList() {
  ModelList& list = TheList();
  list.models.clear();
  list.loaded = false;
  list.failed = false;
}

const uint8_t* FindModelBlock(int32_t modelNumber) {
  const ModelProfile* m = FindModel(modelNumber);
  return m ? m->modelBlock : nullptr;
}

int GetModelName(int32_t modelNumber, char16_t* buffer) {
  const ModelProfile* m = FindModel(modelNumber);
  if (!m || !buffer) return 0;
  std::memcpy(buffer, m->ProfileName, sizeof m->ProfileName);
  return 1;
}

int GetModelDescription(int32_t modelNumber, char16_t* buffer) {
  const ModelProfile* m = FindModel(modelNumber);
  if (!m || !buffer) return 0;
  std::memcpy(buffer, m->ProfileDescription, sizeof m->ProfileDescription);
  return 1;
}

void ApplyModelBlock(const uint8_t* block, PhoneProfile& profile) {
  platform::WString port(ProfilePort(profile));
  const uint8_t line[6] = {profile.BaudIndex,     profile.DataBitsIndex,    profile.ParityIndex,
                           profile.StopBitsIndex, profile.FlowControlIndex, profile.Ucs2Active};
  ModelBlockFromBytes(block, profile);
  SetProfilePort(profile, port);
  profile.BaudIndex = line[0];
  profile.DataBitsIndex = line[1];
  profile.ParityIndex = line[2];
  profile.StopBitsIndex = line[3];
  profile.FlowControlIndex = line[4];
  profile.Ucs2Active = line[5];
}

void FillModelCombo(IModelCombo& combo) {
  const ModelList* list = GetModelList();
  if (!list) return;
  for (const auto& m : list->models) {
    int index = combo.AddString(platform::WStringView(m->ProfileName, platform::TextLength(m->ProfileName, kModelNameUnits)));
    if (index >= 0) combo.SetItemData(index, static_cast<int32_t>(platform::GetLE32(m->modelBlock)));
  }
}
