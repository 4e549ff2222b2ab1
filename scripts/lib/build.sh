# shellcheck shell=bash
# Sourced by the scripts: builds the trees of CMakePresets.json. Expects `root`
# to be the repository. CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL,
# when set, say how many jobs the builds and the tests run; else every core.
: "${root:?the sourcing script sets root to the repository}"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# build_preset PRESET [cmake --build options...]: configures and builds the
# preset's tree (build/PRESET); the configure step is quiet, the build is not.
build_preset() {
  local preset=$1
  shift
  (cd "$root" && cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" "$@")
}

# test_preset PRESET [ctest options...]: runs the tests of a built tree.
test_preset() {
  local preset=$1
  shift
  (cd "$root" && ctest --preset "$preset" "$@")
}
