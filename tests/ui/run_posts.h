#pragma once

#include "support/manual_dispatcher.h"

#include <QTest>

namespace zorvex::testing {

// Runs what workers post through the manual dispatcher, and Qt's own events, until `done`
// holds; false when it has not within twenty seconds.
template <typename Predicate>
bool run_posts_until(ManualDispatcher& dispatcher, Predicate done) {
  return QTest::qWaitFor(
      [&] {
        dispatcher.run_due();
        return done();
      },
      20000);
}

}  // namespace zorvex::testing
