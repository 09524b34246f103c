// The walk of walker.h spread over several threads, with exactly the entries, order and error
// handling of the sequential walk.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "utils/platform/walker.h"

namespace tessaly::utils::fs {

/// Walks `root` like `walk(root, accept, visit)` does: the same entries, in the same pre-order, with the
/// same pruning and the same per-entry errors (see Walker). Directories are listed by `threads` threads
/// (the calling one among them; 0 is taken as 1), each directory read whole into memory and closed
/// before the next is opened; `visit` is called afterwards, on the calling thread, in walk order.
///
/// Handles: a thread holds one directory handle at a time, except below a directory whose path is too
/// long to be opened by path (PATH_MAX): that thread walks such a subtree itself with a Walker, holding
/// the parent's handle and up to Walker::kMaxOpenDirectories more. At most
/// threads × (1 + Walker::kMaxOpenDirectories) handles are open at once, `threads` on ordinary trees.
///
/// Memory: every accepted entry's name is held until the listing ends, so the walk needs memory in
/// proportion to the tree. A thread that cannot be started leaves its share to the others; an
/// exception thrown while listing (std::bad_alloc) is rethrown on the calling thread after every
/// helper thread has ended, and nothing is visited.
///
/// `keep`, when not null, picks the entries that are visited, on the listing threads: an entry it
/// rejects is not visited and its path is never built, but unlike `accept` it prunes nothing (a
/// directory it rejects is still walked). It must be safe to call from several threads at once.
void parallel_walk(std::string_view root, ComponentFilter accept, unsigned threads,
                   const std::function<void(const WalkEntry&)>& visit, EntryFilter keep = nullptr);

inline constexpr unsigned kMaxWalkThreads = 8;

/// The number of threads the asynchronous walks use, the calling one included: the size of the host's
/// thread pool when the environment sets one (UV_THREADPOOL_SIZE, a whole number from 1 on, as libuv
/// reads it), else the number of processors, in either case at most kMaxWalkThreads. Read once, at the
/// first walk. With 1 the walk is the sequential one, on the calling thread alone.
unsigned default_walk_threads() noexcept;

/// The rule of default_walk_threads for a given setting (`pool_size` null when unset, text ignored when
/// it is not a whole number from 1 on) and processor count (0 when unknown).
unsigned walk_threads_for(const char* pool_size, unsigned hardware) noexcept;

}  // namespace tessaly::utils::fs
