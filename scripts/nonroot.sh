# Sourced by scripts/test.sh and scripts/windows.sh. Root may write where the permissions say
# no, so the tests about refused and permitted writes would only skip as root: both scripts run
# this suite as the user nobody, leave it out of the main run, and judge its output here.
NONROOT_SUITE=NonRootFilesTest

# Passes when the suite's gtest output shows tests passed and none failed or skipped.
expect_nonroot_pass() {
    local output=$1
    if ! grep -q '^\[  PASSED  \] [1-9][0-9]* tests\?\.' <<<"$output" || grep -q -E 'FAILED|SKIPPED' <<<"$output"; then
        echo "$output"
        echo "$NONROOT_SUITE did not pass"
        return 1
    fi
    grep -E '^\[ +(OK|PASSED) +\]' <<<"$output"
}
