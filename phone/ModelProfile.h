#pragma once
// The phone models the system knows, from the model-profile file
// "\Windows\kalumo.klp": one line a model, whose fields become the model
// block (PhoneProfile offsets 0..255) that heads every settings record.
#include <cstdint>
#include <memory>
#include <vector>

#include "driverapi/PhoneProfile.h"
#include "platform/core/Text.h"

constexpr int kModelNameUnits = 40;          // 39 characters and the terminator
constexpr int kModelDescriptionUnits = 256;  // a field holds at most 254
constexpr int kMaxModels = 256;
inline constexpr char16_t kModelFilePath[] = u"\\Windows\\kalumo.klp";
inline constexpr char16_t kModelFileTag[] = u"kalumo_klp_v260";

struct ModelProfile {
  char16_t ProfileName[kModelNameUnits];
  char16_t ProfileDescription[kModelDescriptionUnits];
  uint8_t modelBlock[kModelBlockSize];
};

// One line of the model section, parsed.
struct ModelLine {
  enum Kind {
    Model,    // every field read: the model is complete
    Skip,     // empty first field or a comment
    End,      // no field at all: the list ends here
    Missing,  // missingField (2..12) is not there: the list ends here
  };
  Kind kind = End;
  int missingField = 0;
};

// Parses one model line into model (zeroed first). Pure: no file, no list.
ModelLine ParseModelLine(platform::WStringView line, ModelProfile& model);
// The debug line written for a missing field (2..12).
const char* MissingFieldMessage(int field);

struct ModelList {
  std::vector<std::unique_ptr<ModelProfile>> models;  // file order, at most kMaxModels
  bool loaded = false;
  bool failed = false;  // the file could not be read when it was loaded
  bool damaged = false;  // a line was cut or short: the models before it are listed
};

// The process-wide list: read from the file on the first call. Null when
// the file is missing or carries another version tag, then and on every
// later call until FreeModelList.
const ModelList* GetModelList();
// Fills the list from the file; 0 when the file is missing or its section
// line is not there. The "Profile version incorrect!" message box is shown
// for a missing file and for one of sections without this version's; a file
// with no section at all (empty, random bytes) is damaged, which the caller
// tells. A damaged line ends the list but does not fail it.
int PhoneProfile_Initialize();
// Forgets the list, so that the next GetModelList reads the file again.
void FreeModelList();

// The first model with that number (duplicates: the first in the file wins).
const uint8_t* FindModelBlock(int32_t modelNumber);
int GetModelName(int32_t modelNumber, char16_t* buffer /* kModelNameUnits */);
int GetModelDescription(int32_t modelNumber, char16_t* buffer /* kModelDescriptionUnits */);

// Copies a model block over offsets 0..255 of a profile, keeping the user's
// port name (28..59) and the five line-setting indexes and
// PhoneProfile.Ucs2Active (60..65): the model decides the capabilities, the
// user's link settings survive.
void ApplyModelBlock(const uint8_t* block, PhoneProfile& profile);

// What FillModelCombo needs of a combo box.
class IModelCombo {
 public:
  virtual int AddString(platform::WStringView text) = 0;  // index of the new item, < 0 on failure
  virtual void SetItemData(int index, intptr_t data) = 0;

 protected:
  ~IModelCombo() = default;
};

// Adds every model's name in list order, each item's data its model number.
void FillModelCombo(IModelCombo& combo);
