# The DLLs a Windows program needs, copied beside it after each link: FFmpeg's from the cross-built prefix
# and the mingw runtime's. Which ones is read from the program's imports and then from each DLL's in turn,
# so that a library that comes to need another brings it along; the system's own DLLs are found nowhere
# here and stay where Windows keeps them.
function(vantorel_runtime_dlls target)
  find_program(VANTOREL_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
  set(search "${VANTOREL_WINDOWS_PREFIX}/bin" /usr/x86_64-w64-mingw32/lib)
  file(GLOB gcc_dirs LIST_DIRECTORIES true /usr/lib/gcc/x86_64-w64-mingw32/*-posix)
  list(APPEND search ${gcc_dirs})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOBJDUMP=${VANTOREL_OBJDUMP}
      "-DSEARCH=${search}" -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CopyRuntimeDlls.cmake
    VERBATIM)
endfunction()
