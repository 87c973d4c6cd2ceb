#include "platform/core/ObjectBatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Rooms hold their objects apart, and each block goes back once all its
// rooms are free, in whatever order and whether or not the batch is still
// there: a block given back early the sanitizer build sees as a write into
// it after its free.
TEST(ObjectBatch, RoomsAreApartAndEveryBlockGoesBackOnceItsRoomsAreFree) {
  struct Case {
    const char* name;
    size_t count, taken;
    bool backwards, batchGoesFirst;
  };
  const Case cases[] = {
      {"one block, freed in order while the batch is there", 10, 10, false, false},
      {"several blocks, freed backwards after the batch went", 3000, 3000, true, true},
      {"rooms left untaken, the batch gone first", 3000, 1500, false, true},
      {"none taken", 5, 0, false, false},
  };
  constexpr size_t kWords = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto batch = std::make_unique<platform::ObjectBatch>(kWords * sizeof(uint64_t), c.count);
    std::vector<std::pair<uint64_t*, uint64_t>> rooms;
    for (size_t i = 0; i < c.taken; ++i) {
      auto* room = static_cast<uint64_t*>(batch->Next());
      ASSERT_NE(room, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(room) % alignof(std::max_align_t), 0u);
      std::fill(room, room + kWords, i);
      rooms.emplace_back(room, i);
    }
    if (c.taken == c.count) EXPECT_EQ(batch->Next(), nullptr);
    if (c.batchGoesFirst) batch.reset();
    if (c.backwards) std::reverse(rooms.begin(), rooms.end());
    for (auto [room, value] : rooms) {
      EXPECT_EQ(std::count(room, room + kWords, value), static_cast<long>(kWords));
      room[0] = ~value;  // still the room's own until it is freed
      platform::FreeObjectRoom(room);
    }
    batch.reset();
    EXPECT_EQ(platform::HeldObjectBlocks(), 0u);
  }
  // Memory of no batch goes to operator delete.
  platform::FreeObjectRoom(::operator new(24));
  platform::FreeObjectRoom(nullptr);
}
