#include "commands/app_state.hpp"

#include <utility>

namespace vault::commands {

AppState::AppState(std::filesystem::path data_dir_in, std::shared_ptr<const core::Clock> clock_in,
                   AppStateOptions options)
    : data_dir(std::move(data_dir_in)),
      clock(std::move(clock_in)),
      system_time(options.system_time ? std::move(options.system_time) : clock),
      new_key_costs(options.new_key_costs),
      files(options.files != nullptr ? *options.files : core::real_file_system()) {}

AppState::~AppState() {
  // Nobody else can hold these any more; the locks only keep the rule that a field is touched
  // with its mutex held.
  {
    std::lock_guard lock(session.mutex);
    core::wipe_session_slot(session.value);
  }
  {
    std::lock_guard lock(clipboard.mutex);
    clipboard.value.pending.reset();
  }
}

}  // namespace vault::commands
