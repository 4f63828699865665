#include "platform/linux/page_bridge_script.hpp"

namespace vault::platform::gtk {

std::string_view page_bridge_script() {
  // Runs before any page script and keeps the values it finds then: the message handler with
  // its bound postMessage, the Promise constructor, JSON.stringify and JSON.parse, so replacing
  // window.webkit or those globals later does not reach the bridge. Properties are still read
  // on each call: Promise.reject, Array.isArray, setTimeout and the methods of Map and of
  // promises are as the page has left them. Events come back as the answers of one outstanding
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
  var NO_ANSWER = "The shell gave no answer.";

  function badArguments(cmd, reason) {
    return PromiseCtor.reject("Invalid arguments for command " + cmd + ": " + reason + ".");
  }

  // The shell answers with the envelope's JSON text, parsed here: one string crosses to the
  // page far faster than the same reply built as script values in the shell and copied over.
  function send(message) {
    return post(message).then(function (text) {
      if (typeof text !== "string") throw NO_ANSWER;
      var reply;
      try { reply = parse(text); } catch (error) { throw "The shell could not read the reply."; }
      if (reply !== null && typeof reply === "object" && reply.ok === true) return reply.value;
      throw (reply !== null && typeof reply === "object" && "error" in reply) ? reply.error : NO_ANSWER;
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
        return badArguments(cmd, "expected an object");
      }
      var text;
      try { text = stringify(args); } catch (error) {
        return badArguments(cmd, "not serialisable");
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
