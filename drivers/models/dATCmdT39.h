#pragma once
// dATCmdT39: the AT engine of phones that keep their phone-memory phonebook
// as IrMC objects on the same serial link. A vendor command switches the
// phone into OBEX mode; while that mode is on, the link's bytes go to the
// embedded OBEX client. Phone-memory entries are read and written as
// vCards, pictures and eMelody ring tones are uploaded as objects, calls are
// placed, answered and ended with the vendor commands. Everything else is
// the generic AT engine's.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "drivers/core/dATCmd.h"
#include "drivers/core/dObex.h"

class dATCmdT39 : public dATCmd, public dObexOwner {
 public:
  // Command indexes while the phone is switched into OBEX mode.
  static constexpr int kEobexIndex = 200;
  static constexpr int kCprotIndex = 202;

  explicit dATCmdT39(PhoneProfile* profile);
  ~dATCmdT39() override;

  bool init(int quick) override;
  bool unicodePhonebook() const override { return true; }
  void abort() override;
  void putByte(uint8_t byte) override;
  void onLinkLost() override;
  DriverResult execute(DriverCommand command, PhoneRequest* request) override;
  void setObexTarget(PhonebookList* list) override;

  dObex* obex() { return &obex_; }
  // Models 140 and 141 (Philips Fisio 820 and 825): the protocol switch
  // (+CPROT, as gammu's CPROT feature has it), connection ids, their own
  // file names and the generic call and ring-tone commands; the others
  // (Ericsson T39m, R520m, T68, Sony Ericsson T68i, T610, K700i) switch
  // with *EOBEX and use Ericsson's call commands.
  bool connectionIdModels() const { return connectionIdModels_; }

 private:
  bool sendPacket(const uint8_t* bytes, int32_t length);
  bool enterObexMode();
  void onCard(const char* card);
  // The letters of "CONNECT" seen so far while switching (under the lock).
  bool matchConnect(uint8_t byte);

  DriverResult executeCommand(DriverCommand command, PhoneRequest* request);
  DriverResult writeEntry(PhonebookRecord* record);
  DriverResult writeEntryByLuid(PhonebookRecord* record);
  DriverResult readRange(PhoneRequest* request);
  DriverResult prepareIrmc(PhoneRequest* request);
  DriverResult writeLogo(PhoneRequest* request);
  DriverResult writeRingtone(PhoneRequest* request);
  DriverResult dialVendor(PhoneRequest* request);
  DriverResult keypadDial(PhoneRequest* request);
  DriverResult callCommand(const char* text, int command);
  // Opens an IrMC session for a write series when none is; false on failure.
  bool openIrmcSession();
  // Ends the open IrMC session of a write series; false when that failed.
  bool closeIrmcSession();
  // After a failed OBEX request the phone may still be in OBEX mode: the
  // lines are AT again, and the next connect switches once more.
  void dropObexSession();

  dObex obex_;
  dObex::ByteSink byteSink_;
  std::atomic<int32_t> obexMode_{0};
  int32_t cardCounter_ = 0;
  int32_t irmcSessionOpen_ = 0;
  int32_t smsServiceSet_ = 0;

  bool connectionIdModels_ = false;
  // Under the lock.
  size_t connectLength_ = 0;
  bool discardLineEnd_ = false;
  PhonebookList* cardTarget_ = nullptr;
  bool cardsFailed_ = false;  // a card of the running download could not be kept
};
