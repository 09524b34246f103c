// Running independent pieces of work on a few threads for the length of one call.
#pragma once

#include <cstddef>
#include <functional>

namespace tessaly::utils::threads {

/// Calls `fn(i)` once for every i in [0, count), on up to `threads` threads (the calling one among them;
/// 0 is taken as 1), and returns when every call has returned. Calls for different i may run at the same
/// time and in any order, so `fn` must only touch what belongs to its i. A thread that cannot be started
/// leaves its share to the others. The first exception thrown by `fn` is rethrown here, after every thread
/// has ended; the indices not yet started by then are skipped.
void parallel_for(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& fn);

}  // namespace tessaly::utils::threads
