#include "platform/core/ObjectBatch.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <new>

namespace platform {

struct ObjectBatch::Block {
  char* start = nullptr;
  size_t bytes = 0;
  size_t rooms = 0;
  // Rooms not freed (handed out or not), and one while the batch holds it.
  size_t live = 0;
};

namespace {

// A block is one huge page of the processor (where the kernel gives them):
// the first touch of each 4 KB page costs more than filling it.
constexpr size_t kBlockBytes = size_t{2} << 20;
// Smaller blocks are not worth a huge page each.
constexpr size_t kHugeFrom = kBlockBytes / 2;

// The blocks by their first byte: a room is found by its address.
struct Blocks {
  std::mutex mutex;
  std::map<const char*, ObjectBatch::Block*> byStart;
};

Blocks& AllBlocks() {
  static Blocks* blocks = new Blocks;  // rooms may be freed during the exit
  return *blocks;
}

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

size_t BlockAlignment(size_t bytes) { return bytes >= kHugeFrom ? kBlockBytes : alignof(std::max_align_t); }

// Asks for a huge page and faults every page of the block in one call; on
// a kernel without either the pages fault one by one as they are written.
void Populate(char* start, size_t bytes) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = RoundUp(reinterpret_cast<uintptr_t>(start), page);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + bytes) / page * page;
  if (to <= from) return;
#ifdef MADV_HUGEPAGE
  if (bytes >= kHugeFrom) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
}

// Drops n rooms of a block from its count; the last one returns the block.
void Release(ObjectBatch::Block* block, size_t n) {
  Blocks& all = AllBlocks();
  {
    std::lock_guard<std::mutex> lock(all.mutex);
    block->live -= n;
    if (block->live > 0) return;
    all.byStart.erase(block->start);
  }
  ::operator delete(block->start, std::align_val_t{BlockAlignment(block->bytes)});
  delete block;
}

}  // namespace

ObjectBatch::ObjectBatch(size_t objectSize, size_t count)
    : m_nSize(RoundUp(objectSize == 0 ? 1 : objectSize, alignof(std::max_align_t))), m_nLeft(count) {}

ObjectBatch::~ObjectBatch() {
  if (m_pBlock) Release(m_pBlock, 1 + m_pBlock->rooms - m_nUsed);
}

void* ObjectBatch::Next() {
  if (m_pBlock && m_nUsed == m_pBlock->rooms) {
    Release(m_pBlock, 1);  // all handed out: only frees may return it now
    m_pBlock = nullptr;
  }
  if (!m_pBlock) {
    if (m_nLeft == 0) return nullptr;
    const size_t perBlock = kBlockBytes / m_nSize > 0 ? kBlockBytes / m_nSize : 1;
    const size_t rooms = m_nLeft < perBlock ? m_nLeft : perBlock;
    auto* block = new (std::nothrow) Block;
    // A block of a huge page is the whole page, or it would get none.
    const size_t bytes = rooms * m_nSize >= kHugeFrom ? RoundUp(rooms * m_nSize, kBlockBytes) : rooms * m_nSize;
    char* start =
        block ? static_cast<char*>(::operator new(bytes, std::align_val_t{BlockAlignment(bytes)}, std::nothrow)) : nullptr;
    if (!start) {
      delete block;
      return nullptr;
    }
    Populate(start, bytes);
    block->start = start;
    block->bytes = bytes;
    block->rooms = rooms;
    block->live = rooms + 1;
    {
      Blocks& all = AllBlocks();
      std::lock_guard<std::mutex> lock(all.mutex);
      all.byStart.emplace(start, block);
    }
    m_pBlock = block;
    m_nUsed = 0;
    m_nLeft -= rooms;
  }
  return m_pBlock->start + m_nSize * m_nUsed++;
}

void FreeObjectRoom(void* p) noexcept {
  if (!p) return;
  Blocks& all = AllBlocks();
  ObjectBatch::Block* owner = nullptr;
  {
    std::lock_guard<std::mutex> lock(all.mutex);
    auto it = all.byStart.upper_bound(static_cast<const char*>(p));
    if (it != all.byStart.begin()) {
      --it;
      if (static_cast<const char*>(p) < it->first + it->second->bytes) owner = it->second;
    }
  }
  if (owner)
    Release(owner, 1);
  else
    ::operator delete(p);
}

size_t HeldObjectBlocks() {
  Blocks& all = AllBlocks();
  std::lock_guard<std::mutex> lock(all.mutex);
  return all.byStart.size();
}

}  // namespace platform
