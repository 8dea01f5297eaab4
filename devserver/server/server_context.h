#pragma once

#include "content/demo_catalogue.h"
#include "content/demo_content.h"
#include "content/publisher_key.h"
#include "core/clock.h"
#include "server/server_options.h"
#include "state/account_store.h"
#include "state/sqlite_db.h"

#include <httplib.h>

#include <atomic>
#include <string>

namespace zorvex::devserver {

// What a handler file gets when it registers its routes. Everything here outlives the routes.
// An area that keeps state of its own creates its tables in `db` and owns its store (captured by
// its handlers).
struct ServerContext {
  httplib::Server& routes;
  const ServerOptions& options;
  Clock& clock;
  SqliteDb& db;
  AccountStore& accounts;
  const DemoContent& content;
  const DemoCatalogue& catalogue;
  const PublisherKey& publisher;
  std::string origin;  // https://127.0.0.1:{port}
  // Set when the server stops: long answers (archive bodies) end early instead of holding stop().
  const std::atomic<bool>& stopping;
  // The radio's stream host: plain HTTP on a port of its own.
  httplib::Server& stream_routes;
  std::string stream_origin;  // http://127.0.0.1:{stream port}
};

}  // namespace zorvex::devserver
