#include "platform/linux/page_bridge_script.hpp"

namespace vault::platform::gtk {

std::string_view page_bridge_script() {
  // Captures the channel before any page script runs, so later changes to window.webkit or
  // to the globals do not reach it. Events come back as the answers of one outstanding
  // "events" message, so the page gains no global entry point beyond the frozen object.
  static constexpr std::string_view SCRIPT = R"JS((function () {
  "use strict";
  if (window.__TARVOKSEAL__ !== undefined) return;
  var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tarvokseal;
  if (!channel) return;
  var post = channel.postMessage.bind(channel);
  var PromiseCtor = Promise;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var listeners = new Map();
  var polling = false;

  // The shell answers with the envelope's JSON text, parsed here: one string crosses to the
  // page far faster than the same reply built as script values in the shell and copied over.
  function send(message) {
    return post(message).then(function (text) {
      if (typeof text !== "string") throw "The shell gave no answer.";
      var reply;
      try { reply = parse(text); } catch (error) { throw "The shell could not read the reply."; }
      if (reply !== null && typeof reply === "object" && reply.ok === true) return reply.value;
      throw (reply !== null && typeof reply === "object" && "error" in reply) ? reply.error : "The shell gave no answer.";
    });
  }

  function poll() {
    polling = true;
    send({ op: "events" }).then(function (batch) {
      poll();
      for (var i = 0; i < batch.length; i++) {
        var entry = batch[i];
        listeners.forEach(function (listener) {
          if (listener.event !== entry.event) return;
          try { listener.handler(entry.payload); } catch (error) { setTimeout(function () { throw error; }, 0); }
        });
      }
    }, function () { polling = false; });
  }

  var bridge = Object.freeze({
    invoke: function (cmd, args) {
      if (typeof cmd !== "string") return PromiseCtor.reject("A command name must be a text.");
      if (args === undefined) args = {};
      if (args === null || typeof args !== "object" || Array.isArray(args)) {
        return PromiseCtor.reject("Invalid arguments for command " + cmd + ": expected an object.");
      }
      var text;
      try { text = stringify(args); } catch (error) {
        return PromiseCtor.reject("Invalid arguments for command " + cmd + ": not serialisable.");
      }
      return send({ op: "invoke", cmd: cmd, args: text });
    },
    subscribe: function (event, handler) {
      if (typeof event !== "string" || typeof handler !== "function") {
        return PromiseCtor.reject("subscribe needs an event name and a handler.");
      }
      return send({ op: "subscribe", event: event }).then(function (id) {
        listeners.set(id, { event: event, handler: handler });
        if (!polling) poll();
        return id;
      });
    },
    unsubscribe: function (event, id) {
      var listener = listeners.get(id);
      if (listener !== undefined && listener.event === event) listeners.delete(id);
      return send({ op: "unsubscribe", event: event, id: id }).then(function () { return undefined; });
    }
  });
  Object.defineProperty(window, "__TARVOKSEAL__", { value: bridge, writable: false, configurable: false, enumerable: false });
})();
)JS";
  return SCRIPT;
}

}  // namespace vault::platform::gtk
