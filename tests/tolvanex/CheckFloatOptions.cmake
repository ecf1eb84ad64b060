# cmake -DSOURCE_DIR=<source tree> -DDATABASE=<compile_commands.json>
#       [-DOTHER_DATABASE=<another tree's compile_commands.json>] -P CheckFloatOptions.cmake
#
# Every compile command of the Tolvanex chain's sources, and of the tests, benchmark and fuzzer
# that compile the chain's inline code, carries -ffp-contract=off: without it GCC fuses the
# filters' and the reverb's multiply-adds wherever the target has FMA, and the output bits change.
# DATABASE must exist; OTHER_DATABASE is checked if it does.
set(chain_files "^${SOURCE_DIR}/(tolvanex|tests/tolvanex|fuzz/tolvanex)/[^/]+\\.cpp$|^${SOURCE_DIR}/bench/tolvanex_bench\\.cpp$")

if(NOT EXISTS "${DATABASE}")
  message(FATAL_ERROR "no ${DATABASE}: configure with CMAKE_EXPORT_COMPILE_COMMANDS")
endif()

set(failures "")
foreach(database IN ITEMS "${DATABASE}" "${OTHER_DATABASE}")
  if(NOT EXISTS "${database}")
    continue()
  endif()

  file(READ "${database}" json)
  string(JSON count LENGTH "${json}")
  math(EXPR last "${count} - 1")
  set(checked 0)
  foreach(i RANGE ${last})
    string(JSON entry GET "${json}" ${i})
    string(JSON file GET "${entry}" file)
    if(NOT file MATCHES "${chain_files}")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    string(JSON command GET "${entry}" command)
    # The last -ffp-contract counts; nothing may allow reassociation.
    string(REGEX MATCHALL " -ffp-contract=[a-z]+" contracts "${command}")
    list(POP_BACK contracts contract)
    if(NOT contract STREQUAL " -ffp-contract=off"
       OR command MATCHES " -(ffast-math|Ofast|funsafe-math-optimizations|fassociative-math)( |$)")
      string(REGEX MATCH " -o [^ ]+" output "${command}")
      string(SUBSTRING "${output}" 4 -1 output)
      list(APPEND failures "${output}")
    endif()
  endforeach()
  if(checked EQUAL 0)
    message(FATAL_ERROR "${database} compiles none of the Tolvanex sources")
  endif()
  message(STATUS "${database}: ${checked} commands of Tolvanex sources")
endforeach()

if(failures)
  list(JOIN failures "\n  " lines)
  message(FATAL_ERROR "compiled without -ffp-contract=off, or with reassociation allowed:\n  ${lines}")
endif()
