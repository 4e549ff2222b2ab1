# Sourced by the benchmarks of the native program: builds the bench preset
# (build/bench: the program in Release and the tools of tools/bench) and sets
# `binary` to NOCTIVOR_BINARY, or else to that build's program, and `tools` to
# the folder of the tools and of the peers (hello, hello-libraries).
# Expects `root` to be the repository and scripts/lib/build.sh sourced.
bench="$root/build/bench"
build_preset bench >/dev/null
binary=${NOCTIVOR_BINARY:-$bench/src/noctivor}
tools="$bench/tools"
