#!/usr/bin/env bash
# ThreadSanitizer stage of the test command: the job runner's tests (a job on
# its own thread, its outcome announced, cancels at every step), the dialog
# logic, the builder's tests (the look at the maps beside the job) and the
# archive's (a large archive scanned in two halves at once) built
# with -fsanitize=thread (build-tsan), each run several times; any report
# fails the stage.
set -euo pipefail
cd "$(dirname "$0")/.."

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVENEK_TSAN=ON
cmake --build build-tsan -j"$(nproc)" --target tolvenek_job_runner_tests tolvenek_dialog_tests \
  tolvenek_tests
build-tsan/tests/dialog/tolvenek_dialog_tests --gtest_brief=1
build-tsan/tests/dialog/tolvenek_job_runner_tests --gtest_repeat=20 --gtest_brief=1
build-tsan/tests/tolvenek_tests --gtest_filter='BuildPackTest.*:DrsArchive.*' --gtest_repeat=10 --gtest_brief=1
echo "test-tsan: no data race found"
