# The interface's npm steps, run from the build. Several build folders share ui/node_modules,
# so both steps hold one lock per interface folder while they run.
#   MODE=install: the packages of the current lock file, installed once into their own folder
#                 (ui/.npm-installs/<lock hash>, staged beside it and renamed into place), and
#                 ui/node_modules a link to them, swapped by one rename: a test still running on
#                 the packages of an older lock file keeps them. STAMP (the build folder's record
#                 of the lock file it built with) is rewritten only when that changed.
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
  string(SUBSTRING "${lock_hash}" 0 16 lock_id)
  set(installs "${UI_DIR}/.npm-installs")
  set(target "${installs}/${lock_id}")
  set(link "${UI_DIR}/node_modules")
  if(NOT EXISTS "${target}/node_modules/.package-lock.json")
    message(STATUS "Installing the interface's packages (npm ci)")
    string(RANDOM LENGTH 8 nonce)
    set(stage "${installs}/stage-${nonce}")
    file(REMOVE_RECURSE "${target}")
    file(MAKE_DIRECTORY "${stage}")
    file(COPY "${UI_DIR}/package.json" "${UI_DIR}/package-lock.json" DESTINATION "${stage}")
    execute_process(COMMAND "${NPM}" ci --no-audit --no-fund --loglevel=error
                    WORKING_DIRECTORY "${stage}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      file(REMOVE_RECURSE "${stage}")
      message(FATAL_ERROR "npm ci failed in ${stage} (${rc})")
    endif()
    file(RENAME "${stage}" "${target}")
  endif()
  # Where the link points now, if it is one (an older tree had a plain folder there).
  set(previous "")
  if(IS_SYMLINK "${link}")
    file(READ_SYMLINK "${link}" previous)
  elseif(EXISTS "${link}")
    string(RANDOM LENGTH 8 nonce)
    file(RENAME "${link}" "${installs}/retired-${nonce}")
  endif()
  set(wanted ".npm-installs/${lock_id}/node_modules")
  if(NOT previous STREQUAL wanted)
    string(RANDOM LENGTH 8 nonce)
    file(CREATE_LINK "${wanted}" "${UI_DIR}/node_modules.${nonce}" SYMBOLIC)
    file(RENAME "${UI_DIR}/node_modules.${nonce}" "${link}")
    # Keep the previous install for tests that may still run on it; older ones go.
    file(GLOB old_installs LIST_DIRECTORIES true "${installs}/*")
    foreach(old IN LISTS old_installs)
      string(FIND "${UI_DIR}/${previous}" "${old}/" at)
      if(NOT old STREQUAL target AND NOT at EQUAL 0)
        file(REMOVE_RECURSE "${old}")
      endif()
    endforeach()
  endif()
  # This build folder's record of the packages it last built with: the interface build
  # depends on it, so it is rewritten only when they changed.
  set(recorded "")
  if(EXISTS "${STAMP}")
    file(READ "${STAMP}" recorded)
  endif()
  if(NOT recorded STREQUAL lock_hash)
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
