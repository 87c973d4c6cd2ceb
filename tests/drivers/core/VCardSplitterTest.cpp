// The card splitter on its own: bounds and the line ends phones write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/core/VCardSplitter.h"

namespace {

std::vector<std::string> Split(const std::string& object, VCardSplitter* out = nullptr) {
  std::vector<std::string> cards;
  VCardSplitter splitter([&](const std::string& card) { cards.push_back(card); });
  splitter.Feed(reinterpret_cast<const unsigned char*>(object.data()), object.size());
  if (out) *out = splitter;
  return cards;
}

TEST(VCardSplitter, CardsAndWhatLiesBetweenThem) {
  struct Case {
    std::string object;
    std::vector<std::string> cards;
  } cases[] = {
      {"BEGIN:VCARD\r\nN:A\r\nEND:VCARD\r\n", {"BEGIN:VCARD\r\nN:A\r\nEND:VCARD\r\n"}},
      {"BEGIN:VCARD\nN:A\nEND:VCARD\n", {"BEGIN:VCARD\nN:A\nEND:VCARD\n"}},
      {"x\r\nBEGIN:VCARD\r\nEND:VCARD\r\nyy\r\nBEGIN:VCARD\nEND:VCARD\n",
       {"BEGIN:VCARD\r\nEND:VCARD\r\n", "BEGIN:VCARD\nEND:VCARD\n"}},
      // A NOTE mentioning the end marker mid-line does not end the card.
      {"BEGIN:VCARD\r\nNOTE:END:VCARD\r\nEND:VCARD\r\n", {"BEGIN:VCARD\r\nNOTE:END:VCARD\r\nEND:VCARD\r\n"}},
      {"BEGIN:VCARD\r\nN:A\r\n", {}},
      {std::string(500, 'z') + "BEGIN:VCARD\r\nEND:VCARD\r\n", {}},  // the begin marker is not at a line start
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.object), c.cards) << c.object;
}

TEST(VCardSplitter, ACardBeyondTheBoundFailsInsteadOfVanishing) {
  std::string huge = "BEGIN:VCARD\r\nNOTE:" + std::string(VCardSplitter::kMaxCard, 'x') + "\r\nEND:VCARD\r\n";
  VCardSplitter state;
  EXPECT_TRUE(Split(huge, &state).empty());
  EXPECT_TRUE(state.Failed());
  state.Reset();
  EXPECT_FALSE(state.Failed());
}

}  // namespace
