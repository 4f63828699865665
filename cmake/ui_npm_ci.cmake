# Runs `npm ci` in UI_DIR when node_modules is missing or the lock file changed since the last
# install, and then touches STAMP; otherwise does nothing (the build of the interface keys on STAMP).
# Usage: cmake -DNPM=... -DUI_DIR=... -DSTAMP=... -P ui_npm_ci.cmake

file(SHA256 "${UI_DIR}/package-lock.json" lock_hash)
set(installed_marker "${UI_DIR}/node_modules/.package-lock.json")
set(recorded "")
if(EXISTS "${STAMP}")
  file(READ "${STAMP}" recorded)
endif()

if(NOT EXISTS "${installed_marker}" OR NOT recorded STREQUAL lock_hash)
  message(STATUS "Installing the interface's packages (npm ci)")
  execute_process(COMMAND "${NPM}" ci --no-audit --no-fund --loglevel=error
                  WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${UI_DIR} (${rc})")
  endif()
  file(WRITE "${STAMP}" "${lock_hash}")
endif()
