# Debian's hardening flags for the optimised builds, the package's among them:
# what dpkg-buildflags adds with every hardening feature on (fortify, the stack
# protector, format checks, RELRO, bind-now) over its flags with them off, so
# that the build type keeps its own optimisation and debug flags. Executables
# are position independent wherever the compiler can make them so.
option(QV_HARDENING "Build the optimised build types with Debian's hardening flags (dpkg-buildflags)" ON)

# 1 in a build that has them (a generator expression of the build type), else 0.
set(QV_HARDENED 0)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()

# The sanitizers bring checks of their own, and _FORTIFY_SOURCE needs -O.
if(QV_HARDENING AND NOT QV_SANITIZE AND NOT QV_FUZZ)
  find_program(QV_DPKG_BUILDFLAGS dpkg-buildflags) # dpkg-dev
  if(QV_DPKG_BUILDFLAGS)
    # qv_hardening_flags(VAR NAME): the flags hardening adds to dpkg-buildflags --get NAME.
    function(qv_hardening_flags var name)
      foreach(state on off)
        set(features +all)
        if(state STREQUAL "off")
          set(features -all)
        endif()
        execute_process(
          COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=${features}
                  ${QV_DPKG_BUILDFLAGS} --get ${name}
          OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE
          RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
          message(FATAL_ERROR "dpkg-buildflags --get ${name} failed (${status})")
        endif()
        separate_arguments(flags_${state} UNIX_COMMAND "${text}")
      endforeach()
      if(flags_off)
        list(REMOVE_ITEM flags_on ${flags_off})
      endif()
      set(${var} ${flags_on} PARENT_SCOPE)
    endfunction()
    qv_hardening_flags(QV_HARDENING_CPPFLAGS CPPFLAGS)
    qv_hardening_flags(QV_HARDENING_CFLAGS CFLAGS)
    qv_hardening_flags(QV_HARDENING_CXXFLAGS CXXFLAGS)
    qv_hardening_flags(QV_HARDENING_LDFLAGS LDFLAGS)
    string(JOIN " " shown ${QV_HARDENING_CPPFLAGS} ${QV_HARDENING_CXXFLAGS} ${QV_HARDENING_LDFLAGS})
    message(STATUS "Hardening flags from dpkg-buildflags (optimised builds): ${shown}")
    set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
    target_compile_options(qv_options INTERFACE
      "$<${optimised}:${QV_HARDENING_CPPFLAGS}>"
      "$<$<AND:${optimised},$<COMPILE_LANGUAGE:C>>:${QV_HARDENING_CFLAGS}>"
      "$<$<AND:${optimised},$<COMPILE_LANGUAGE:CXX>>:${QV_HARDENING_CXXFLAGS}>")
    target_link_options(qv_options INTERFACE "$<${optimised}:${QV_HARDENING_LDFLAGS}>")
    set(QV_HARDENED "$<IF:${optimised},1,0>")
  else()
    message(STATUS "No dpkg-buildflags (Debian: dpkg-dev): built without Debian's hardening flags")
  endif()
endif()
