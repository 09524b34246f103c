/*
 * Workers draw indices from one shared atomic counter, so a slow call delays only the thread
 * running it.
 */
#include "utils/threads/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaly::utils::threads {

void parallel_for(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& fn) {
  std::atomic<std::size_t> next = 0;
  std::atomic<bool> failed = false;
  std::mutex mutex;
  std::exception_ptr failure;
  const auto work = [&] {
    try {
      // The counter may pass count, as each worker can draw one index too many, which ends its
      // loop without a call.
      for (std::size_t i; !failed && (i = next.fetch_add(1)) < count;) fn(i);
    } catch (...) {
      std::lock_guard lock(mutex);
      if (!failure) failure = std::current_exception();
      failed = true;
    }
  };
  // Includes the caller: count 3 with threads 8 gives 3, so two helpers start.
  const std::size_t wanted = std::min<std::size_t>(std::max(threads, 1u), count);
  std::vector<std::thread> helpers;
  helpers.reserve(wanted > 0 ? wanted - 1 : 0);
  for (std::size_t i = 1; i < wanted; ++i) {
    try {
      helpers.emplace_back(work);
    } catch (...) {
      break;  // the threads started so far share the work
    }
  }
  work();
  // Joining comes before the rethrow because helpers use these locals by reference.
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tessaly::utils::threads
