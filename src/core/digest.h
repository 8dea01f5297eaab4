#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace zorvex {

// MD5 over data given in pieces; hex_digest() is lower-case.
class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  void update(const void* data, std::size_t size);
  std::string hex_digest();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::string md5_hex(std::string_view data);

}  // namespace zorvex
