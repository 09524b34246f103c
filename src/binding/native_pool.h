// Storage for the native objects that JavaScript instances wrap: per-thread pools of equal slots in
// aligned chunks. Each slot holds a small header (the object's class) right before the object, so the
// wrap entry of an object is found next to the object itself; the chunks a thread owns are known, so an
// address that napi_unwrap gives can be recognised as one of ours before any of our memory is read
// through it.
//
// This is what recognises our own objects instead of napi_type_tag_object, because it pays: on Node
// 20.20 (15-core EPYC) tagging costs about 500-700 ns more per new instance (about 1.2 us instead of
// 0.67 us with napi_wrap alone) and the tag check about 75-140 ns more per receiver (0.15 us instead of
// 0.075 us for napi_unwrap alone), while the chunk lookup here costs a few nanoseconds; every getter
// call pays the receiver check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessaly::binding {

struct ClassId;

/// The wrap entry of one object, right before it in its slot.
struct alignas(16) SlotHeader {
  const ClassId* id = nullptr;      // null while the slot is free
  SlotHeader* next_free = nullptr;  // the next free slot of the chunk, while this one is free
  std::size_t held = 0;             // native bytes reported to the engine for the object, given back when freed
};

/// The pools of one thread. Not thread-safe: used only on the thread of its environment.
class NativePools {
 public:
  static constexpr std::size_t kChunkSize = std::size_t{1} << 18;  // 256 KiB, aligned to its size
  static constexpr std::size_t kAlign = 16;

  NativePools() = default;
  NativePools(const NativePools&) = delete;
  NativePools& operator=(const NativePools&) = delete;
  ~NativePools();

  /// Storage for one object of `size` bytes (at most kMaxObject) of class `id`, 16-byte aligned, with
  /// its header set to {id, null}. Throws std::bad_alloc when memory is exhausted.
  void* allocate(const ClassId& id, std::size_t size);
  /// Gives the storage of a live object back.
  void release(void* object) noexcept;
  /// The header of `object` when it is a live object allocated here, otherwise null. Reads no memory
  /// outside this thread's own chunks.
  SlotHeader* header_of(const void* object) const noexcept;
  /// The header of an object known to be live and allocated here.
  static SlotHeader* header(void* object) noexcept { return static_cast<SlotHeader*>(object) - 1; }

  static constexpr std::size_t kMaxObject = 4096;

 private:
  struct Chunk;
  struct Pool {
    std::size_t slot_size = 0;
    Chunk* current = nullptr;     // where allocations come from
    std::vector<Chunk*> partial;  // other chunks with free slots
  };

  Chunk* new_chunk(Pool& pool);
  void drop_chunk(Chunk* chunk) noexcept;
  bool owns(std::uintptr_t chunk_base) const noexcept;
  void remember(Chunk* chunk);
  void forget(Chunk* chunk) noexcept;

  std::vector<std::unique_ptr<Pool>> pools_;  // by slot size / kAlign
  // Open-addressing set of this thread's chunk bases (linear probing, power-of-two size).
  std::vector<std::uintptr_t> chunk_set_;
  std::size_t chunk_count_ = 0;
};

}  // namespace tessaly::binding
