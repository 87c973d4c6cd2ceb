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

// The store's state first, then how the phone answers: one field a quirk,
// all at their defaults the IrMC phone. The line after each quirk says
// which phones answer so where that is known (the library's phone table,
// the cards of the vCard reader's tests), else the form of IrMC, OBEX or
// vCard 2.1 it departs from.
struct IrmcState {
  int level = 4;                     // 2: whole object and index access; 4: LUIDs and change log too
  std::string serial;                // empty: the IMEI
  std::string databaseId = "00000001";
  uint32_t changeCounter = 0;
  int nextLuid = 1;
  std::map<int, std::string> luids;  // phone-memory location to LUID
  std::vector<IrmcLogEntry> log;     // oldest first
  int logLimit = 500;                // entries kept; a client asking from before them gets "*"
  uint32_t logStart = 0;             // the counter just before the oldest entry kept
  int packetSize = 2048;             // the phone's largest OBEX packet
  std::vector<int> brokenCards;      // locations whose card comes out corrupted (a damaged record)
  std::map<int, std::string> foreignCards;  // locations whose card is this text, as another program wrote
                                           // it (vCard 3.0 and the like); the phone adds its X-IRMC-LUID

  // Level 2 told as level 3 (information level 4: index access), as phones
  // with a static index do.
  // Phones: none named; departs from IrMC's information log, which tells the level the store has.
  bool tellsLevel3 = false;
  // The CONNECT answer carries a Connection-Id.
  // Phones: none named; OBEX's own form for a connection to a target (IrMC-SYNC); off: a phone that leaves it out.
  bool connectionId = true;
  // False: cards leave out their X-IRMC-LUID line.
  // Phones: none named; departs from IrMC level 4, whose cards carry their LUID.
  bool luidInCards = true;
  // UTF-8 text without CHARSET.
  // Phones: none named; departs from vCard 2.1, whose text is ASCII unless CHARSET says otherwise.
  bool unlabelledText = false;
  // N gives last and first name apart ("A B" -> "B;A").
  // Phones: none named; vCard 2.1's own N form; off: the phone's one name field whole as the family name.
  bool splitNames = false;
  // A GET that repeats its Name is a new request: the object starts over.
  // Phones: none named; departs from OBEX, where a GET's later packets go on with the same object.
  bool getNameRestarts = false;
  // The IEL the information log tells; 0: by level (0x10 as some phones do).
  // Phones: none named; departs from IrMC's IEL of the level the store has.
  int informationLevel = 0;
  // A put whose Max-Expected-Change-Counter is below the counter after the
  // change answers Precondition Failed.
  // Phones: a strict phone; this is IrMC's own check.
  bool strictChangeCounter = false;
  // Cards end their lines with LF alone.
  // Phones: none named; departs from vCard 2.1's CRLF.
  bool lfCards = false;
  // Locations whose card carries a contact picture (PHOTO, base64); a put
  // without one drops it.
  // Phones: none named; vCard 2.1's PHOTO, kept by the phone only while a put carries it.
  std::vector<int> photoCards;
  // Locations whose card gives N and FN in quoted-printable UTF-8 wrapped
  // with a soft line break directly before N's ";" and inside the first
  // code of each value ("=D=" CRLF "0...").
  // Phones: Nokia's, as the Nokia card of the vCard reader's tests; quoted-printable lets a soft break stand anywhere.
  std::vector<int> wrappedCards;
  // The counter the phone shows wraps at this (65536: a 16-bit counter,
  // the change log answered modulo 65536); 0: at 2^32.
  // Phones: none named; departs from IrMC's 32-bit change counter.
  uint32_t counterModulus = 0;
  // GET answers announce the object's Length.
  // Phones: none named; OBEX's optional Length header, which many phones send.
  bool lengthHeader = false;
  // telecom/pb.vcf ends (End-of-Body) after so many cards while its Length
  // announces the whole phonebook, as a phone that stops streaming does.
  // Phones: none named; departs from OBEX, whose body is as long as its Length.
  int shortObjectCards = -1;
  // And ends in the middle of the card after them.
  // Phones: none named; as shortObjectCards, the last card cut.
  bool shortObjectCutsCard = false;
  // A client asking from before the entries kept gets those entries and
  // then "*", as a log that lost its older changes.
  // Phones: none named; departs from IrMC's "*" alone for a log that no longer reaches back so far.
  bool logStarAfterEntries = false;
  // Locations whose cards all carry the LUID of the first of them, as a
  // phone that gave two entries one LUID.
  // Phones: none named; departs from IrMC's one LUID per entry.
  std::vector<int> sharedLuidCards;
  // telecom/pb.vcf announces a Length this much larger than it is.
  // Phones: none named; departs from OBEX's Length, the object's size.
  int lengthExcess = 0;
  // telecom/pb/<n>.vcf is location n + 1 for good instead of the n-th
  // entry, which moves up after a deletion.
  // Phones: none named; IrMC's static index.
  bool staticIndex = false;
  // Characters of each LUID the phone gives (digits, zero-padded).
  // Phones: none named; some phones give LUIDs of 80 characters and more.
  int luidLength = 6;
  // Locations whose card also carries a pager (TEL;PAGER:+49555<location>);
  // a put without a TEL;PAGER drops it.
  // Phones: none named; vCard 2.1's TEL;PAGER, kept by the phone only while a put carries it.
  std::vector<int> pagerCards;
};

}  // namespace phonesim
