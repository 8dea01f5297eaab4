/*
 * Checks that path segments and query values get the same percent-encoding, and that segments are
 * encoded one by one as they are joined to a base URL.
 */
#include "net/url.h"

#include <gtest/gtest.h>

namespace zorvex::net {
namespace {

TEST(Url, PathSegmentsKeepOnlyUnreservedCharacters) {
  const struct {
    std::string_view raw;
    std::string_view encoded;
  } cases[] = {
      {"a/../b", "a%2F..%2Fb"},
      {"Łódź", "%C5%81%C3%B3d%C5%BA"},
      {"jan kowalski", "jan%20kowalski"},
      {"~-._", "~-._"},
      {"Az09", "Az09"},
      {"a?b#c%d+e&f=g", "a%3Fb%23c%25d%2Be%26f%3Dg"},
      {"", ""},
  };
  // Encoding works on bytes: the two UTF-8 bytes of "Ł" become %C5%81.
  for (const auto& c : cases) {
    EXPECT_EQ(encode_path_segment(c.raw), c.encoded) << c.raw;
    EXPECT_EQ(encode_query_value(c.raw), c.encoded) << c.raw;
  }
}

TEST(Url, SegmentsAreJoinedOneEach) {
  EXPECT_EQ(url_with_segments("https://h", {"api", "users", "a/../b", "library"}),
            "https://h/api/users/a%2F..%2Fb/library");
  // A slash ending the base is not doubled.
  EXPECT_EQ(url_with_segments("https://h/", {"games"}), "https://h/games");
}

}  // namespace
}  // namespace zorvex::net
