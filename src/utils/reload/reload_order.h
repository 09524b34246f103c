// The order of the reloads of one object: which of several overlapping reloads may replace what the
// object shows, so that it never goes back to an older read.
#pragma once

#include <cstdint>

namespace tessaly::utils::reload {

/// A reload's place among the reloads of one object, taken when the reload begins: greater than every
/// ticket that object gave before. 0 is no reload (what the object was made with).
using Ticket = std::uint64_t;

/// Orders the reloads of one object, those that read at once and those whose read runs elsewhere and
/// comes back later, in any order: what a reload read replaces what the object shows only when no
/// reload begun after it has replaced it already. So of overlapping reloads the one begun latest wins,
/// and a read that comes back after a later one was taken changes nothing.
///
/// A reload that replaces nothing (what it read does not qualify) is never taken, and so holds no
/// reload begun before it back: that one's read, when it comes, is still newer than what is shown.
///
/// Not synchronized: used by the one thread that owns the object. A copy goes on from where the
/// original stood, on its own.
class ReloadOrder {
 public:
  /// The ticket of a reload beginning now.
  [[nodiscard]] Ticket begin() noexcept { return ++begun_; }

  /// Whether what the reload of `ticket` read may replace what the object shows: no reload begun after
  /// it has been taken. When it may, it is taken: the caller replaces the content with it, and from
  /// then on only reloads begun after it can be. Ask only with a read that will replace the content.
  [[nodiscard]] bool take(Ticket ticket) noexcept {
    if (ticket <= taken_) return false;
    taken_ = ticket;
    return true;
  }

  /// The ticket of the reload whose read the object shows; 0 while it shows what it was made with.
  [[nodiscard]] Ticket taken() const noexcept { return taken_; }

 private:
  Ticket begun_ = 0;
  Ticket taken_ = 0;
};

}  // namespace tessaly::utils::reload
