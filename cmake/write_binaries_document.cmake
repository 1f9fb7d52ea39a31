# Writes DOCUMENT, a Markdown table of the binaries installed below PREFIX as they lie there
# (stripped in the package): each file's size and, for an ELF file, the newest version of each
# system library's symbols it imports, which is the oldest glibc and libstdc++ it runs on. The
# installation runs it, so the figures are those of the files installed.
#
# Included with PREFIX, DOCUMENT, BINARIES (a file listing the binaries' paths relative to
# PREFIX, one a line), OBJDUMP and TITLE set.

# newest_imported_versions(FILE OUTPUT): "GLIBC_2.34, GLIBCXX_3.4.30, ..." for the symbols the
# ELF file takes from other objects, the newest of each family; empty for any other file.
function(newest_imported_versions file output_variable)
  execute_process(COMMAND "${OBJDUMP}" -T "${file}" OUTPUT_VARIABLE symbols
                  RESULT_VARIABLE status ERROR_QUIET)
  set(families "")
  if(status EQUAL 0)
    string(REGEX MATCHALL "\\*UND\\*[^\n]*" imports "${symbols}")
    foreach(import IN LISTS imports)
      if(import MATCHES "(GLIBC|GLIBCXX|CXXABI|GCC)_([0-9][0-9.]*)")
        set(family "${CMAKE_MATCH_1}")
        set(version "${CMAKE_MATCH_2}")
        if(NOT DEFINED newest_${family})
          list(APPEND families "${family}")
          set(newest_${family} "${version}")
        elseif(version VERSION_GREATER newest_${family})
          set(newest_${family} "${version}")
        endif()
      endif()
    endforeach()
  endif()
  list(SORT families)
  set(texts "")
  foreach(family IN LISTS families)
    list(APPEND texts "${family}_${newest_${family}}")
  endforeach()
  list(JOIN texts ", " text)
  set(${output_variable} "${text}" PARENT_SCOPE)
endfunction()

file(STRINGS "${BINARIES}" binaries)
set(rows "")
set(elf_rows "")
set(any_versions FALSE)
foreach(binary IN LISTS binaries)
  file(SIZE "${PREFIX}/${binary}" size)
  math(EXPR kibibytes "(${size} + 1023) / 1024")
  newest_imported_versions("${PREFIX}/${binary}" versions)
  if(versions)
    set(any_versions TRUE)
  endif()
  string(APPEND rows "| `${binary}` | ${size} (${kibibytes} KiB) |\n")
  string(APPEND elf_rows "| `${binary}` | ${size} (${kibibytes} KiB) | ${versions} |\n")
endforeach()

set(text "# ${TITLE}\n\nWritten when the files were installed, from the files themselves.\n\n")
if(any_versions)
  string(APPEND text
    "The last column names the newest symbol version each file imports from the system's\n"
    "libraries, so the oldest it runs on: `GLIBC_` is glibc, `GLIBCXX_` and `CXXABI_`\n"
    "libstdc++, `GCC_` libgcc_s.\n\n"
    "| File | Bytes | Needs |\n|---|---|---|\n${elf_rows}")
else()
  string(APPEND text "| File | Bytes |\n|---|---|\n${rows}")
endif()
file(WRITE "${DOCUMENT}" "${text}")
