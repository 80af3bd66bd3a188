# Warnings for our own targets; third-party headers come in as system includes.
add_library(chasha_warnings INTERFACE)
target_compile_options(chasha_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
  -Wno-sign-conversion)
