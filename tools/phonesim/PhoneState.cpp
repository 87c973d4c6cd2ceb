#include "tools/phonesim/PhoneState.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/FileIO.h"
#include "tools/phonesim/GsmText.h"
#include "tools/phonesim/SmsPdu.h"

namespace phonesim {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

struct FieldError {
  std::string text;
};

[[noreturn]] void Refuse(const std::string& field, const std::string& why) { throw FieldError{field + ": " + why}; }

struct MemoryDefault {
  const char* memory;
  int size, numberLength, textLength;
};
// Sizes of a typical phone of the time, used for memories the file leaves out.
constexpr MemoryDefault kMemories[] = {
    {"SM", 250, 40, 14}, {"ME", 500, 40, 30}, {"FD", 10, 40, 14}, {"ON", 4, 40, 14},
    {"LD", 10, 40, 14},  {"DC", 10, 40, 14},  {"MC", 10, 40, 14}, {"RC", 10, 40, 14},
};

bool KnownMemory(const std::string& m) {
  return std::any_of(std::begin(kMemories), std::end(kMemories), [&](const MemoryDefault& d) { return m == d.memory; });
}

const json& Require(const json& obj, const char* key, const std::string& path) {
  auto it = obj.find(key);
  if (it == obj.end()) Refuse(path + "." + key, "missing");
  return *it;
}

int Integer(const json& v, const std::string& field, int lo, int hi) {
  if (!v.is_number_integer()) Refuse(field, "expected an integer");
  auto n = v.get<long long>();
  if (n < lo || n > hi) Refuse(field, "must be " + std::to_string(lo) + ".." + std::to_string(hi));
  return static_cast<int>(n);
}

// An IrMC change counter: unsigned 32-bit.
int64_t Counter(const json& v, const std::string& field) {
  if (!v.is_number_integer()) Refuse(field, "expected an integer");
  auto n = v.get<long long>();
  if (n < 0 || n > 4294967295LL) Refuse(field, "must be 0..4294967295");
  return n;
}

std::string String(const json& v, const std::string& field) {
  if (!v.is_string()) Refuse(field, "expected a string");
  return v.get<std::string>();
}

// Text that the phone puts between quotes in its answers.
std::string QuotableText(const json& v, const std::string& field, size_t maxBytes) {
  std::string s = String(v, field);
  if (s.size() > maxBytes) Refuse(field, "longer than " + std::to_string(maxBytes) + " bytes");
  for (char c : s)
    if (c == '"' || static_cast<uint8_t>(c) < 0x20) Refuse(field, "must not hold quotes or control characters");
  return s;
}

std::string Digits(const json& v, const std::string& field, size_t lo, size_t hi) {
  std::string s = String(v, field);
  if (s.size() < lo || s.size() > hi || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    Refuse(field, "expected " + std::to_string(lo) + " to " + std::to_string(hi) + " digits");
  return s;
}

void CheckKeys(const json& obj, const std::string& path, std::initializer_list<const char*> keys) {
  if (!obj.is_object()) Refuse(path.empty() ? "state" : path, "expected an object");
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    bool known = std::any_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; });
    if (!known) Refuse(path.empty() ? it.key() : path + "." + it.key(), "unknown field");
  }
}

Phonebook ReadPhonebook(const json& v, const std::string& path, Phonebook book) {
  CheckKeys(v, path, {"size", "number_length", "text_length", "entries"});
  if (v.contains("size")) book.size = Integer(v["size"], path + ".size", 1, 9999);
  if (v.contains("number_length")) book.numberLength = Integer(v["number_length"], path + ".number_length", 1, 80);
  if (v.contains("text_length")) book.textLength = Integer(v["text_length"], path + ".text_length", 1, 255);
  book.entries.clear();
  if (!v.contains("entries")) return book;
  const json& entries = v["entries"];
  if (!entries.is_array()) Refuse(path + ".entries", "expected an array");
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string ep = path + ".entries[" + std::to_string(i) + "]";
    const json& e = entries[i];
    CheckKeys(e, ep, {"index", "number", "type", "name", "cpbr_name"});
    PhonebookEntry entry;
    entry.index = Integer(Require(e, "index", ep), ep + ".index", 1, book.size);
    if (book.entries.count(entry.index)) Refuse(ep + ".index", "location " + std::to_string(entry.index) + " used twice");
    entry.number = String(Require(e, "number", ep), ep + ".number");
    if (!IsPhonebookNumber(entry.number)) Refuse(ep + ".number", "not a dial string");
    if (entry.number.size() > static_cast<size_t>(book.numberLength))
      Refuse(ep + ".number", "longer than number_length " + std::to_string(book.numberLength));
    entry.type = e.contains("type") ? Integer(e["type"], ep + ".type", 128, 255)
                                    : (!entry.number.empty() && entry.number[0] == '+' ? 145 : 129);
    std::string name = e.contains("name") ? QuotableText(e["name"], ep + ".name", 1024) : std::string();
    for (char c : name)
      if (c == 0x1A || c == 0x1B) Refuse(ep + ".name", "must not hold control characters");
    entry.name = Utf8ToText(name);
    if (e.contains("cpbr_name")) entry.cpbrName = QuotableText(e["cpbr_name"], ep + ".cpbr_name", 1024);
    if (!book.NameFits(entry.name))
      Refuse(ep + ".name", "longer than text_length " + std::to_string(book.textLength));
    book.entries[entry.index] = entry;
  }
  return book;
}

// Octet of the data coding scheme in a DELIVER or SUBMIT that parses.
size_t CodingOctet(const std::string& pdu, const PduInfo& info) {
  size_t address = info.scaOctets + 1 + (info.kind == PduKind::Submit ? 1 : 0);
  return address + 2 + (static_cast<uint8_t>(pdu[address]) + 1u) / 2u + 1;
}

StoredMessage ReadMessage(const json& m, const std::string& path, const PhoneState& state) {
  CheckKeys(m, path, {"store", "index", "status", "pdu", "dcs", "damaged"});
  StoredMessage msg;
  msg.store = m.contains("store") ? String(m["store"], path + ".store") : "SM";
  int capacity = state.Capacity(msg.store);
  if (capacity == 0) Refuse(path + ".store", "no message store \"" + msg.store + "\"");
  msg.index = Integer(Require(m, "index", path), path + ".index", 1, capacity);
  msg.status = m.contains("status") ? Integer(m["status"], path + ".status", 0, 3) : 1;
  std::string hex = String(Require(m, "pdu", path), path + ".pdu");
  if (m.contains("damaged")) {
    if (!m["damaged"].is_boolean()) Refuse(path + ".damaged", "expected true or false");
    msg.damaged = m["damaged"].get<bool>();
  }
  if (msg.damaged) {
    if (m.contains("dcs")) Refuse(path + ".dcs", "a damaged message is kept as it is");
    msg.pdu = hex;
    return msg;
  }
  auto bytes = FromHex(hex);
  if (!bytes) Refuse(path + ".pdu", "not hex octets");
  std::string why;
  auto info = ParsePdu(*bytes, true, &why);
  if (!info) Refuse(path + ".pdu", why);
  if (m.contains("dcs")) {
    // A message in any coding group (voicemail waiting, class 0, ...) from a
    // plain PDU: its coding octet is replaced, and the result must still parse.
    if (info->kind == PduKind::StatusReport) Refuse(path + ".dcs", "a status report has no coding to replace");
    (*bytes)[CodingOctet(*bytes, *info)] = static_cast<char>(Integer(m["dcs"], path + ".dcs", 0, 255));
    info = ParsePdu(*bytes, true, &why);
    if (!info) Refuse(path + ".dcs", why);
  }
  bool received = msg.status <= 1;
  if (received && info->kind == PduKind::Submit) Refuse(path + ".pdu", "an SMS-SUBMIT with a received status");
  if (!received && info->kind != PduKind::Submit) Refuse(path + ".pdu", "stored status needs an SMS-SUBMIT");
  msg.pdu = ToHex(*bytes);
  return msg;
}

Quirks ReadQuirks(const json& q) {
  CheckKeys(q, "quirks", {"ucs2_numbers", "cpbr_extra_fields", "cpbr_empty_field_before_number", "cmgr_header",
                          "cmgr_length_offset", "pdu_trailer", "csca_answer", "refuse_write_at",
                          "phonebook_capacity", "reported_locations", "cpbr_plain_names", "cpbr_name_cut", "cpbr_grouped_numbers", "cpbr_garbage_at",
                          "cpbr_single_locations", "cpbr_range_repeats", "answer_delay_ms", "no_cmee", "v250_line_editing",
                          "single_command_lines", "sbnr_empty", "cpbr_range_limit", "identity_named", "cpbr_plus_by_type", "cscs_list"});
  Quirks out;
  auto flag = [&](const char* key, bool& field) {
    if (!q.contains(key)) return;
    if (!q[key].is_boolean()) Refuse(std::string("quirks.") + key, "expected true or false");
    field = q[key].get<bool>();
  };
  flag("ucs2_numbers", out.ucs2Numbers);
  flag("cpbr_extra_fields", out.cpbrExtraFields);
  flag("cpbr_empty_field_before_number", out.cpbrEmptyFieldBeforeNumber);
  flag("cpbr_plain_names", out.cpbrPlainNames);
  flag("cpbr_grouped_numbers", out.cpbrGroupedNumbers);
  flag("cpbr_single_locations", out.cpbrSingleLocations);
  flag("cpbr_range_repeats", out.cpbrRangeRepeats);
  flag("no_cmee", out.noCmee);
  flag("identity_named", out.identityNamed);
  flag("cpbr_plus_by_type", out.cpbrPlusByType);
  if (q.contains("cpbr_range_limit"))
    out.cpbrRangeLimit = Integer(q["cpbr_range_limit"], "quirks.cpbr_range_limit", 0, 65535);
  flag("v250_line_editing", out.v250LineEditing);
  flag("single_command_lines", out.singleCommandLines);
  if (q.contains("refuse_write_at")) out.refuseWriteAt = Integer(q["refuse_write_at"], "quirks.refuse_write_at", 0, 65535);
  if (q.contains("phonebook_capacity"))
    out.phonebookCapacity = Integer(q["phonebook_capacity"], "quirks.phonebook_capacity", 0, 65535);
  if (q.contains("reported_locations"))
    out.reportedLocations = Integer(q["reported_locations"], "quirks.reported_locations", 0, 65535);
  if (q.contains("answer_delay_ms"))
    out.answerDelayMs = Integer(q["answer_delay_ms"], "quirks.answer_delay_ms", 0, 600000);
  if (q.contains("cpbr_name_cut")) out.cpbrNameCut = Integer(q["cpbr_name_cut"], "quirks.cpbr_name_cut", 0, 1024);
  if (q.contains("cpbr_garbage_at")) out.cpbrGarbageAt = Integer(q["cpbr_garbage_at"], "quirks.cpbr_garbage_at", 0, 65535);
  if (q.contains("cmgr_header")) {
    out.cmgrHeader = String(q["cmgr_header"], "quirks.cmgr_header");
    if (out.cmgrHeader != "standard" && out.cmgrHeader != "no_alpha" && out.cmgrHeader != "alpha_extra_comma" &&
        out.cmgrHeader != "bare")
      Refuse("quirks.cmgr_header", "must be standard, no_alpha, alpha_extra_comma or bare");
  }
  if (q.contains("cmgr_length_offset"))
    out.cmgrLengthOffset = Integer(q["cmgr_length_offset"], "quirks.cmgr_length_offset", -100, 100);
  if (q.contains("pdu_trailer")) {
    out.pduTrailer = String(q["pdu_trailer"], "quirks.pdu_trailer");
    if (out.pduTrailer != "" && out.pduTrailer != "\"" && out.pduTrailer != " ")
      Refuse("quirks.pdu_trailer", "must be empty, a quote or a blank");
  }
  if (q.contains("csca_answer")) {
    out.cscaAnswer = String(q["csca_answer"], "quirks.csca_answer");
    if (out.cscaAnswer != "standard" && out.cscaAnswer != "no_type" && out.cscaAnswer != "national_145")
      Refuse("quirks.csca_answer", "must be standard, no_type or national_145");
  }
  if (q.contains("sbnr_empty")) {
    out.sbnrEmpty = String(q["sbnr_empty"], "quirks.sbnr_empty");
    if (out.sbnrEmpty != "not_found" && out.sbnrEmpty != "ok" && out.sbnrEmpty != "unknown")
      Refuse("quirks.sbnr_empty", "must be not_found, ok or unknown");
  }
  if (q.contains("cscs_list")) {
    out.cscsList = String(q["cscs_list"], "quirks.cscs_list");
    if (out.cscsList != "standard" && out.cscsList != "no_parentheses" && out.cscsList != "ascii")
      Refuse("quirks.cscs_list", "must be standard, no_parentheses or ascii");
  }
  return out;
}

ordered_json QuirksToJson(const Quirks& q) {
  return {{"ucs2_numbers", q.ucs2Numbers},
          {"cpbr_extra_fields", q.cpbrExtraFields},
          {"cpbr_empty_field_before_number", q.cpbrEmptyFieldBeforeNumber},
          {"cmgr_header", q.cmgrHeader},
          {"cmgr_length_offset", q.cmgrLengthOffset},
          {"pdu_trailer", q.pduTrailer},
          {"csca_answer", q.cscaAnswer},
          {"refuse_write_at", q.refuseWriteAt},
          {"phonebook_capacity", q.phonebookCapacity},
          {"reported_locations", q.reportedLocations},
          {"cpbr_plain_names", q.cpbrPlainNames},
          {"cpbr_name_cut", q.cpbrNameCut},
          {"cpbr_grouped_numbers", q.cpbrGroupedNumbers},
          {"cpbr_garbage_at", q.cpbrGarbageAt},
          {"cpbr_single_locations", q.cpbrSingleLocations},
          {"cpbr_range_repeats", q.cpbrRangeRepeats},
          {"answer_delay_ms", q.answerDelayMs},
          {"no_cmee", q.noCmee},
          {"v250_line_editing", q.v250LineEditing},
          {"single_command_lines", q.singleCommandLines},
          {"sbnr_empty", q.sbnrEmpty},
          {"cpbr_range_limit", q.cpbrRangeLimit},
          {"identity_named", q.identityNamed},
          {"cpbr_plus_by_type", q.cpbrPlusByType},
          {"cscs_list", q.cscsList}};
}

IrmcState ReadIrmc(const json& v, IrmcState irmc) {
  CheckKeys(v, "irmc", {"level", "serial", "database_id", "change_counter", "next_luid", "luids", "log",
                        "log_limit", "log_start", "packet_size", "connection_id", "luid_in_cards", "broken_cards", "split_names", "tells_level_3",
                        "unlabelled_text", "get_name_restarts", "information_level", "strict_change_counter",
                        "lf_cards", "photo_cards", "pager_cards", "wrapped_cards", "counter_modulus",
                        "length_header", "short_object_cards", "short_object_cuts_card",
                        "log_star_after_entries", "shared_luid_cards", "luid_length", "static_index", "length_excess"});
  if (v.contains("level")) {
    irmc.level = Integer(v["level"], "irmc.level", 2, 4);
    if (irmc.level == 3) Refuse("irmc.level", "must be 2 or 4");
  }
  if (v.contains("serial")) irmc.serial = QuotableText(v["serial"], "irmc.serial", 40);
  if (v.contains("database_id")) irmc.databaseId = QuotableText(v["database_id"], "irmc.database_id", 40);
  if (v.contains("change_counter"))
    irmc.changeCounter = static_cast<uint32_t>(Counter(v["change_counter"], "irmc.change_counter"));
  if (v.contains("counter_modulus"))
    irmc.counterModulus = static_cast<uint32_t>(Integer(v["counter_modulus"], "irmc.counter_modulus", 0, 65536));
  if (v.contains("length_header")) {
    if (!v["length_header"].is_boolean()) Refuse("irmc.length_header", "expected true or false");
    irmc.lengthHeader = v["length_header"].get<bool>();
  }
  if (v.contains("short_object_cards"))
    irmc.shortObjectCards = Integer(v["short_object_cards"], "irmc.short_object_cards", -1, 99999);
  if (v.contains("short_object_cuts_card")) {
    if (!v["short_object_cuts_card"].is_boolean()) Refuse("irmc.short_object_cuts_card", "expected true or false");
    irmc.shortObjectCutsCard = v["short_object_cuts_card"].get<bool>();
  }
  if (v.contains("next_luid")) irmc.nextLuid = Integer(v["next_luid"], "irmc.next_luid", 1, 99999999);
  if (v.contains("log_limit")) irmc.logLimit = Integer(v["log_limit"], "irmc.log_limit", 1, 100000);
  if (v.contains("log_start"))
    irmc.logStart = static_cast<uint32_t>(Counter(v["log_start"], "irmc.log_start"));
  if (v.contains("packet_size")) irmc.packetSize = Integer(v["packet_size"], "irmc.packet_size", 255, 8192);
  if (v.contains("connection_id")) {
    if (!v["connection_id"].is_boolean()) Refuse("irmc.connection_id", "expected true or false");
    irmc.connectionId = v["connection_id"].get<bool>();
  }
  if (v.contains("luid_in_cards")) {
    if (!v["luid_in_cards"].is_boolean()) Refuse("irmc.luid_in_cards", "expected true or false");
    irmc.luidInCards = v["luid_in_cards"].get<bool>();
  }
  if (v.contains("get_name_restarts")) {
    if (!v["get_name_restarts"].is_boolean()) Refuse("irmc.get_name_restarts", "expected true or false");
    irmc.getNameRestarts = v["get_name_restarts"].get<bool>();
  }
  if (v.contains("tells_level_3")) {
    if (!v["tells_level_3"].is_boolean()) Refuse("irmc.tells_level_3", "expected true or false");
    irmc.tellsLevel3 = v["tells_level_3"].get<bool>();
  }
  if (v.contains("unlabelled_text")) {
    if (!v["unlabelled_text"].is_boolean()) Refuse("irmc.unlabelled_text", "expected true or false");
    irmc.unlabelledText = v["unlabelled_text"].get<bool>();
  }
  if (v.contains("information_level"))
    irmc.informationLevel = Integer(v["information_level"], "irmc.information_level", 0, 255);
  if (v.contains("strict_change_counter")) {
    if (!v["strict_change_counter"].is_boolean()) Refuse("irmc.strict_change_counter", "expected true or false");
    irmc.strictChangeCounter = v["strict_change_counter"].get<bool>();
  }
  if (v.contains("lf_cards")) {
    if (!v["lf_cards"].is_boolean()) Refuse("irmc.lf_cards", "expected true or false");
    irmc.lfCards = v["lf_cards"].get<bool>();
  }
  if (v.contains("split_names")) {
    if (!v["split_names"].is_boolean()) Refuse("irmc.split_names", "expected true or false");
    irmc.splitNames = v["split_names"].get<bool>();
  }
  if (v.contains("broken_cards")) {
    if (!v["broken_cards"].is_array()) Refuse("irmc.broken_cards", "expected an array");
    irmc.brokenCards.clear();
    for (const json& l : v["broken_cards"]) irmc.brokenCards.push_back(Integer(l, "irmc.broken_cards", 1, 99999));
  }
  if (v.contains("wrapped_cards")) {
    if (!v["wrapped_cards"].is_array()) Refuse("irmc.wrapped_cards", "expected an array");
    irmc.wrappedCards.clear();
    for (const json& l : v["wrapped_cards"]) irmc.wrappedCards.push_back(Integer(l, "irmc.wrapped_cards", 1, 99999));
  }
  if (v.contains("photo_cards")) {
    if (!v["photo_cards"].is_array()) Refuse("irmc.photo_cards", "expected an array");
    irmc.photoCards.clear();
    for (const json& l : v["photo_cards"]) irmc.photoCards.push_back(Integer(l, "irmc.photo_cards", 1, 99999));
  }
  if (v.contains("log_star_after_entries")) {
    if (!v["log_star_after_entries"].is_boolean()) Refuse("irmc.log_star_after_entries", "expected true or false");
    irmc.logStarAfterEntries = v["log_star_after_entries"].get<bool>();
  }
  if (v.contains("length_excess")) irmc.lengthExcess = Integer(v["length_excess"], "irmc.length_excess", 0, 99999);
  if (v.contains("static_index")) {
    if (!v["static_index"].is_boolean()) Refuse("irmc.static_index", "expected true or false");
    irmc.staticIndex = v["static_index"].get<bool>();
  }
  if (v.contains("luid_length")) irmc.luidLength = Integer(v["luid_length"], "irmc.luid_length", 1, 240);
  if (v.contains("shared_luid_cards")) {
    if (!v["shared_luid_cards"].is_array()) Refuse("irmc.shared_luid_cards", "expected an array");
    irmc.sharedLuidCards.clear();
    for (const json& l : v["shared_luid_cards"])
      irmc.sharedLuidCards.push_back(Integer(l, "irmc.shared_luid_cards", 1, 99999));
  }
  if (v.contains("pager_cards")) {
    if (!v["pager_cards"].is_array()) Refuse("irmc.pager_cards", "expected an array");
    irmc.pagerCards.clear();
    for (const json& l : v["pager_cards"]) irmc.pagerCards.push_back(Integer(l, "irmc.pager_cards", 1, 99999));
  }
  auto luidText = [](const json& t, const std::string& field) {
    std::string luid = QuotableText(t, field, 240);
    for (char c : luid)
      if (c == '/' || c == '\\' || c == ':' || c == ' ') Refuse(field, "not a LUID");
    return luid;
  };
  if (v.contains("luids")) {
    const json& l = v["luids"];
    if (!l.is_object()) Refuse("irmc.luids", "expected an object");
    irmc.luids.clear();
    for (auto it = l.begin(); it != l.end(); ++it) {
      std::string field = "irmc.luids." + it.key();
      int location = 0;
      for (char c : it.key()) {
        if (c < '0' || c > '9' || location > 99999) Refuse(field, "not a location");
        location = location * 10 + (c - '0');
      }
      irmc.luids[location] = luidText(it.value(), field);
    }
  }
  if (v.contains("log")) {
    const json& l = v["log"];
    if (!l.is_array()) Refuse("irmc.log", "expected an array");
    irmc.log.clear();
    for (size_t i = 0; i < l.size(); ++i) {
      std::string path = "irmc.log[" + std::to_string(i) + "]";
      CheckKeys(l[i], path, {"kind", "change_counter", "luid"});
      IrmcLogEntry e;
      std::string kind = String(Require(l[i], "kind", path), path + ".kind");
      if (kind != "H" && kind != "D") Refuse(path + ".kind", "must be \"H\" or \"D\"");
      e.kind = kind[0];
      e.changeCounter = static_cast<uint32_t>(Counter(Require(l[i], "change_counter", path), path + ".change_counter"));
      e.luid = luidText(Require(l[i], "luid", path), path + ".luid");
      irmc.log.push_back(e);
    }
  }
  return irmc;
}

PhoneState Parse(const json& root) {
  CheckKeys(root, "", {"identity", "operator", "signal", "battery", "phonebook", "messages", "message_capacity",
                       "service_centre", "charsets", "sent", "quirks", "irmc", "binary_objects"});
  PhoneState s = PhoneState::Default();
  if (root.contains("identity")) {
    const json& id = root["identity"];
    CheckKeys(id, "identity", {"manufacturer", "model", "revision", "imei", "imsi"});
    if (id.contains("manufacturer")) s.identity.manufacturer = QuotableText(id["manufacturer"], "identity.manufacturer", 64);
    if (id.contains("model")) s.identity.model = QuotableText(id["model"], "identity.model", 64);
    if (id.contains("revision")) s.identity.revision = QuotableText(id["revision"], "identity.revision", 64);
    if (id.contains("imei")) s.identity.imei = Digits(id["imei"], "identity.imei", 14, 17);
    if (id.contains("imsi")) s.identity.imsi = Digits(id["imsi"], "identity.imsi", 6, 15);
  }
  if (root.contains("operator")) {
    const json& op = root["operator"];
    CheckKeys(op, "operator", {"code", "name"});
    if (op.contains("code")) s.network.code = Digits(op["code"], "operator.code", 5, 6);
    if (op.contains("name")) s.network.name = QuotableText(op["name"], "operator.name", 64);
  }
  if (root.contains("signal")) {
    s.signal = Integer(root["signal"], "signal", 0, 99);
    if (s.signal > 31 && s.signal != 99) Refuse("signal", "must be 0..31 or 99");
  }
  if (root.contains("battery")) s.battery = Integer(root["battery"], "battery", 0, 100);
  if (root.contains("service_centre")) {
    s.serviceCentre = String(root["service_centre"], "service_centre");
    if (!IsPhonebookNumber(s.serviceCentre) || s.serviceCentre.size() > 21) Refuse("service_centre", "not a dial string");
  }
  if (root.contains("quirks")) s.quirks = ReadQuirks(root["quirks"]);
  if (root.contains("binary_objects")) {
    std::string why = s.binaryObjects.Read(root["binary_objects"]);
    if (!why.empty()) throw FieldError{why};
  }
  if (root.contains("charsets")) {
    const json& cs = root["charsets"];
    if (!cs.is_array()) Refuse("charsets", "expected an array");
    s.charsets.clear();
    for (size_t i = 0; i < cs.size(); ++i) {
      std::string name = String(cs[i], "charsets[" + std::to_string(i) + "]");
      if (!CharsetByName(name)) Refuse("charsets[" + std::to_string(i) + "]", "unknown character set \"" + name + "\"");
      s.charsets.push_back(CharsetName(*CharsetByName(name)));
    }
    if (std::find(s.charsets.begin(), s.charsets.end(), "GSM") == s.charsets.end())
      Refuse("charsets", "must hold \"GSM\"");
  }
  if (root.contains("phonebook")) {
    const json& pb = root["phonebook"];
    if (!pb.is_object()) Refuse("phonebook", "expected an object");
    for (auto it = pb.begin(); it != pb.end(); ++it) {
      if (!KnownMemory(it.key())) Refuse("phonebook." + it.key(), "unknown memory");
      s.phonebooks[it.key()] = ReadPhonebook(it.value(), "phonebook." + it.key(), s.phonebooks[it.key()]);
    }
  }
  if (root.contains("message_capacity")) {
    const json& mc = root["message_capacity"];
    CheckKeys(mc, "message_capacity", {"SM", "ME"});
    for (auto it = mc.begin(); it != mc.end(); ++it)
      s.messageCapacity[it.key()] = Integer(it.value(), "message_capacity." + it.key(), 1, 999);
  }
  if (root.contains("messages")) {
    const json& ms = root["messages"];
    if (!ms.is_array()) Refuse("messages", "expected an array");
    for (size_t i = 0; i < ms.size(); ++i) {
      std::string path = "messages[" + std::to_string(i) + "]";
      StoredMessage msg = ReadMessage(ms[i], path, s);
      if (s.FindMessage(msg.store, msg.index)) Refuse(path + ".index", "index used twice in " + msg.store);
      s.AddMessage(msg);
    }
  }
  if (root.contains("sent")) {
    const json& sent = root["sent"];
    if (!sent.is_array()) Refuse("sent", "expected an array");
    for (size_t i = 0; i < sent.size(); ++i) {
      std::string path = "sent[" + std::to_string(i) + "]";
      CheckKeys(sent[i], path, {"reference", "pdu", "text_mode"});
      SentMessage m;
      m.reference = Integer(Require(sent[i], "reference", path), path + ".reference", 0, 255);
      m.pdu = String(Require(sent[i], "pdu", path), path + ".pdu");
      if (!FromHex(m.pdu)) Refuse(path + ".pdu", "not hex octets");
      if (sent[i].contains("text_mode")) {
        if (!sent[i]["text_mode"].is_boolean()) Refuse(path + ".text_mode", "expected true or false");
        m.textMode = sent[i]["text_mode"].get<bool>();
      }
      s.sent.push_back(m);
    }
  }
  if (root.contains("irmc")) s.irmc = ReadIrmc(root["irmc"], s.irmc);
  return s;
}

}  // namespace

size_t ServiceCodeLength(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && i < 2 && (s[i] == '*' || s[i] == '#')) ++i;
  if (i == 0) return 0;
  const size_t digits = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i == digits || i - digits > 3 || i >= s.size() || (s[i] != '*' && s[i] != '#')) return 0;
  return i + 1;
}

bool IsPhonebookNumber(std::string_view s) {
  // 27.007: an international number's "+" comes after a leading service code.
  const size_t plusAt = s.size() > ServiceCodeLength(s) && s[ServiceCodeLength(s)] == '+' ? ServiceCodeLength(s) : 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    bool ok = (c >= '0' && c <= '9') || c == '*' || c == '#' || c == 'p' || c == 'P' || c == 'w' || c == 'W' ||
              (c == '+' && i == plusAt);
    if (!ok) return false;
  }
  return true;
}

bool Phonebook::NameFits(std::u16string_view name) const {
  if (IsGsmText(name)) return GsmSeptets(name) <= static_cast<size_t>(textLength);
  return name.size() * 2 + 1 <= static_cast<size_t>(textLength);
}

bool Phonebook::ReadOnly() const { return memory == "LD" || memory == "DC" || memory == "MC" || memory == "RC"; }

int Phonebook::FirstFree() const {
  for (int i = 1; i <= size; ++i)
    if (!entries.count(i)) return i;
  return 0;
}

PhoneState PhoneState::Default() {
  PhoneState s;
  for (const auto& d : kMemories) {
    Phonebook& b = s.phonebooks[d.memory];
    b.memory = d.memory;
    b.size = d.size;
    b.numberLength = d.numberLength;
    b.textLength = d.textLength;
  }
  return s;
}

std::optional<PhoneState> PhoneState::FromJson(std::string_view text, std::string* error) {
  try {
    json root = json::parse(text.begin(), text.end());
    return Parse(root);
  } catch (const FieldError& e) {
    if (error) *error = e.text;
  } catch (const json::exception& e) {
    if (error) *error = std::string("state: not JSON: ") + e.what();
  }
  return std::nullopt;
}

std::optional<PhoneState> PhoneState::FromFile(const std::string& path, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!platform::ReadWholeFile(path, bytes, 16u << 20)) {
    if (error) *error = path + ": cannot read";
    return std::nullopt;
  }
  std::string text(bytes.begin(), bytes.end());
  auto s = FromJson(text, error);
  if (!s && error) *error = path + ": " + *error;
  return s;
}

std::string PhoneState::ToJson() const {
  ordered_json root;
  root["identity"] = {{"manufacturer", identity.manufacturer}, {"model", identity.model},
                      {"revision", identity.revision},         {"imei", identity.imei},
                      {"imsi", identity.imsi}};
  root["operator"] = {{"code", network.code}, {"name", network.name}};
  root["signal"] = signal;
  root["battery"] = battery;
  ordered_json books = ordered_json::object();
  for (const auto& d : kMemories) {
    auto it = phonebooks.find(d.memory);
    if (it == phonebooks.end()) continue;
    const Phonebook& b = it->second;
    ordered_json entries = ordered_json::array();
    for (const auto& [index, e] : b.entries) {
      entries.push_back({{"index", e.index}, {"number", e.number}, {"type", e.type}, {"name", TextToUtf8(e.name)}});
      if (!e.cpbrName.empty()) entries.back()["cpbr_name"] = e.cpbrName;
    }
    books[d.memory] = {{"size", b.size}, {"number_length", b.numberLength}, {"text_length", b.textLength},
                       {"entries", entries}};
  }
  root["phonebook"] = books;
  ordered_json capacity = ordered_json::object();
  for (const auto& [store, n] : messageCapacity) capacity[store] = n;
  root["message_capacity"] = capacity;
  ordered_json msgs = ordered_json::array();
  for (const auto& m : messages) {
    msgs.push_back({{"store", m.store}, {"index", m.index}, {"status", m.status}, {"pdu", m.pdu}});
    if (m.damaged) msgs.back()["damaged"] = true;
  }
  root["messages"] = msgs;
  root["service_centre"] = serviceCentre;
  root["charsets"] = charsets;
  root["quirks"] = QuirksToJson(quirks);
  ordered_json out = ordered_json::array();
  for (const auto& m : sent) out.push_back({{"reference", m.reference}, {"pdu", m.pdu}, {"text_mode", m.textMode}});
  root["sent"] = out;
  ordered_json luids = ordered_json::object();
  for (const auto& [location, luid] : irmc.luids) luids[std::to_string(location)] = luid;
  ordered_json log = ordered_json::array();
  for (const auto& e : irmc.log)
    log.push_back({{"kind", std::string(1, e.kind)}, {"change_counter", e.changeCounter}, {"luid", e.luid}});
  root["irmc"] = {{"level", irmc.level},           {"serial", irmc.serial},
                  {"database_id", irmc.databaseId}, {"change_counter", irmc.changeCounter},
                  {"next_luid", irmc.nextLuid},     {"luids", luids},
                  {"log", log},                     {"log_limit", irmc.logLimit},
                  {"log_start", irmc.logStart},     {"packet_size", irmc.packetSize},
                  {"connection_id", irmc.connectionId}, {"luid_in_cards", irmc.luidInCards},
                  {"broken_cards", irmc.brokenCards}, {"split_names", irmc.splitNames},
                  {"tells_level_3", irmc.tellsLevel3}, {"get_name_restarts", irmc.getNameRestarts},
                  {"unlabelled_text", irmc.unlabelledText}, {"information_level", irmc.informationLevel},
                  {"strict_change_counter", irmc.strictChangeCounter}, {"lf_cards", irmc.lfCards}, {"photo_cards", irmc.photoCards},
                  {"pager_cards", irmc.pagerCards}, {"wrapped_cards", irmc.wrappedCards},
                  {"counter_modulus", irmc.counterModulus}, {"length_header", irmc.lengthHeader},
                  {"short_object_cards", irmc.shortObjectCards}, {"short_object_cuts_card", irmc.shortObjectCutsCard},
                  {"log_star_after_entries", irmc.logStarAfterEntries}, {"shared_luid_cards", irmc.sharedLuidCards},
                  {"luid_length", irmc.luidLength}, {"static_index", irmc.staticIndex},
                  {"length_excess", irmc.lengthExcess}};
  if (binaryObjects.enabled) root["binary_objects"] = binaryObjects.ToJson();
  return root.dump(2) + "\n";
}

bool PhoneState::SaveFile(const std::string& path) const {
  std::string text = ToJson();
  return platform::WriteFileAtomically(path, text.data(), text.size());
}

Phonebook* PhoneState::FindPhonebook(std::string_view memory) {
  auto it = phonebooks.find(std::string(memory));
  return it == phonebooks.end() ? nullptr : &it->second;
}

const Phonebook* PhoneState::FindPhonebook(std::string_view memory) const {
  auto it = phonebooks.find(std::string(memory));
  return it == phonebooks.end() ? nullptr : &it->second;
}

StoredMessage* PhoneState::FindMessage(std::string_view store, int index) {
  for (auto& m : messages)
    if (m.store == store && m.index == index) return &m;
  return nullptr;
}

int PhoneState::MessageCount(std::string_view store) const {
  return static_cast<int>(std::count_if(messages.begin(), messages.end(), [&](const StoredMessage& m) { return m.store == store; }));
}

int PhoneState::Capacity(std::string_view store) const {
  auto it = messageCapacity.find(std::string(store));
  return it == messageCapacity.end() ? 0 : it->second;
}

int PhoneState::AddMessage(StoredMessage message) {
  int capacity = Capacity(message.store);
  if (message.index == 0) {
    for (int i = 1; i <= capacity && message.index == 0; ++i)
      if (!FindMessage(message.store, i)) message.index = i;
  }
  if (message.index < 1 || message.index > capacity || FindMessage(message.store, message.index)) return 0;
  auto pos = std::find_if(messages.begin(), messages.end(), [&](const StoredMessage& m) {
    return m.store > message.store || (m.store == message.store && m.index > message.index);
  });
  int index = message.index;
  messages.insert(pos, std::move(message));
  return index;
}

bool PhoneState::DeleteMessage(std::string_view store, int index) {
  auto it = std::find_if(messages.begin(), messages.end(),
                         [&](const StoredMessage& m) { return m.store == store && m.index == index; });
  if (it == messages.end()) return false;
  messages.erase(it);
  return true;
}

}  // namespace phonesim
