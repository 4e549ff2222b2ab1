# Sourced by the scripts/bench-*.sh that measure the native program: sets
# `binary` to NOCTIVOR_BINARY, or else to a Release build of this tree in
# build/bench, and `tools` to the folder where they build their peers;
# build_hello_peers builds the C++ hello world they compare starts with.
# Expects `root` to be the repository.
bench="$root/build/bench"
binary=${NOCTIVOR_BINARY:-}
if [ -z "$binary" ]; then
  "$root/scripts/build.sh" "$bench" -DCMAKE_BUILD_TYPE=Release -DNOCTIVOR_TESTS=OFF >/dev/null
  binary="$bench/src/noctivor"
fi
tools="$bench/tools"
mkdir -p "$tools"

# tools/hello: a C++ hello world; tools/hello-libraries: the same, loading the
# libraries noctivor links (libpng, libtermkey and theirs) unused, which shows
# what those cost a start.
build_hello_peers() {
  g++ -std=c++20 -O2 -o "$tools/hello" "$root/tools/bench/hello.cpp"
  # shellcheck disable=SC2046
  g++ -std=c++20 -O2 -o "$tools/hello-libraries" "$root/tools/bench/hello.cpp" -Wl,--no-as-needed \
    $(pkg-config --libs libpng termkey)
}
