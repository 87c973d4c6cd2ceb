#pragma once
// What the simulated phone holds: identity, network, phonebook memories and
// message stores. Read from and written to the JSON state file; names are
// kept as UTF-16, messages as the PDUs a real phone stores.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/phonesim/IrmcState.h"
#include "tools/phonesim/BinaryObjects.h"

namespace phonesim {

struct Identity {
  std::string manufacturer = "Kalumo";
  std::string model = "Simulated Phone";
  std::string revision = "1.0";
  std::string imei = "350000000000006";
  std::string imsi = "262019876543210";  // empty: +CIMI answers ERROR (no SIM)
};

struct NetworkOperator {
  std::string code = "26201";  // MCC and MNC, digits only
  std::string name = "Telekom.de";
};

struct PhonebookEntry {
  int index = 0;
  std::string number;  // dial string as stored ("+" kept)
  int type = 129;      // 145 international, 129 unknown
  std::u16string name;
  // The name field exactly as +CPBR sends it, for a name the phone holds in
  // a form it sends broken (odd-length or non-hex UCS2, bytes the character
  // set lacks); empty: the name in the selected character set. A +CPBW of
  // the location replaces it. "cpbr_name" in the state file.
  std::string cpbrName = {};
};

struct Phonebook {
  std::string memory;  // "SM", "ME", "FD", "ON", "LD", "DC", "MC", "RC"
  int size = 0;        // locations 1..size
  int numberLength = 40;
  int textLength = 14;
  std::map<int, PhonebookEntry> entries;  // by location

  bool ReadOnly() const;  // the call lists are written by the phone alone
  int FirstFree() const;  // 0 when full
  // Whether a name fits text_length: septets in the default alphabet, else
  // the SIM's UCS2 form (a marker octet, two octets a character).
  bool NameFits(std::u16string_view name) const;
};

// Digits, "*", "#", pause and wait characters, with one "+" in front or
// after a leading service code ("*31#+49...").
bool IsPhonebookNumber(std::string_view number);
// The length of that service code ("*31#", "**21*"); 0 when none.
size_t ServiceCodeLength(std::string_view number);

struct StoredMessage {
  std::string store = "SM";  // "SM" or "ME"
  int index = 0;
  int status = 0;            // 0 received unread, 1 received read, 2 stored unsent, 3 stored sent
  std::string pdu;           // upper-case hex, service-centre address first; a state
                             // file's "dcs" replaces its coding octet on reading
  // A damaged or foreign message, listed in PDU mode as it is kept (hex or
  // not, whatever its fields say), as phones list what they received.
  bool damaged = false;
};

struct SentMessage {
  int reference = 0;   // TP-MR the phone gave it (answered with +CMGS)
  std::string pdu;     // hex as it went out, service-centre address first
  bool textMode = false;
};

// How a family of real phones departs from the standard answers, one field
// a quirk; all off is the standard phone. "quirks" in the state file. The
// line after each says which phones answer so where that is known (the
// model list, gammu's feature table), else the standard form it departs from.
struct Quirks {
  // +CPBR numbers hex-encoded like the names while "UCS2" is selected.
  // Phones: gammu marks the Sagem myX-7 so (PBK_ENCODENUMBER); +CSCS applied to <number> as to 27.007's strings.
  bool ucs2Numbers = false;
  // +CPBR entries carry further fields after the name (hidden, group,
  // date and time), as 27.007 lets phones send.
  // Phones: gammu marks the Samsung SGH-D357's extra field (EXTRA_PBK_FIELD); 27.007's later releases add them.
  bool cpbrExtraFields = false;
  // An empty field before the number: +CPBR: 1,,"+3123",145,"Mama".
  // Phones: none named; departs from 27.007's <index>,<number>.
  bool cpbrEmptyFieldBeforeNumber = false;
  // The PDU-mode +CMGR header: "standard" <stat>,,<length>, "no_alpha"
  // <stat>,<length>, "alpha_extra_comma" <stat>,"<alpha>",,<length>,
  // "bare" <stat>.
  // Phones: none named; each departs from 27.005's <stat>,[<alpha>],<length>.
  std::string cmgrHeader = "standard";
  // Added to the header's length, so that it disagrees with the PDU.
  // Phones: none named; 27.005's <length> counts the TPDU's octets without the service-centre address.
  int cmgrLengthOffset = 0;
  // Text after the PDU hex on its line: "", "\"" or " ".
  // Phones: none named; 27.005 ends the PDU with the line.
  std::string pduTrailer;
  // The +CSCA read answer: "standard" "<number>",<type>, "no_type"
  // "<number>" alone, "national_145" the number without its "+" and type 145.
  // Phones: none named; "no_type" leaves out 27.005's <tosca>, "national_145" is its <tosca> form.
  std::string cscaAnswer = "standard";
  // +CPBW to this location answers +CME ERROR: 3 (a location the phone
  // keeps for itself); 0 none.
  // Phones: none named; 27.007's "operation not allowed" for one location.
  int refuseWriteAt = 0;
  // Entries a phonebook memory can hold, fewer than its range (a SIM that
  // reports more locations than it has room for): a write of one more
  // answers +CME ERROR: 20. 0: as many as the range.
  // Phones: none named; 27.007's +CPBS <total> counts the room the memory has.
  int phonebookCapacity = 0;
  // +CPBR=? and +CPBW=? name locations 1..n only, while the memory still
  // holds and takes entries up to its size (a phone whose range shrank
  // between connects, its entries beyond kept); 0: the whole size.
  // Phones: none named; 27.007's range names every location the memory has.
  int reportedLocations = 0;
  // +CPBR names as plain text even while "UCS2" is selected.
  // Phones: gammu marks the LG KG800 and Huawei E17X as offering a UCS2 they do not use (NO_UCS2).
  bool cpbrPlainNames = false;
  // +CPBR names cut after this many characters of the form they are sent
  // in (a buffer that ends inside the name): "Sam" in UCS2 as "005300" at
  // 6; 0 none.
  // Phones: none named; 27.007's <text> comes whole in the selected set.
  int cpbrNameCut = 0;
  // +CPBR numbers in the phone's display grouping: "+49 170-13".
  // Phones: none named; 27.007's <number> is a dial string.
  bool cpbrGroupedNumbers = false;
  // The +CPBR line of this location is "+CPBR: <n>,garbage"; 0 none.
  // Phones: none named; a damaged record, no form of 27.007.
  int cpbrGarbageAt = 0;
  // +CPBR reads one location a command: a range answers ERROR.
  // Phones: none named; 27.007 takes <index1>,<index2>.
  bool cpbrSingleLocations = false;
  // A relay between phone and computer that sends a range read's lines
  // again and again, never followed by the final result.
  // Phones: none; a relay's fault, no phone's form.
  bool cpbrRangeRepeats = false;
  // A relay (or a slow phone) that holds every answer this long; 0 none.
  // Phones: none named; a slow link's timing, no form of its own.
  int answerDelayMs = 0;
  // A +CPBR range answers at most this many entries, then OK (a phone whose
  // buffer ends a long read early); 0: all of them.
  // Phones: none named; 27.007 answers every entry of the range.
  int cpbrRangeLimit = 0;
  // +CPBR numbers without their "+", the type 145 telling it (27.007's
  // <type> form), also after a service code: "*31#4917...",145.
  // Phones: none named; this is 27.007's own form, the "+" in the number the common one.
  bool cpbrPlusByType = false;
  // +CGSN and +CIMI answer with the command's name: "+CGSN: 3500...", as
  // some phones do; off: the bare identity, as 27.007 has it.
  // Phones: none named; departs from 27.007's bare <sn> and <IMSI>.
  bool identityNamed = false;
  // No +CMEE: setting it answers ERROR, and every error is a plain ERROR.
  // Phones: none named; departs from 27.007's +CMEE.
  bool noCmee = false;
  // The command line is edited as V.250 says before it is parsed, inside
  // quotes too: a backspace (or DEL) deletes the byte before it, other
  // control bytes are dropped.
  // Phones: a strict phone; this is V.250's own rule.
  bool v250LineEditing = false;
  // One command a line: a line of several ("ATE0+CMEE=1;+CLIP=1")
  // answers ERROR and runs none of them.
  // Phones: none named; departs from V.250's command lines of several commands.
  bool singleCommandLines = false;
  // "AT^SBNR" of a slot that holds nothing: "not_found" +CME ERROR: 22,
  // "ok" a bare OK (gammu's reading of the S45), "unknown" +CME ERROR: 100
  // (the S55).
  // Phones: Siemens S45 ("ok", as gammu reads it) and S55 ("unknown", as gammu notes); "not_found" is 27.007's.
  std::string sbnrEmpty = "not_found";
  // The +CSCS=? answer: "standard" ("GSM","IRA",...), "no_parentheses"
  // "GSM","IRA",... as some phones answer, "ascii" ("GSM","ASCII",...) with
  // IRA spelled so (and taken so when set).
  // Phones: none named; each departs from 27.007's parenthesised list of its set names.
  std::string cscsList = "standard";
};

struct PhoneState {
  Identity identity;
  Quirks quirks;
  NetworkOperator network;
  int signal = 20;   // +CSQ rssi, 0..31 or 99
  int battery = 80;  // percent
  std::map<std::string, Phonebook> phonebooks;     // by memory name
  std::map<std::string, int> messageCapacity = {{"SM", 30}, {"ME", 100}};
  std::vector<StoredMessage> messages;             // kept sorted by store and index
  std::string serviceCentre = "+491710760000";
  // +CSCS character sets the phone offers ("GSM" always among them).
  std::vector<std::string> charsets = {"GSM", "IRA", "UCS2", "UTF-8", "HEX"};
  std::vector<SentMessage> sent;                   // newest last
  IrmcState irmc;                                  // the OBEX side's object store
  // Files PUT over OBEX outside the phonebook (pictures, ring tones), by name.
  std::map<std::string, std::string> obexFiles;
  BinaryObjects binaryObjects;

  // Parses a state file's text. On failure returns nullopt and puts a
  // message naming the offending field ("phonebook.SM.entries[2].number:
  // ...") into *error.
  static std::optional<PhoneState> FromJson(std::string_view json, std::string* error = nullptr);
  static std::optional<PhoneState> FromFile(const std::string& path, std::string* error = nullptr);
  // The default phone: empty SIM (250) and phone memory (500), call lists.
  static PhoneState Default();

  std::string ToJson() const;  // same layout as the file read
  bool SaveFile(const std::string& path) const;  // atomic

  Phonebook* FindPhonebook(std::string_view memory);
  const Phonebook* FindPhonebook(std::string_view memory) const;
  StoredMessage* FindMessage(std::string_view store, int index);
  int MessageCount(std::string_view store) const;
  int Capacity(std::string_view store) const;  // 0 when there is no such store
  // Stores a message at its index, or at the store's first free index when
  // that is 0. Returns the index used, 0 when the store is full or unknown.
  int AddMessage(StoredMessage message);
  bool DeleteMessage(std::string_view store, int index);
};

}  // namespace phonesim
