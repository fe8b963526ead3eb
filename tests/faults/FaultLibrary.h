// The fault-injection library's controls, for a test in the process it is loaded into.
#pragma once

extern "C" {
// Arms the library afresh: calls in `folder` (and, when not empty, only by threads named
// `thread` and only of the functions listed in `only`) count from 1, and the `at`-th one meets
// `action` (see FaultLibrary.cpp). Counting restarts at 0.
void novenar_fault_arm(const char* folder, const char* thread, const char* only, long at, const char* action);
long novenar_fault_calls();    // calls counted since arming
int novenar_fault_fired();     // whether the armed call came
int novenar_fault_blocked();   // whether a call is blocked now
void novenar_fault_release();  // lets a blocked call go on
}
