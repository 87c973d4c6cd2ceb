#pragma once
// What the phone's IrMC object store keeps besides the phonebook itself:
// the identifiers that let a client synchronise by changes (serial number,
// database id, one stable LUID per phone-memory entry, a change counter
// that only grows and the log of changes), and how its OBEX side answers.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace phonesim {

struct IrmcLogEntry {
  char kind = 'H';  // 'H' changed or new, 'D' deleted
  uint32_t changeCounter = 0;
  std::string luid;
};

struct IrmcState {
  int level = 4;                   // 2: whole object and index access; 4: LUIDs and change log too
  bool tellsLevel3 = false;          // level 2 told as level 3 (information level 4: index access), as
                                   // phones with a static index do
  std::string serial;              // empty: the IMEI
  std::string databaseId = "00000001";
  uint32_t changeCounter = 0;
  int nextLuid = 1;
  std::map<int, std::string> luids;  // phone-memory location to LUID
  std::vector<IrmcLogEntry> log;     // oldest first
  int logLimit = 500;                // entries kept; a client asking from before them gets "*"
  uint32_t logStart = 0;             // the counter just before the oldest entry kept
  int packetSize = 2048;             // the phone's largest OBEX packet
  bool connectionId = true;          // the CONNECT answer carries a Connection-Id
  bool luidInCards = true;           // false: cards leave out their X-IRMC-LUID line, as some phones do
  std::vector<int> brokenCards;      // locations whose card comes out corrupted (a damaged record)
  bool unlabelledText = false;       // true: UTF-8 text without CHARSET, as many phones send it
  bool splitNames = false;           // true: N gives last and first name apart ("A B" -> "B;A"), as most phones do
  bool getNameRestarts = false;      // a GET that repeats its Name is a new request: the object starts over
  int informationLevel = 0;          // IEL the information log tells; 0: by level (0x10 as some phones do)
  bool strictChangeCounter = false;  // IrMC's check: a put whose Max-Expected-Change-Counter is below the
                                     // counter after the change answers Precondition Failed
  bool lfCards = false;              // cards end their lines with LF alone
  std::vector<int> photoCards;       // locations whose card carries a contact picture (PHOTO, base64); a
                                     // put without one drops it
  std::vector<int> wrappedCards;     // locations whose card gives N and FN in quoted-printable UTF-8 wrapped as
                                     // some phones wrap: a soft line break directly before N's ";" and inside
                                     // the first code of each value ("=D=" CRLF "0...")
  uint32_t counterModulus = 0;       // the counter the phone shows wraps at this (65536 for phones with
                                     // 16-bit counters, which answer their change log modulo 65536);
                                     // 0: at 2^32, as IrMC has it
  bool lengthHeader = false;         // GET answers announce the object's Length, as many phones do
  int shortObjectCards = -1;         // telecom/pb.vcf ends (End-of-Body) after so many cards while its Length
                                     // announces the whole phonebook, as a phone that stops streaming does
  bool shortObjectCutsCard = false;  // and ends in the middle of the card after them
  std::map<int, std::string> foreignCards;  // locations whose card is this text, as another program wrote
                                           // it (vCard 3.0 and the like); the phone adds its X-IRMC-LUID
  bool logStarAfterEntries = false;  // a client asking from before the entries kept gets those entries and then
                                     // "*", as some phones answer a log that lost its older changes
  std::vector<int> sharedLuidCards;  // locations whose cards all carry the LUID of the first of them, as a phone
                                     // that gave two entries one LUID
  int lengthExcess = 0;              // telecom/pb.vcf announces a Length this much larger than it is, as
                                     // phones that count more than they send
  bool staticIndex = false;          // telecom/pb/<n>.vcf is location n + 1 for good (IrMC's static index)
                                     // instead of the n-th entry, which moves up after a deletion
  int luidLength = 6;                // characters of each LUID the phone gives (digits, zero-padded); some
                                     // phones give LUIDs of 80 characters and more
  std::vector<int> pagerCards;       // locations whose card also carries a pager (TEL;PAGER:+49555<location>);
                                     // a put without a TEL;PAGER drops it
};

}  // namespace phonesim
