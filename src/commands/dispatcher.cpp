/*
 * Turns a named request with JSON arguments into one worker task that ends in one reply. A
 * constant table pairs each command name with a runner, a plain function that reads its arguments,
 * finds the shared AppState if its body needs one, and folds the body's result into a
 * CommandOutcome. Both entry points parse the arguments, find the table entry and start the task,
 * but they differ in the order of the first two steps and in how an unknown name is handled. The
 * parsed arguments are released before the reply is sent.
 */
#include "commands/dispatcher.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "commands/backup_commands.hpp"
#include "commands/command_args.hpp"
#include "commands/command_reply.hpp"
#include "commands/item_commands.hpp"
#include "commands/item_saving.hpp"
#include "commands/session_commands.hpp"
#include "commands/tool_commands.hpp"
#include "commands/totp_commands.hpp"
#include "crypto/secure_memory.hpp"

namespace vault::commands {

namespace {

using Runner = CommandOutcome (*)(const CommandArgs& args, AppHandle& app);

// Adapts bodies that report only success or an error to the Result<JsonReply> that outcome_of is
// given elsewhere: an error is passed on and success becomes JSON null.
core::Result<JsonReply> null_reply(core::Status status) {
  if (!status) return tl::unexpected(std::move(status.error()));
  return json_null_reply();
}

// Runs `body(state)` once the state is found; a missing state is the channel's failure.
template <typename Body>
CommandOutcome with_state(const CommandArgs& args, AppHandle& app, Body body) {
  // The local shared_ptr keeps the state alive until the body has returned, even if the app drops
  // its own reference meanwhile. The body gets a plain reference and must not keep it.
  std::shared_ptr<AppState> state = app.lookup_app_state();
  if (!state) return channel_failure(missing_state_sentence(args.command()));
  return outcome_of(body(*state));
}

// Each runner reads its arguments in the table's order; the first failure ends it before the
// state is looked up or the body runs.
#define VAULT_READ_ARG(var, reader)                                      \
  auto var = (reader);                                                   \
  if (!var) return channel_failure(var.error())

CommandOutcome run_vault_status(const CommandArgs& args, AppHandle& app) {
  // The return type is spelled out because json_reply gives a bare JsonReply, while outcome_of is
  // handed a Result by the other runners' bodies.
  return with_state(args, app, [](AppState& state) -> core::Result<JsonReply> {
    core::JsonWriter writer;
    encode_vault_status(vault_status(state), writer);
    return json_reply(writer);
  });
}

CommandOutcome run_create_vault(const CommandArgs& args, AppHandle& app) {
  VAULT_READ_ARG(password, read_arg(args, "password"));
  // Capturing by reference works here and in the runners below because with_state calls the lambda
  // before it returns, while the argument is still in scope.
  return with_state(args, app, [&](AppState& state) { return null_reply(create_vault(state, app, *password)); });
}

CommandOutcome run_unlock(const CommandArgs& args, AppHandle& app) {
  VAULT_READ_ARG(password, read_arg(args, "password"));
  return with_state(args, app, [&](AppState& state) { return null_reply(unlock(state, app, *password)); });
}

CommandOutcome run_lock(const CommandArgs& args, AppHandle& app) {
  return with_state(args, app, [&](AppState& state) {
    lock(state, app);
    return null_reply({});
  });
}

CommandOutcome run_change_password(const CommandArgs& args, AppHandle& app) {
  // When both arguments are bad, the failure is the one for current, and next is not read.
  VAULT_READ_ARG(current, read_arg(args, "current"));
  VAULT_READ_ARG(next, read_arg(args, "next"));
  return with_state(args, app,
                    [&](AppState& state) { return null_reply(change_password(state, app, *current, *next)); });
}

CommandOutcome run_activity(const CommandArgs& args, AppHandle& app) {
  return with_state(args, app, [&](AppState& state) { return null_reply(activity(state, app)); });
}

CommandOutcome run_list_items(const CommandArgs& args, AppHandle& app) {
  return with_state(args, app, [&](AppState& state) { return list_items(state, app); });
}

CommandOutcome run_get_item(const CommandArgs& args, AppHandle& app) {
  VAULT_READ_ARG(id, read_arg(args, "id"));
  return with_state(args, app, [&](AppState& state) { return get_item(state, app, *id); });
}

// Uses neither arguments nor state, so it can answer even when no AppState is found.
// run_parse_totp_uri and run_generate_password also skip the state, but they do read an argument.
CommandOutcome run_list_templates(const CommandArgs&, AppHandle&) { return outcome_of(list_templates()); }

CommandOutcome run_reveal_field(const CommandArgs& args, AppHandle& app) {
  VAULT_READ_ARG(id, read_arg(args, "id"));
  VAULT_READ_ARG(field, read_arg(args, "field"));
  return with_state(args, app, [&](AppState& state) { return reveal_field(state, app, *id, *field); });
}

CommandOutcome run_delete_item(const CommandArgs& args, AppHandle& app) {
  VAULT_READ_ARG(id, read_arg(args, "id"));
  return with_state(args, app, [&](AppState& state) { return delete_item(state, app, *id); });
}

CommandOutcome run_copy_field(const CommandArgs& args, AppHandle& app) {
  VAULT_READ_ARG(id, read_arg(args, "id"));
  VAULT_READ_ARG(field, read_arg(args, "field"));
  return with_state(args, app, [&](AppState& state) { return copy_field(state, app, *id, *field); });
}

CommandOutcome run_save_item(const CommandArgs& args, AppHandle& app) {
  VAULT_READ_ARG(item, read_item_arg(args));
  // The item can be moved from because with_state calls the body at most once; a second call would
  // pass on a moved-from item.
  return with_state(args, app, [&](AppState& state) { return save_item(state, app, std::move(*item)); });
}

CommandOutcome run_set_totp(const CommandArgs& args, AppHandle& app) {
  VAULT_READ_ARG(id, read_arg(args, "id"));
  VAULT_READ_ARG(uri_or_secret, read_arg(args, "uriOrSecret"));
  return with_state(args, app, [&](AppState& state) { return set_totp(state, app, *id, *uri_or_secret); });
}

CommandOutcome run_remove_totp(const CommandArgs& args, AppHandle& app) {
  VAULT_READ_ARG(id, read_arg(args, "id"));
  return with_state(args, app, [&](AppState& state) { return remove_totp(state, app, *id); });
}

CommandOutcome run_generate_totp_code(const CommandArgs& args, AppHandle& app) {
  VAULT_READ_ARG(id, read_arg(args, "id"));
  return with_state(args, app, [&](AppState& state) { return generate_totp_code(state, app, *id); });
}

CommandOutcome run_parse_totp_uri(const CommandArgs& args, AppHandle&) {
  VAULT_READ_ARG(uri, read_arg(args, "uri"));
  return outcome_of(parse_totp_uri(*uri));
}

CommandOutcome run_generate_password(const CommandArgs& args, AppHandle&) {
  VAULT_READ_ARG(options, read_options_arg(args));
  return outcome_of(generate_password(*options));
}

CommandOutcome run_audit_vault(const CommandArgs& args, AppHandle& app) {
  return with_state(args, app, [&](AppState& state) { return audit_vault(state, app); });
}

CommandOutcome run_get_settings(const CommandArgs& args, AppHandle& app) {
  return with_state(args, app, [&](AppState& state) { return get_settings(state, app); });
}

CommandOutcome run_set_settings(const CommandArgs& args, AppHandle& app) {
  VAULT_READ_ARG(settings, read_settings_arg(args));
  return with_state(args, app, [&](AppState& state) { return set_settings(state, app, *settings); });
}

CommandOutcome run_export_backup(const CommandArgs& args, AppHandle& app) {
  return with_state(args, app, [&](AppState& state) { return export_backup(state, app); });
}

CommandOutcome run_choose_backup(const CommandArgs& args, AppHandle& app) {
  return with_state(args, app, [&](AppState& state) { return choose_backup(state, app); });
}

CommandOutcome run_import_backup(const CommandArgs& args, AppHandle& app) {
  VAULT_READ_ARG(password, read_arg(args, "password"));
  return with_state(args, app, [&](AppState& state) { return import_backup(state, app, *password); });
}

#undef VAULT_READ_ARG

struct CommandEntry {
  std::string_view name;
  Runner run;
};

// The initialiser must fill all COMMAND_COUNT places. One entry too many does not compile, but one
// too few leaves a place with an empty name and a null runner, which an empty command name would
// match and call. Adding a command therefore means raising the count together with the table.
constexpr std::array<CommandEntry, COMMAND_COUNT> COMMANDS{{
    {"vault_status", run_vault_status},
    {"create_vault", run_create_vault},
    {"unlock", run_unlock},
    {"lock", run_lock},
    {"change_password", run_change_password},
    {"activity", run_activity},
    {"list_items", run_list_items},
    {"get_item", run_get_item},
    {"list_templates", run_list_templates},
    {"reveal_field", run_reveal_field},
    {"delete_item", run_delete_item},
    {"copy_field", run_copy_field},
    {"save_item", run_save_item},
    {"set_totp", run_set_totp},
    {"remove_totp", run_remove_totp},
    {"generate_totp_code", run_generate_totp_code},
    {"parse_totp_uri", run_parse_totp_uri},
    {"generate_password", run_generate_password},
    {"audit_vault", run_audit_vault},
    {"get_settings", run_get_settings},
    {"set_settings", run_set_settings},
    {"export_backup", run_export_backup},
    {"choose_backup", run_choose_backup},
    {"import_backup", run_import_backup},
}};

// Derives the public names from the table, so that names[i] belongs to table[i] and the two lists
// cannot drift apart.
constexpr std::array<std::string_view, COMMAND_COUNT> names_of(const std::array<CommandEntry, COMMAND_COUNT>& table) {
  std::array<std::string_view, COMMAND_COUNT> names{};
  for (std::size_t i = 0; i < COMMAND_COUNT; ++i) names[i] = table[i].name;
  return names;
}

// Returns a pointer into the constant table, valid for the whole run, or null for an unknown name.
// The scan stops at the first match, so a later entry with a duplicate name would be unreachable.
const CommandEntry* find_command(std::string_view name) {
  // std::string_view equality compares every byte: no case folding, no trimming.
  auto found = std::find_if(COMMANDS.begin(), COMMANDS.end(), [name](const CommandEntry& e) { return e.name == name; });
  return found == COMMANDS.end() ? nullptr : &*found;
}

}  // namespace

// Stands outside the unnamed namespaces because the header declares it extern. Its value is a
// constant expression, so initialisers in other files can already read it.
const std::array<std::string_view, COMMAND_COUNT> COMMAND_NAMES = names_of(COMMANDS);

namespace {

// The task of a matched command: reads its arguments, runs its body, sends the one reply.
void start_task(AppHandle& app, Runner run, std::shared_ptr<const CommandArgs> args, platform::CommandReply reply) {
  app.pools().spawn_task([&app, run, args = std::move(args), reply = std::move(reply)]() mutable {
    CommandOutcome outcome;
    // "The command "<name>" failed<reason>."
    const auto failed = [&args](std::string_view reason) {
      // For the command unlock and a what() of "out of memory" this gives: The command "unlock"
      // failed: out of memory. It reads args, so it may be called only before they are reset.
      return channel_failure("The command \"" + std::string(args->command()) + "\" failed" + std::string(reason) + ".");
    };
    // A runner returns ordinary failures as an outcome; the handlers turn thrown ones into
    // outcomes too, so that these paths meet at the single send_reply below.
    try {
      outcome = run(*args, app);
    } catch (const std::exception& e) {
      // Only allocation failure can get here; the request still gets its one reply.
      outcome = failed(std::string(": ") + e.what());
    } catch (...) {
      outcome = failed("");
    }
    // The parsed arguments (a password, an item's texts) are wiped before the answer leaves:
    // once it has, the caller may go on as if the request were over.
    args.reset();
    send_reply(reply, std::move(outcome));
  });
}

// The arguments, parsed once; the bridge's text may hold a password, so it is wiped here and
// only the parsed copy, which wipes itself, goes on.
std::shared_ptr<const CommandArgs> parse_args(std::string_view command, core::SecretString& args_json) {
  // Parsing must come before the wipe, since the view points into the very text that the wipe
  // clears.
  auto args = std::make_shared<const CommandArgs>(command, args_json.view());
  args_json.wipe();
  return args;
}

}  // namespace

// Looks the name up before parsing, unlike make_command_handler, so the arguments of an unknown
// command are never parsed here.
bool dispatch_command(AppHandle& app, CommandRequest request) {
  const CommandEntry* entry = find_command(request.command);
  if (entry == nullptr) return false;
  start_task(app, entry->run, parse_args(request.command, request.args_json), std::move(request.reply));
  return true;
}

platform::CommandHandler make_command_handler(AppHandle& app, ArgumentsForm form) {
  return [&app, form](std::string command, core::SecretString args_json, platform::CommandReply reply) {
    // Parsing comes before both checks, so the text is wiped even when the request is then
    // refused.
    auto args = parse_args(command, args_json);
    // With ObjectOnly, an unknown name sent with the arguments [1] gets the not-an-object failure;
    // with AsDelivered the same request passes this check and is answered as command not found.
    if (form == ArgumentsForm::ObjectOnly && !args->is_object()) {
      send_reply(reply, channel_failure(arguments_not_object_sentence(command)));
      return;
    }
    const CommandEntry* entry = find_command(command);
    if (entry == nullptr) {
      send_reply(reply, channel_failure(command_not_found_sentence(command)));
      return;
    }
    // The pointer is moved, not copied, so that no second owner here keeps the parsed values alive
    // after the task resets its own.
    start_task(app, entry->run, std::move(args), std::move(reply));
  };
}

}  // namespace vault::commands
