#include "drivers/core/VCardSplitter.h"

#include <string_view>

namespace {

// Outside a card only a line as long as the begin line is of interest.
constexpr size_t kMaxOutsideLine = 64;

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.remove_suffix(1);
  return line;
}

}  // namespace

void VCardSplitter::Reset() {
  line_.clear();
  card_.clear();
  inside_ = false;
  lineTooLong_ = false;
  failed_ = false;
}

void VCardSplitter::Feed(const unsigned char* data, size_t size) {
  if (failed_) return;
  for (size_t i = 0; i < size; ++i) {
    char c = static_cast<char>(data[i]);
    if (inside_) {
      if (card_.size() >= kMaxCard) {
        failed_ = true;
        return;
      }
      card_ += c;
    } else if (line_.size() < kMaxOutsideLine) {
      line_ += c;
    } else {
      lineTooLong_ = true;
    }
    if (c == '\n') EndOfLine();
  }
}

void VCardSplitter::EndOfLine() {
  if (!inside_) {
    if (!lineTooLong_ && Trimmed(line_) == "BEGIN:VCARD") {
      inside_ = true;
      card_ = line_;
    }
    line_.clear();
    lineTooLong_ = false;
    return;
  }
  // The card's last line starts after the previous LF.
  size_t start = 0;
  if (card_.size() >= 2) {
    size_t previous = card_.rfind('\n', card_.size() - 2);
    if (previous != std::string::npos) start = previous + 1;
  }
  if (Trimmed(std::string_view(card_).substr(start)) != "END:VCARD") return;
  inside_ = false;
  ++delivered_;
  std::string card = std::move(card_);
  card_.clear();
  if (sink_) sink_(card);
}
