#include "app/sms/SmsStrings.h"

#include <mutex>

#include "platform/text/BuiltinStrings.h"

namespace {

const BuiltinString kSmsStrings[] = {
    {kTextInbox, u"Inbox"},
    {kTextOutbox, u"Outbox"},
    {kTextSent, u"Sent"},
    {kTextDeleted, u"Deleted"},
    {kTextSender, u" Sender"},
    {kTextContent, u"Content"},
    {kTextDeleteItem, u"Delete"},
    {kTextRecipients, u" Recipients"},
    {kTextReply, u"Reply"},
    {kTextForward, u"Forward"},
    {kTextUseNumberItem, u"Use Number..."},
    {kTextOk, u"OK"},
    {kTextDeleteSelected, u"Do you really want to delete the selected item(s)?"},
    {kTextDeleteFolderQuestion, u"All messages in this folder will be deleted, are you sure?"},
    {kTextMessages, u"Messages"},
    {kTextFixedFolder, u"Can't change fixed folder"},
    {kTextSelectDestination, u"Please select Destination"},
    {kTextEnterFolderName, u"Please enter folder name"},
    {kTextFolderExists, u"Folder already exists, Choose another name!"},
    {kTextNoConnection, u"No connection"},
    {kTextTime, u" Time:"},
    {kTextSendFailed, u"Send SMS failed!"},
    {kTextConnecting, u"Connecting..."},
    {kTextChecking, u"Checking "},
    {kTextDisconnecting, u"Disconnecting..."},
    {kTextDeleting, u"Deleting"},
    {kTextSending, u"Sending"},
    {kTextReadingSms, u"Reading SMS..."},
    {kTextPreparing, u"Preparing..."},
    {kTextDate, u"Date"},
    {kTextImport, u"Import"},
    {kTextExport, u"Export"},
    {kTextSentPhone, u"Sent(Phone)"},
    {kTextUndo, u"Undo"},
    {kTextCut, u"Cut"},
    {kTextCopy, u"Copy"},
    {kTextPaste, u"Paste"},
    {kTextClear, u"Clear"},
    {kTextSelectAll, u"Select All"},
    {kTextSaveFailed, u"The messages could not be saved."},
    {kTextStoreSetAside, u"The message store %1 could not be read. It was kept unchanged as %2, and an empty message store was started."},
    {kTextStoreUnreadable, u"The message store %1 could not be read. It is left unchanged; new messages cannot be saved."},
    {kTextStoreIsLink, u"The message store %1 is a link to a file outside Kalumo's data folder, so Kalumo did not open "
                       u"it. It is left unchanged; new messages cannot be saved until the link is replaced by the file."},
    {kTextImportUnread,
     u"The message file %s could not be read, so its messages were not taken into the message store. It is left as "
     u"it is."},
    {kTextUndecodable, u"Unreadable message, as the phone holds it: "},
    {kTextIncomplete, u"Incomplete message: "},
    {kTextReadingStore, u"Reading the messages..."},
};
const BuiltinStringsRegistration kRegistration(kProgramStringsModule, "SmsStrings", kSmsStrings);

}  // namespace

void AddSmsStrings() {
  static std::once_flag once;
  std::call_once(once, [] { ProgramStrings().Add(kSmsStrings); });
}
