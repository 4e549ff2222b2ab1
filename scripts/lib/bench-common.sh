# shellcheck shell=bash
# Sourced by the benchmarks of the native program: builds the bench preset
# (build/bench: the program in Release and the tools of tools/bench) and sets
# `binary` to NOCTIVOR_BINARY, or else to that build's program, and `tools` to
# the folder of the tools and of the peers (hello, hello-libraries).
# Expects `root` to be the repository and scripts/lib/build.sh sourced.
: "${root:?the sourcing script sets root to the repository}"
bench="$root/build/bench"
build_preset bench >/dev/null
# shellcheck disable=SC2034  # binary and tools are for the benchmark that sources this
binary=${NOCTIVOR_BINARY:-$bench/src/noctivor}
# shellcheck disable=SC2034
tools="$bench/tools"
