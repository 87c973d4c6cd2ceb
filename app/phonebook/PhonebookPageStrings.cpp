/*
 * Holds the English texts of the phonebook page and two helpers that make awkward characters
 * showable. The table pairs each text number with its wording; it is handed to a registration
 * object when the program's statics are built and added to the program's strings by
 * AddPhonebookPageStrings. That call also brings in the shell's strings and the page's bitmaps, so
 * a page needs only the one call before it looks anything up. UnreadNameText and VisibleText stand
 * apart from the table: each builds a new string from the text it is given and keeps no state.
 */
#include "app/phonebook/PhonebookPageStrings.h"

#include <mutex>

#include "app/phonebook/PhonebookPageBitmaps.h"
#include "app/shell/ShellStrings.h"
#include "platform/text/BuiltinStrings.h"

namespace {

// Some of these the shell and the dialer carry as well, with the same text.
const BuiltinString kPhonebookPageStrings[] = {
    {kTextPhone, u"Phone"},
    {kTextSimCard, u"SIM Card"},
    {kTextNameColumn, u"Name"},
    {kTextNumberColumn, u"Number"},
    {kTextIdColumn, u" Id"},
    {kTextDeleteItem, u"Delete"},
    {kTextAddItem, u"Add"},
    {kTextDeleteQuestion, u"Do you really want to delete the selected item(s)?"},
    {kTextWriteSmsItem, u"Write SMS"},
    {kTextNoConnection, u"No connection"},
    {kTextSaveQuestion, u"Do you want to save the current file?"},
    {kTextCopyMoveItem, u"Copy/Move..."},
    {kTextSaveToMobile, u"Mobile Phone"},
    {kTextSaveToPager, u"Pager"},
    {kTextSaveToBusiness, u"Business Number"},
    {kTextSaveToHome, u"Home Number"},
    {kTextSaveToFax, u"Fax Number"},
    {kTextConnecting, u"Connecting..."},
    {kTextChecking, u"Checking "},
    {kTextReading, u"Reading"},
    {kTextDisconnecting, u"Disconnecting..."},
    {kTextPrepareRead, u"Prepare to Read..."},
    {kTextPrepareWrite, u"Prepare to Write..."},
    {kTextSynchronizing, u"Synchronizing..."},
    {kTextSaving, u"Saving "},
    {kTextSavingPhone, u"Phone"},
    {kTextSavingSim, u"SIM Card"},
    {kTextPreparing, u"Preparing..."},
    {kTextQuotaExceeded, u"Operation failed. Item number exceeds max quota!"},
    {kTextDialItem, u"Dial"},
    {kTextAll, u"All"},
    {kTextContacts, u"Contacts"},
    {kTextSaveToColumn, u"Save to"},
    {kTextSaveToDefault, u"Default"},
    {kTextImportFailed, u"The file could not be imported!"},
    {kTextSkippedFull, u"%d contact(s) not added: the memory is full."},
    {kTextSyncSaveFailed, u"The data file could not be saved after the synchronisation!"},
    {kTextSyncReport, u"%d entries could not be placed in the phone's memory."},
    {kTextUnlistedConflicts, u"%d more conflicts than could be listed: the handheld's version was written for them."},
    {kTextRefusedEntries, u"The phone refused %d entries; they keep their changes for a later run:\r\n%s"},
    {kTextNotSentEntries,
     u"Kalumo did not send %d entries to the phone, as a command line cannot carry them; they keep their changes "
     u"for a later run:\r\n%s"},
    {kTextDataFileDamaged, u"The data file %s is damaged and cannot be read as it is. It is left unchanged."},
    {kTextLocationTooLarge,
     u"The data file %s holds entries beyond location 65535, more than Kalumo can keep apart in one memory, so it "
     u"is not opened. It is left unchanged."},
    {kTextWrongPassword, u"The password is wrong, so the data file %s cannot be opened. Do you want to try again?"},
    {kTextWeakerKey, u"The data file %s was protected by an older Kalumo, which used only part of the letters of "
                     u"your password, so other passwords open it too. Saving it will protect it better: from then "
                     u"on your whole password protects it."},
    {kTextPhonebookNotWhole,
     u"The phone's phonebook could not be read whole (it sent less than it announced or holds), so it was not "
     u"synchronised and nothing was changed. Please try again."},
    {kTextSkippedCards, u"%d cards of the phone could not be read and were left out; the phone keeps them as they are."},
    {kTextPartlyReadCards, u"%d cards of the phone had lines that could not be read; the entries were read without them."},
    {kTextStoreBusy, u"Outlook's contacts are in use by another program. Entries not transferred: %d. Please try again later."},
    {kTextStoreFailed, u"Outlook's contacts could not be reached. Entries not transferred: %d."},
    {kTextStoreWriteFailed, u"Outlook's contacts could not be changed: %s. Entries not transferred: %d."},
    {kTextStoreNotOpened, u"Outlook's contacts could not be opened: %s. Entries not transferred: %d."},
    {kTextUnreadableLocations,
     u"Locations the phone answered for with data that could not be read: %d. They are left as they are on both "
     u"sides, and no entry is placed there:\r\n%s"},
    {kTextUnreadNames,
     u"Entries not written, as their names on the phone could not be read and writing would empty them: %d. "
     u"Give each a name on the handheld to write it:\r\n%s"},
    {kTextShortenedNames, u"Names the phone keeps shortened to its text length: %d\r\n%s"},
    {kTextUnreadNameShown, u"<Unreadable name>"},
    {kTextNamesNotWhole,
     u"%d entries were not written: the phone sent their names with \"?\" for letters it cannot send, so writing "
     u"them back would lose those letters. The phone keeps them as they are and the changes wait here; give an "
     u"entry a name without such letters to write it:\r\n%s"},
    {kTextPhoneFull,
     u"The phone is full: %d entries stay on the handheld and are written once the phone has room:\r\n%s"},
    {kTextOutsideRange,
     u"Entries at locations outside the phone's range: %d. They are kept on the handheld as they are and not "
     u"written to the phone:\r\n%s"},
    {kTextChangedOnPhone,
     u"Entries changed on the phone while Kalumo synchronised: %d. The phone keeps its change and the handheld's "
     u"waits; synchronise again to compare the two:\r\n%s"},
    {kTextOtherPhone,
     u"This is not the %s this phonebook's %s entries were last synchronised with.\r\nThen: %s\r\nNow: %s\r\n"
     u"Cancel leaves both as they are. OK merges them as with a new phone: nothing on either side is overwritten "
     u"or deleted, entries equal in name and number are not doubled, and changes waiting for the first one keep "
     u"waiting for it."},
    {kTextRestoredEntries,
     u"Entries deleted on the phone were written back to it, as the handheld keeps them: %d. Delete them here "
     u"to delete them for good:\r\n%s"},
    {kTextOlderDataFile,
     u"This data file is older than the last synchronisation with the phone's %s: it may be a restored copy, or "
     u"its last save was lost. Changes waiting in it may undo newer entries on the phone.\r\nCancel leaves both "
     u"as they are. OK synchronises anyway."},
    {kTextNotTheSamePhonebook,
     u"The phone's contacts are not the ones Kalumo synchronised with last time: %s. Nothing the phone lacks was "
     u"taken as deleted, and entries were matched by what they hold."},
    {kTextDeleteLackingQuestion,
     u"The phone's contacts are not the ones Kalumo synchronised with last time: %s.\r\nThe phone lacks %d entries "
     u"that the handheld had from it:\r\n%s\r\nDelete them on the handheld too? No keeps them and writes them to the "
     u"phone."},
    {kTextWrittenAsNew, u"%d entries of the handheld were written to the phone as new contacts."},
    {kTextCardsWithoutLuid,
     u"%d contacts of the phone carry no identifier Kalumo can use (none, one that another contact carries too, or "
     u"one too long). They are kept on both sides, but their changes and deletions on the phone cannot be followed, "
     u"and changes made to them here (%d) are kept here and not written: please check them on both sides."},
    {kTextWhyWentBack, u"its change counter went back, as after a factory reset or the restore of an older backup"},
    {kTextWhyNewDatabase, u"it holds a new phonebook, as after a reset or on a replaced phone"},
    {kTextWhyOtherPhone, u"it is another phone (another serial number)"},
    {kTextWhyOtherLevel, u"it now synchronises in another way (by position instead of by identifier, or back)"},
    {kTextCannotSyncLevel,
     u"The phone answered, but its contacts cannot be synchronised: it gives them only as one whole phonebook, "
     u"without a log of its changes or access to single contacts (IrMC level %d). Nothing was changed."},
    {kTextSyncReportOne, u"%d entry could not be placed in the phone's memory."},
    {kTextUnlistedConflictsOne, u"%d more conflict than could be listed: the handheld's version was written for it."},
    {kTextRefusedEntriesOne, u"The phone refused %d entry; it keeps its changes for a later run:\r\n%s"},
    {kTextNamesNotWholeOne,
     u"%d entry was not written: the phone sent its name with \"?\" for letters it cannot send, so writing it back "
     u"would lose those letters. The phone keeps it as it is and the change waits here; give the entry a name "
     u"without such letters to write it:\r\n%s"},
    {kTextNotSentEntriesOne,
     u"Kalumo did not send %d entry to the phone, as a command line cannot carry it; it keeps its changes for a "
     u"later run:\r\n%s"},
    {kTextSkippedCardsOne, u"%d card of the phone could not be read and was left out; the phone keeps it as it is."},
    {kTextPartlyReadCardsOne, u"%d card of the phone had lines that could not be read; the entry was read without them."},
    {kTextPhoneFullOne, u"The phone is full: %d entry stays on the handheld and is written once the phone has room:\r\n%s"},
    {kTextShortenedNamesOne, u"%d name the phone keeps shortened to its text length:\r\n%s"},
    {kTextSkippedFullOne, u"%d contact not added: the memory is full."},
    {kTextLettersNotHeld,
     u"Letters the phone's character set cannot hold were left out of %d names; the handheld keeps them whole:\r\n%s"},
    {kTextLettersNotHeldOne,
     u"Letters the phone's character set cannot hold were left out of %d name; the handheld keeps it whole:\r\n%s"},
    {kTextDownloadDiscards,
     u"The download replaces the handheld's entries with the phone's. %s made on the handheld and not yet written "
     u"to the phone would be lost.\r\nDownload anyway?"},
    {kTextContactsGone,
     u"Entries whose Outlook contact was deleted: %d\r\n%s\r\nExport them to Outlook again?"},
};
// Stands after the table because statics of one source file are initialised in the order they are
// defined. The texts with %d and %s are format strings, so number, order and type of the
// placeholders are a contract with the callers: kTextRefusedEntries takes a count and then a list,
// kTextStoreWriteFailed a reason and then a count, and kTextOtherPhone four strings. Each text
// whose number ends in One has the same placeholders as its plural, so a caller can choose by the
// count alone. Blanks at the ends, as in "Saving ", are part of the text.
const BuiltinStringsRegistration kRegistration(kProgramStringsModule, "PhonebookPageStrings", kPhonebookPageStrings);

}  // namespace

// May be called from several places and threads. Callers that arrive during the first run wait for
// it, so the strings and bitmaps are in place whenever this returns.
void AddPhonebookPageStrings() {
  static std::once_flag once;
  // If a step throws, the flag stays unset and the next call starts again from the first step, so
  // each step has to bear being repeated.
  std::call_once(once, [] {
    AddShellStrings();
    // This has a once_flag of its own, so calling it from inside this call_once cannot deadlock,
    // and it does no harm if the bitmaps were registered earlier.
    RegisterPhonebookPageBitmaps();
    // The table has static storage, so its texts stay valid until the program ends.
    ProgramStrings().Add(kPhonebookPageStrings);
  });
}

platform::WString UnreadNameText(platform::WStringView raw) {
  platform::WString shown;
  // The conditional is worked out first and its result appended. The range runs from the blank,
  // 0x20, to the tilde, 0x7E; 0x7F is DEL, a control character, and is replaced like those below
  // 0x20.
  for (char16_t c : raw) shown += c >= 0x20 && c < 0x7F ? c : u'?';
  return shown;
}

// Spells control characters out by name in angle brackets and keeps everything else, letters
// beyond ASCII included. "A", a tab, "B" and a carriage return give "A<TAB>B<CR>". Text that
// already holds "<TAB>" as five ordinary characters comes out the same, so the result cannot be
// turned back into the original.
platform::WString VisibleText(platform::WStringView text) {
  // The position is the character code, so the order must not change and no name may be dropped:
  // ESC is 0x1B, or 27, and stands fourth in the last row, which starts at 24. The 32 names cover
  // 0 to 0x1F.
  static const char16_t* const kNames[] = {u"NUL", u"SOH", u"STX", u"ETX", u"EOT", u"ENQ", u"ACK", u"BEL",
                                           u"BS",  u"TAB", u"LF",  u"VT",  u"FF",  u"CR",  u"SO",  u"SI",
                                           u"DLE", u"DC1", u"DC2", u"DC3", u"DC4", u"NAK", u"SYN", u"ETB",
                                           u"CAN", u"EM",  u"SUB", u"ESC", u"FS",  u"GS",  u"RS",  u"US"};
  // Can grow to five times the input's length, as one control character becomes up to five
  // characters, such as "<NUL>". A caller with limited room has to allow for that.
  platform::WString shown;
  // The loop goes by the view's length and not by a terminator, so a zero character inside the
  // text shows as "<NUL>" and what follows it is kept.
  for (char16_t c : text) {
    // The test is also the bound of the table lookup: char16_t is unsigned, so a code that passes
    // lies between 0 and 31. The name is wrapped in a WString because two plain character pointers
    // cannot be joined with +.
    if (c < 0x20) shown += u"<" + platform::WString(kNames[c]) + u">";
    else if (c == 0x7F) shown += u"<DEL>";
    else shown += c;
  }
  return shown;
}
