// Phonebook memories: +CPBS, +CPBR, +CPBW (GSM 07.07).
#include "tools/phonesim/CommandInterpreter.h"
#include "tools/phonesim/CommandSets.h"
#include "tools/phonesim/GsmText.h"

namespace phonesim {
namespace {

// The order phones list their memories in.
constexpr const char* kMemoryOrder[] = {"SM", "ME", "FD", "ON", "LD", "DC", "MC", "RC"};

constexpr int kCmeNotAllowed = 3;
constexpr int kCmeNotSupported = 4;
constexpr int kCmeMemoryFull = 20;
constexpr int kCmeInvalidIndex = 21;
constexpr int kCmeTextTooLong = 24;
constexpr int kCmeBadText = 25;
constexpr int kCmeDialTooLong = 26;
constexpr int kCmeBadDial = 27;
constexpr uint32_t kRepeatPeriodMs = 20;  // a relay's round again

// A name with a CR or LF sent as such would split its +CPBR line, so +CPBW turns control
// characters and DEL away.
bool HasControl(std::u16string_view text) {
  for (char16_t ch : text)
    if (ch < 0x20 || ch == 0x7F) return true;
  return false;
}

// One entry as +CPBR shows it, in the form the phone's quirks ask for.
std::string CpbrLine(CommandContext& c, const PhonebookEntry& e) {
  // The quirks build on each other in this order; a garbage line is settled first, and since
  // locations start at 1, a setting of 0 matches none.
  const Quirks& q = c.State().quirks;
  if (q.cpbrGarbageAt == e.index) return "+CPBR: " + std::to_string(e.index) + ",garbage";
  std::string number = e.number;
  if (q.cpbrPlusByType && e.type == 145) {
    // The "+" sits right after the service code, or at 0 without one: "*31#+4917" gives 4 and
    // becomes "*31#4917". The size check covers a number that is nothing but the code.
    const size_t at = ServiceCodeLength(number);
    if (number.size() > at && number[at] == '+') number.erase(at, 1);
  }
  // "+4917013" becomes "+49 170-13". A number that lost its "+" above, or starts with a service
  // code, stays ungrouped.
  if (q.cpbrGroupedNumbers && number.size() > 6 && number[0] == '+')
    number = number.substr(0, 3) + " " + number.substr(3, 3) + "-" + number.substr(6);
  // Encodes the stored number afresh, so neither edit above shows in this form. Dial characters
  // are ASCII, so widening each one gives its UTF-16 value.
  if (q.ucs2Numbers && c.Settings().charset == Charset::Ucs2)
    number = EncodeCharset(Charset::Ucs2, std::u16string(e.number.begin(), e.number.end()));
  std::string line = "+CPBR: " + std::to_string(e.index) + ",";
  if (q.cpbrEmptyFieldBeforeNumber) line += ",";
  // A raw cpbrName wins over both encodings and goes out untouched, apart from the cut below.
  std::string name = !e.cpbrName.empty() ? e.cpbrName
                     : q.cpbrPlainNames    ? EncodeCharset(Charset::Ira, e.name)
                                           : c.EncodeText(e.name);
  if (q.cpbrNameCut > 0 && name.size() > static_cast<size_t>(q.cpbrNameCut)) name.resize(q.cpbrNameCut);
  line += "\"" + number + "\"," + std::to_string(e.type) + ",\"" + name + "\"";
  // Hidden flag, group, then date and time of the entry.
  if (q.cpbrExtraFields) line += ",0,\"" + c.EncodeText(u"Family") + "\",\"08/07/04\",\"17:24:55\"";
  return line;
}

// The last location the test commands name.
int ReportedLast(CommandContext& c, const Phonebook& book) {
  // With a size of 250, a setting of 100 gives 100, while 0 or 300 gives 250. Reads and writes
  // still check against the whole size.
  int n = c.State().quirks.reportedLocations;
  return n > 0 && n < book.size ? n : book.size;
}

Result Cpbs(CommandContext& c) {
  PhoneState& state = c.State();
  switch (c.Form()) {
    case CommandForm::Test: {
      std::string list;
      for (const char* m : kMemoryOrder) {
        if (!state.FindPhonebook(m)) continue;
        if (!list.empty()) list += ',';
        list += std::string("\"") + m + "\"";
      }
      c.Line("+CPBS: (" + list + ")");
      return Result::Ok();
    }
    case CommandForm::Read: {
      // The selection is kept as a name and looked up anew by each command, as the state may hold
      // no such memory.
      const Phonebook* book = state.FindPhonebook(c.Settings().phonebook);
      if (!book) return Result::Cme(kCmeNotAllowed);
      // A phone whose range shrank counts what it still shows.
      const int shown = ReportedLast(c, *book);
      int used = 0;
      // With 100 locations reported, entries at 5 and 150 count as 1 used, while the total sent
      // stays the whole size.
      for (auto& [location, e] : book->entries) used += location <= shown ? 1 : 0;
      c.Line("+CPBS: \"" + book->memory + "\"," + std::to_string(used) + "," + std::to_string(book->size));
      return Result::Ok();
    }
    case CommandForm::Set: {
      auto args = c.Arguments();
      if (args.empty() || args.size() > 1) return Result::Error();
      std::string memory;
      for (char ch : args[0].text) memory += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
      // The selection changes only once the memory is found, so a refused +CPBS leaves the former
      // one in force.
      if (!state.FindPhonebook(memory)) return Result::Cme(kCmeNotSupported);
      c.Settings().phonebook = memory;
      return Result::Ok();
    }
    case CommandForm::Action:
      return Result::Error();
  }
  return Result::Error();
}

Result Cpbr(CommandContext& c) {
  Phonebook* book = c.State().FindPhonebook(c.Settings().phonebook);
  if (!book) return Result::Cme(kCmeNotAllowed);
  if (c.Form() == CommandForm::Test) {
    c.Line("+CPBR: (1-" + std::to_string(ReportedLast(c, *book)) + ")," + std::to_string(book->numberLength) + "," +
           std::to_string(book->textLength));
    return Result::Ok();
  }
  if (c.Form() != CommandForm::Set) return Result::Error();
  auto args = c.Arguments();
  auto first = c.Number(0);
  if (!first || args.size() > 2) return Result::Error();
  // With one argument the range is that single location.
  long last = *first;
  if (args.size() == 2) {
    if (c.State().quirks.cpbrSingleLocations) return Result::Error();
    auto l = c.Number(1);
    if (!l) return Result::Error();
    last = *l;
  }
  // Together the three tests keep both ends within 1..size, which also makes the narrowing to int
  // below lossless. "0", "5,3" and, at size 250, "1,251" all fail here.
  if (*first < 1 || last > book->size || *first > last) return Result::Cme(kCmeInvalidIndex);
  // Empty locations give no line: a read of one empty location answers a
  // bare OK, as most phones of the time do.
  const int limit = args.size() == 2 ? c.State().quirks.cpbrRangeLimit : 0;
  int sent = 0;
  // Starts at the first occupied location at or after the index and goes up. With entries at 2, 5
  // and 9, a read of 3,9 sends 5 and 9, or just 5 at a limit of 1.
  for (auto it = book->entries.lower_bound(static_cast<int>(*first));
       it != book->entries.end() && it->first <= last && (limit == 0 || sent < limit); ++it, ++sent) {
    c.Line(CpbrLine(c, it->second));
  }
  // A relay between the phone and the computer that sends a range's lines
  // again and again and never the result.
  if (args.size() == 2 && c.State().quirks.cpbrRangeRepeats) c.RepeatAnswer(kRepeatPeriodMs);
  return Result::Ok();
}

Result Cpbw(CommandContext& c) {
  Phonebook* book = c.State().FindPhonebook(c.Settings().phonebook);
  if (!book) return Result::Cme(kCmeNotAllowed);
  if (c.Form() == CommandForm::Test) {
    c.Line("+CPBW: (1-" + std::to_string(ReportedLast(c, *book)) + ")," + std::to_string(book->numberLength) +
           ",(129,145)," +
           std::to_string(book->textLength));
    return Result::Ok();
  }
  if (c.Form() != CommandForm::Set) return Result::Error();
  // Comes after the test form, so a call list still tells its ranges, and before the arguments, so
  // deletes are refused as well.
  if (book->ReadOnly()) return Result::Cme(kCmeNotAllowed);
  auto args = c.Arguments();
  if (args.empty() || args.size() > 4) return Result::Error();
  int index = 0;
  // An empty first field leaves index at 0, which asks for the first free location further down; a
  // written 0 is an invalid index.
  if (!args[0].empty()) {
    auto n = c.Number(0);
    if (!n) return Result::Error();
    if (*n < 1 || *n > book->size) return Result::Cme(kCmeInvalidIndex);
    index = static_cast<int>(*n);
  }
  if (index != 0 && index == c.State().quirks.refuseWriteAt) return Result::Cme(kCmeNotAllowed);
  // An index alone deletes. Deleting an empty location is OK too, but a delete needs an explicit
  // location.
  if (args.size() == 1) {
    if (index == 0) return Result::Error();
    book->entries.erase(index);
    return Result::Ok();
  }
  PhonebookEntry entry;
  entry.number = args[1].text;
  if (!IsPhonebookNumber(entry.number)) return Result::Cme(kCmeBadDial);
  // The "+" is the type's, no digit.
  const bool plus = entry.number.find('+') != std::string::npos;
  if (entry.number.size() - (plus ? 1 : 0) > static_cast<size_t>(book->numberLength))
    return Result::Cme(kCmeDialTooLong);
  // The type follows from the "+" unless the third field gives one; an empty third field keeps
  // this default.
  entry.type = plus ? 145 : 129;
  if (args.size() >= 3 && !args[2].empty()) {
    auto t = c.Number(2);
    // A type is one octet with its top bit set, hence 128..255.
    if (!t || *t < 128 || *t > 255) return Result::Error();
    entry.type = static_cast<int>(*t);
  }
  if (args.size() == 4) {
    auto name = c.DecodeText(args[3].text);
    if (!name || HasControl(*name)) return Result::Cme(kCmeBadText);
    if (!book->NameFits(*name)) return Result::Cme(kCmeTextTooLong);
    entry.name = *name;
  }
  // The free location is picked only after number, type and name have passed, so their errors come
  // before "memory full".
  if (index == 0) {
    index = book->FirstFree();
    if (index == 0) return Result::Cme(kCmeMemoryFull);
  }
  int capacity = c.State().quirks.phonebookCapacity;
  // Only a write that adds an entry counts against the capacity: at 100 of 100 entries,
  // overwriting an occupied location passes and filling an empty one fails.
  if (capacity > 0 && !book->entries.count(index) && static_cast<int>(book->entries.size()) >= capacity)
    return Result::Cme(kCmeMemoryFull);
  // The entry's index must equal its map key, as +CPBR searches by key but prints the index. The
  // whole entry is replaced, so an old cpbrName goes with it.
  entry.index = index;
  book->entries[index] = entry;
  return Result::Ok();
}

}  // namespace

// Each handler serves every form of its command and tells them apart by Form(). They share the
// memory that +CPBS selects in the settings, so +CPBR and +CPBW act on whichever was chosen last.
void RegisterPhonebookCommands(CommandInterpreter& phone) {
  phone.RegisterCommand("+CPBS", Cpbs);
  phone.RegisterCommand("+CPBR", Cpbr);
  phone.RegisterCommand("+CPBW", Cpbw);
}

}  // namespace phonesim
