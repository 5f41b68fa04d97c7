# Script (cmake -P): every ELF executable and shared object under the folders ROOTS (joined
# with '|'), except those under SKIP (joined with '|'), has a run path (DT_RUNPATH, DT_RPATH) of
# absolute or $ORIGIN-relative entries only. The dynamic loader reads an empty entry, and
# resolves a relative one, from the current folder of the process: a library planted wherever
# the program is started would be loaded. READELF is the readelf program to use. Also included by
# RunInstallTest.cmake, which calls tavix_check_run_paths itself.
cmake_minimum_required(VERSION 3.25)

# Offsets in an ELF header, in bytes: e_ident starts with the magic number, e_type (two bytes,
# in the file's byte order) follows the 16 bytes of e_ident.
set(_tavix_elf_magic "7f454c46")
set(_tavix_elf_header_bytes 18)
# e_type of executables (ET_EXEC = 2) and shared objects (ET_DYN = 3), as hexadecimal bytes in
# either byte order; relocatable objects (.o) have no run path.
set(_tavix_elf_linked_types "0200" "0002" "0300" "0003")

# tavix_check_run_paths(<readelf> <roots> <skipped>): fails naming every file and entry at fault.
function(tavix_check_run_paths readelf roots skipped)
  set(checked 0)
  set(faults "")
  foreach(root IN LISTS roots)
    file(GLOB_RECURSE files LIST_DIRECTORIES false "${root}/*")
    foreach(file IN LISTS files)
      set(skip FALSE)
      foreach(prefix IN LISTS skipped)
        string(FIND "${file}" "${prefix}/" at)
        if(at EQUAL 0)
          set(skip TRUE)
        endif()
      endforeach()
      if(skip OR IS_SYMLINK "${file}")
        continue()
      endif()
      file(SIZE "${file}" size)
      if(size LESS _tavix_elf_header_bytes)
        continue()
      endif()
      file(READ "${file}" header LIMIT ${_tavix_elf_header_bytes} HEX)
      string(SUBSTRING "${header}" 0 8 magic)
      string(SUBSTRING "${header}" 32 4 type)
      if(NOT magic STREQUAL _tavix_elf_magic OR NOT type IN_LIST _tavix_elf_linked_types)
        continue()
      endif()
      execute_process(COMMAND "${readelf}" -d "${file}"
        RESULT_VARIABLE result OUTPUT_VARIABLE dynamic ERROR_VARIABLE error)
      if(NOT result EQUAL 0)
        string(APPEND faults "  ${file}: readelf failed: ${error}\n")
        continue()
      endif()
      math(EXPR checked "${checked} + 1")
      string(REGEX MATCHALL "\\((RUNPATH|RPATH)\\)[^\n]*" lines "${dynamic}")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[^[]*\\[(.*)\\][^]]*$" "\\1" value "${line}")
        if(value STREQUAL "" OR value MATCHES "^:|::|:$")
          string(APPEND faults "  ${file}: an empty entry in [${value}]\n")
        endif()
        string(REPLACE ":" ";" entries "${value}")
        foreach(entry IN LISTS entries)
          if(NOT entry STREQUAL "" AND NOT entry MATCHES "^/" AND
              NOT entry MATCHES "^\\$(ORIGIN|{ORIGIN})(/|$)")
            string(APPEND faults "  ${file}: the relative entry '${entry}' in [${value}]\n")
          endif()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
  if(NOT faults STREQUAL "")
    message(FATAL_ERROR "run paths that reach the current folder:\n${faults}")
  endif()
  if(checked EQUAL 0)
    message(FATAL_ERROR "no ELF executable or shared object under ${roots}")
  endif()
  message(STATUS "${checked} ELF files under ${roots}: every run path entry absolute or $ORIGIN-relative")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  string(REPLACE "|" ";" roots "${ROOTS}")
  string(REPLACE "|" ";" skipped "${SKIP}")
  tavix_check_run_paths("${READELF}" "${roots}" "${skipped}")
endif()
