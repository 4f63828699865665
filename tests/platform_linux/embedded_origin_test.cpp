/*
 * Checks which URIs count as the program's embedded pages. A table runs is_embedded_uri over
 * accepted and refused forms, and a last test feeds the result of embedded_page_uri back into it,
 * so that the builder and the check cannot drift apart.
 */
#include "platform/linux/embedded_origin.hpp"

#include <gtest/gtest.h>

#include <string>
#include "support/case_name.hpp"

namespace vault::platform::gtk {
namespace {

struct OriginCase {
  const char* name;
  const char* uri;
  bool embedded;
};

class EmbeddedOriginTest : public ::testing::TestWithParam<OriginCase> {};

// The view navigates, the scheme serves and the bridge answers only where this says yes.
TEST_P(EmbeddedOriginTest, TellsOurPagesFromAnyOther) {
  const OriginCase& c = GetParam();
  EXPECT_EQ(is_embedded_uri(c.uri), c.embedded) << (c.uri != nullptr ? c.uri : "(null)");
}

// The refused rows include near misses: localhost.example.org would pass a bare prefix test for
// localhost, while a port or user info changes the authority although the host stays the same. The
// https row shows that the right host is not enough without the scheme. Capitals are accepted
// because scheme and host are case-insensitive in a URI.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmbeddedOriginTest,
    ::testing::Values(OriginCase{"entry_page", "tarvokseal://localhost/index.html", true},
                      OriginCase{"asset_with_query", "tarvokseal://localhost/assets/app.js?v=1#top", true},
                      OriginCase{"scheme_and_host_in_capitals", "TARVOKSEAL://LocalHost/index.html", true},
                      OriginCase{"null", nullptr, false},
                      OriginCase{"not_a_uri", "index.html", false},
                      OriginCase{"other_host", "tarvokseal://example.org/index.html", false},
                      OriginCase{"host_that_only_starts_alike", "tarvokseal://localhost.example.org/", false},
                      OriginCase{"with_a_port", "tarvokseal://localhost:8080/index.html", false},
                      OriginCase{"with_user_info", "tarvokseal://user@localhost/index.html", false},
                      OriginCase{"web_page", "https://localhost/index.html", false},
                      OriginCase{"local_file", "file:///etc/passwd", false},
                      OriginCase{"blank_page", "about:blank", false}),
    vault::test::CaseName{});

TEST(EmbeddedPageUriTest, PutsThePageUnderTheOrigin) {
  EXPECT_EQ(embedded_page_uri("index.html"), "tarvokseal://localhost/index.html");
  EXPECT_TRUE(is_embedded_uri(embedded_page_uri("index.html").c_str()));
}

}  // namespace
}  // namespace vault::platform::gtk
