# Warning flags shared by every target of the project.
function(tplex_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
      $<$<BOOL:${TPLEX_WERROR}>:-Werror>)
  endif()
  if(TPLEX_SANITIZE)
    # No call made a jump: whole stacks in the reports, and a chain of calls
    # that only a jump keeps flat overflows here instead of passing unseen.
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined
      -fno-sanitize-recover=all -fno-omit-frame-pointer -fno-optimize-sibling-calls)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
