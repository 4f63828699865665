# Reads every source file below SRC and fails on an include that crosses the layers the wrong
# way. Each library exports all of src/ as its include root, so the compiler would accept an
# upward include in either form, <...> or "..."; this is what refuses it.
#   crypto <- core <- tools <- commands <- shell, with platform and config beside: both may use
#   core (and crypto through it); commands may use platform; shell may use everything; app is
#   the program's entry. platform/linux is the GTK implementation of the platform interfaces and
#   its headers speak GTK and WebKit types: only platform/linux itself includes them; the shell
#   and the app reach it through the interfaces (make_desktop_app). The system libraries stay where they belong:
#   sodium, argon2 and OpenSSL in crypto, the GTK stack (GLib, GObject, GModule, GIO, GDK, ATK,
#   Pango, HarfBuzz, Cairo, epoxy, X11, WebKit, JavaScriptCore, libsoup) in platform/linux. No
#   include climbs with "..", which would hide the folder it reaches.
# Usage: cmake -DSRC=<folder> -P check_layers.cmake

if(NOT SRC)
  message(FATAL_ERROR "SRC must name the source folder")
endif()
get_filename_component(SRC "${SRC}" ABSOLUTE)

set(allowed_crypto crypto)
set(allowed_core core crypto)
set(allowed_tools tools core crypto)
set(allowed_commands commands tools core crypto platform)
set(allowed_shell shell commands tools core crypto platform config)
set(allowed_platform platform core crypto)
set(allowed_config config core crypto)
set(allowed_app app shell commands tools core crypto platform config)

set(crypto_libraries "sodium|argon2|openssl")
# Prefixes of the header paths; HarfBuzz's headers are hb.h and hb-*.h, also without their folder.
set(desktop_libraries
    "gtk|gdk|webkit|glib|gmodule|gio|gobject|atk|pango|harfbuzz|hb\\.h|hb-|cairo|epoxy|X11|jsc|JavaScriptCore|libsoup")

file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.cpp" "${SRC}/*.hpp" "${SRC}/*.h")
set(faults "")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" folder "${source}")
  if(NOT DEFINED allowed_${folder})
    list(APPEND faults "${source}: the folder ${folder} has no place among the layers")
    continue()
  endif()
  file(STRINGS "${SRC}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"]")
      continue()
    endif()
    set(opener "${CMAKE_MATCH_1}")
    set(path "${CMAKE_MATCH_2}")
    string(REGEX MATCH "^[^/]+" top "${path}")
    # A quoted include with a folder names a project folder; an angled one does when its first
    # folder is one of ours.
    set(project OFF)
    if(path MATCHES "/" AND (opener STREQUAL "\"" OR DEFINED allowed_${top}))
      set(project ON)
    endif()
    if(path MATCHES "(^|/)\\.\\.(/|$)")
      list(APPEND faults "${source}: an include may not climb with ..: ${line}")
    elseif(project)
      list(FIND allowed_${folder} "${top}" at)
      if(at EQUAL -1)
        list(APPEND faults "${source}: ${folder} may not include ${top}: ${line}")
      elseif(path MATCHES "^platform/linux/" AND NOT source MATCHES "^platform/linux/")
        list(APPEND faults "${source}: only platform/linux includes platform/linux: ${line}")
      endif()
    elseif(path MATCHES "^(${crypto_libraries})")
      if(NOT folder STREQUAL "crypto")
        list(APPEND faults "${source}: only crypto includes ${CMAKE_MATCH_1}: ${line}")
      endif()
    elseif(path MATCHES "^(${desktop_libraries})")
      set(library "${CMAKE_MATCH_1}")  # the next match clears it
      if(library MATCHES "^hb")
        set(library harfbuzz)
      endif()
      if(NOT source MATCHES "^platform/linux/")
        list(APPEND faults "${source}: only platform/linux includes ${library}: ${line}")
      endif()
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "no source files below ${SRC}")
endif()
if(faults)
  # Indented, so each fault stays on one line of the report.
  list(JOIN faults "\n " text)
  message(FATAL_ERROR "Includes against the layers:\n ${text}")
endif()
message(STATUS "${count} files keep to the layers")
