/*
 * Pins the exact JSON text that page_envelope and page_refusal produce, so even a changed key
 * order or an added space fails here. Table rows drive the envelope for success and failure; a
 * separate test gives the refusal plain text, which it has to quote itself.
 */
#include "platform/page_reply.hpp"

#include <gtest/gtest.h>

#include <string>
#include "support/case_name.hpp"

namespace vault::platform {
namespace {

struct EnvelopeCase {
  const char* name;
  bool ok;
  // Already JSON text, placed in the envelope as it is: a plain message must bring its own quotes,
  // as the failure_text row does.
  const char* json;
  const char* expected;
};

class PageEnvelopeTest : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(PageEnvelopeTest, WrapsTheValueAsThePageReadsIt) {
  const EnvelopeCase& c = GetParam();
  EXPECT_EQ(page_envelope(c.ok, c.json).view(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageEnvelopeTest,
    ::testing::Values(
        EnvelopeCase{"value", true, R"({"id":"x","password":"hunter2"})",
                     R"({"ok":true,"value":{"id":"x","password":"hunter2"}})"},
        EnvelopeCase{"null_value", true, "null", R"({"ok":true,"value":null})"},
        EnvelopeCase{"failure_object", false, R"({"code":"VaultLocked","message":"The vault is locked."})",
                     R"({"ok":false,"error":{"code":"VaultLocked","message":"The vault is locked."}})"},
        EnvelopeCase{"failure_text", false, R"("no such command")", R"({"ok":false,"error":"no such command"})"}),
    vault::test::CaseName{});

TEST(PageRefusalTest, QuotesTheTextAsAJsonString) {
  EXPECT_EQ(page_refusal("The page may not use the shell.").view(),
            R"({"ok":false,"error":"The page may not use the shell."})");
  // The input holds real quotes and a real newline; the raw string expects each as a backslash
  // escape.
  EXPECT_EQ(page_refusal("a \"quoted\"\nline").view(), R"({"ok":false,"error":"a \"quoted\"\nline"})");
}

}  // namespace
}  // namespace vault::platform
