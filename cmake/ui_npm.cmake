# The interface's npm steps, run from the build. Several build folders share ui/node_modules,
# so both steps hold one lock per interface folder while they run.
#   MODE=install: `npm ci` when node_modules is missing or the lock file changed since the last
#                 install recorded in STAMP (then STAMP is rewritten; otherwise left untouched).
#   MODE=build:   `npm run build` into OUT_DIR.
# Usage: cmake -DMODE=... -DNPM=... -DUI_DIR=... [-DSTAMP=...] [-DOUT_DIR=...] -P ui_npm.cmake

string(SHA1 folder_id "${UI_DIR}")
set(lock_dir "$ENV{TMPDIR}")
if(NOT lock_dir)
  set(lock_dir "/tmp")
endif()
file(LOCK "${lock_dir}/tarvokseal-ui-${folder_id}.lock" GUARD PROCESS TIMEOUT 900 RESULT_VARIABLE locked)
if(NOT locked EQUAL 0)
  message(FATAL_ERROR "could not lock the interface folder ${UI_DIR}: ${locked}")
endif()

if(MODE STREQUAL "install")
  file(SHA256 "${UI_DIR}/package-lock.json" lock_hash)
  set(recorded "")
  if(EXISTS "${STAMP}")
    file(READ "${STAMP}" recorded)
  endif()
  if(NOT EXISTS "${UI_DIR}/node_modules/.package-lock.json" OR NOT recorded STREQUAL lock_hash)
    message(STATUS "Installing the interface's packages (npm ci)")
    execute_process(COMMAND "${NPM}" ci --no-audit --no-fund --loglevel=error
                    WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "npm ci failed in ${UI_DIR} (${rc})")
    endif()
    file(WRITE "${STAMP}" "${lock_hash}")
  endif()
elseif(MODE STREQUAL "build")
  execute_process(COMMAND "${NPM}" run build --silent -- --outDir "${OUT_DIR}" --emptyOutDir --logLevel warn
                  WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the interface build failed (${rc})")
  endif()
else()
  message(FATAL_ERROR "MODE must be install or build")
endif()
