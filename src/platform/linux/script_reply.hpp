// script_reply.hpp — WebKit's answer to one page message, held: a reference to the
// WebKitScriptMessageReply and to the JSCContext its value is built in, released together.
// Main thread only: made, sent and destroyed there.
#pragma once

#include <memory>

#include "platform/page_reply.hpp"

typedef struct _JSCContext JSCContext;
typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;

namespace vault::platform::gtk {

class ScriptReply final : public PageReplySink {
 public:
  // Takes its own references to both.
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context);
  ~ScriptReply() override;
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;

  // Sends the envelope's JSON text as one string; the bridge script parses it (and answers a
  // text it cannot read as the shell's own failure).
  void send(const core::SecretString& envelope) override;

 private:
  struct Release {
    void operator()(WebKitScriptMessageReply* reply) const;
    void operator()(JSCContext* context) const;
  };

  std::unique_ptr<WebKitScriptMessageReply, Release> reply_;
  std::unique_ptr<JSCContext, Release> context_;
};

}  // namespace vault::platform::gtk
