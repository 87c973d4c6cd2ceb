#include "app/sms/TransferStrings.h"

#include <mutex>

#include "app/sms/SmsStrings.h"
#include "platform/text/BuiltinStrings.h"

namespace {

const BuiltinString kTransferStrings[] = {
    {kTextOperationFailed, u"Operation failed!"},
    {kTextCsvFilter, u"csv File (*.csv)|*.csv||"},
    {kTextImportingSms, u"Importing SMS..."},
    {kTextImportTitle, u"Importing Messages"},
    {kTextImportKeptInFolder, u"Import stopped. %d messages were kept in the folder \"%s\"."},
    {kTextImportKeptOneInFolder, u"Import stopped. 1 message was kept in the folder \"%s\"."},
    {kTextImportKeptByFile, u"Import stopped. %d messages were kept in the folders the file names."},
    {kTextImportKeptOneByFile, u"Import stopped. 1 message was kept in the folder the file names."},
    {kTextImportKeptNone, u"Import stopped before any message was kept."},
    {kTextUnmappedQuestion,
     u"Some characters cannot be written in this encoding and become \"?\". Export anyway?"},
};
const BuiltinStringsRegistration kRegistration(kProgramStringsModule, "TransferStrings", kTransferStrings);

}  // namespace

void AddTransferStrings() {
  AddSmsStrings();
  static std::once_flag once;
  std::call_once(once, [] { ProgramStrings().Add(kTransferStrings); });
}
