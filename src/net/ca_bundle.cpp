/*
 * Holds the process-wide PEM bundle path in one mutex-guarded string; readers get a copy, so a
 * later change does not touch what they hold.
 */
#include "net/http_client.h"

#include <mutex>

namespace zorvex::net {
namespace {

struct CaBundle {
  std::mutex mutex;
  std::string file;
};

CaBundle& bundle() {
  static CaBundle instance;
  return instance;
}

}  // namespace

void set_ca_bundle(std::string pem_file) {
  std::lock_guard lock(bundle().mutex);
  bundle().file = std::move(pem_file);
}

std::string ca_bundle() {
  std::lock_guard lock(bundle().mutex);
  return bundle().file;
}

}  // namespace zorvex::net
