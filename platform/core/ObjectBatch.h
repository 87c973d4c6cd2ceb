#pragma once
// Room for many objects of one size made at once, as when a file of records
// is read: blocks whose pages are populated with one call each (a page fault
// for every 4 KB costs as much as reading what fills it), handed out one
// room at a time. Every room goes back through FreeObjectRoom, which returns
// a block once all of its rooms are free and hands memory of no batch to
// operator delete; a class whose objects may live in rooms frees them so.
#include <cstddef>

namespace platform {

class ObjectBatch {
 public:
  // Rooms of objectSize bytes (aligned for any object) for count objects.
  ObjectBatch(size_t objectSize, size_t count);
  // The rooms not handed out go back.
  ~ObjectBatch();
  ObjectBatch(const ObjectBatch&) = delete;
  ObjectBatch& operator=(const ObjectBatch&) = delete;

  // The next room, or null once count were handed out or memory ran out.
  void* Next();

  struct Block;

 private:
  size_t m_nSize;
  size_t m_nLeft;
  Block* m_pBlock = nullptr;
  size_t m_nUsed = 0;  // rooms of the current block handed out
};

// Frees memory from an ObjectBatch room or from operator new.
void FreeObjectRoom(void* p) noexcept;
// The blocks not given back yet (each holds a room in use, or its batch is there).
size_t HeldObjectBlocks();

}  // namespace platform
