#!/bin/bash
# Builds everything and runs the whole test suite, then again under the sanitizers, then the fuzzers.
#   release  Release build with warnings as errors in our production code, every test
#   asan     AddressSanitizer + UndefinedBehaviorSanitizer build, every test (soak scaled down)
#   tsan     ThreadSanitizer build, the tests labelled "threaded"
#   fuzz     clang libFuzzer build, each fuzz target for QV_FUZZ_SECONDS from its seed corpus
# QV_TEST_STAGES picks stages (default: all four, in that order); a failed stage does not stop the rest.
# QV_BUILD_PREFIX names the build folders (default build: build, build-asan, build-tsan, build-fuzz).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${QV_JOBS:-$(nproc)}
stages=${QV_TEST_STAGES:-release asan tsan fuzz}
supp="$root/tools/ci"
prefix=${QV_BUILD_PREFIX:-$root/build}
summary=()
failed=0
start_all=$SECONDS

tally="$(mktemp)"
trap 'rm -f "$tally"' EXIT
run_ctest() { # dir, ctest args...: runs ctest and adds its counts to the tally
  local dir=$1; shift
  local log="$dir/ctest-summary.log"
  ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" "$@" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests failed out of \([0-9]*\)$/\1 \2/p' "$log" >>"$tally"
  return "$rc"
}

stage() { # name, command...
  local name=$1; shift
  local t0=$SECONDS
  echo "==== [$name] start"
  if "$@"; then
    summary+=("$(printf '%-8s PASS %5ds' "$name" $((SECONDS - t0)))")
  else
    summary+=("$(printf '%-8s FAIL %5ds' "$name" $((SECONDS - t0)))")
    failed=1
  fi
  echo "==== [$name] done in $((SECONDS - t0))s"
}

configure_build() { # dir, cmake args...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; return 1; }
}

run_release() {
  local dir="$prefix"
  mkdir -p "$dir"
  configure_build "$dir" -DCMAKE_BUILD_TYPE=Release -DQV_WERROR=ON &&
  cmake --build "$dir" --parallel "$jobs" &&
  run_ctest "$dir" --timeout 600
}

sanitizer_env() {
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"
  # Sanitized code runs 5-20x slower: the soak plays a tenth of its audio.
  export QV_SOAK_SCALE=0.1
}

run_asan() {
  local dir="$prefix-asan"
  mkdir -p "$dir"
  (
    sanitizer_env
    # Mesa unloads its DRI driver before LeakSanitizer looks, leaving its leaks in an "unknown
    # module" that no suppression can name: preloaded, the driver stays mapped and lsan.supp applies.
    local dri=/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so preload=""
    if [ -e "$dri" ]; then preload="$dri"; fi
    configure_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=address,undefined -DQV_BUILD_BENCH=OFF &&
    cmake --build "$dir" --parallel "$jobs" &&
    ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0" LD_PRELOAD="$preload" \
      run_ctest "$dir" --timeout 900
  )
}

run_tsan() {
  local dir="$prefix-tsan"
  mkdir -p "$dir"
  (
    sanitizer_env
    configure_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=thread -DQV_BUILD_BENCH=OFF &&
    cmake --build "$dir" --parallel "$jobs" &&
    run_ctest "$dir" --timeout 900 -L threaded
  )
}

run_fuzz() {
  local dir="$prefix-fuzz"
  mkdir -p "$dir"
  (
    sanitizer_env
    # The bundle is a shared object: clang links the ASan runtime into executables only, so
    # everything uses the shared runtime, found through the rpath.
    local rt link
    rt=$(dirname "$(clang++ -print-file-name=libclang_rt.asan-x86_64.so)")
    link="-shared-libasan -Wl,-rpath,$rt"
    export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"
    # Every library gets coverage instrumentation; the targets themselves link -fsanitize=fuzzer.
    configure_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON -DQV_SANITIZE=address,undefined \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
      "-DCMAKE_EXE_LINKER_FLAGS=$link" "-DCMAKE_MODULE_LINKER_FLAGS=$link" "-DCMAKE_SHARED_LINKER_FLAGS=$link" \
      -DQV_BUILD_BENCH=OFF &&
    cmake --build "$dir" --parallel "$jobs" --target qv_fuzz_all &&
    "$root/tools/ci/run_fuzzers.sh" "$dir" "$root/tests/fuzz/corpus" "${QV_FUZZ_SECONDS:-45}"
  )
}

for s in $stages; do
  case "$s" in
    release) stage release run_release ;;
    asan) stage asan run_asan ;;
    tsan) stage tsan run_tsan ;;
    fuzz) stage fuzz run_fuzz ;;
    *) echo "unknown stage '$s'"; failed=1 ;;
  esac
done

echo
echo "==== summary ($(nproc) cores, $jobs jobs)"
for line in "${summary[@]}"; do echo "  $line"; done
echo "  total    $((SECONDS - start_all))s"
read -r nfailed ntotal < <(awk '{f += $1; t += $2} END {print f + 0, t + 0}' "$tally")
if [ "$failed" != 0 ]; then echo "  RESULT: FAILED"; else echo "  RESULT: all passed"; fi
echo "ctest: $((ntotal - nfailed)) passed, $nfailed failed"
exit "$failed"
