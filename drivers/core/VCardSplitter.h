#pragma once
// Cuts a phonebook object into its vCards as the bytes arrive, in packets
// of any size. A card runs from its "BEGIN:VCARD" line to its "END:VCARD"
// line, each ended by CR LF or by LF alone (some phones write LF only);
// bytes between cards are dropped. Every card is handed over whole, however
// long; a card beyond the bound makes the splitter fail, so that the caller
// fails the transfer instead of losing the card.
#include <cstddef>
#include <functional>
#include <string>

class VCardSplitter {
 public:
  using CardSink = std::function<void(const std::string& card)>;

  static constexpr size_t kMaxCard = 256 * 1024;

  explicit VCardSplitter(CardSink sink = {}) : sink_(std::move(sink)) {}
  void SetSink(CardSink sink) { sink_ = std::move(sink); }

  void Feed(const unsigned char* data, size_t size);
  // Starts over: a half-received card is dropped, the failure cleared.
  void Reset();
  // A card outgrew kMaxCard: its transfer has to fail.
  bool Failed() const { return failed_; }
  // Bytes of a card begun but not ended (a transfer that ends here lost it).
  bool InsideCard() const { return inside_; }
  int CardsDelivered() const { return delivered_; }

 private:
  void EndOfLine();

  CardSink sink_;
  std::string line_;  // the line being received (outside a card, bounded)
  std::string card_;  // the card being assembled
  bool inside_ = false;
  bool lineTooLong_ = false;
  bool failed_ = false;
  int delivered_ = 0;
};
