// The fault-injection library's controls, for a test in the process it is loaded into.
#pragma once

#include <dlfcn.h>

namespace novenar::testing {

// The library's functions, found in the process; all null when it was not loaded.
struct FaultControls {
    // Arms the library afresh: calls in `folder` (and, when not empty, only those of threads
    // named `thread` and of the functions listed in `only`) count from 1, and the `at`-th
    // meets `action` (see FaultLibrary.cpp). Counting restarts at 0.
    void (*Arm)(const char* folder, const char* thread, const char* only, long at, const char* action);
    long (*Calls)();     // calls counted since arming
    int (*Fired)();      // whether the armed call came
    const char* (*FiredIn)();  // the function it was made through ("renameat"), empty before
    int (*Blocked)();    // whether a call is blocked now
    void (*Release)();   // lets a blocked call go on
    // Arm's, on a disk that lacks what `always` names ("renameat:EPERM", as NOVENAR_FAULT_ALWAYS).
    void (*ArmLacking)(const char* folder, const char* thread, const char* only, long at, const char* action,
                       const char* always);

    static FaultControls Find()
    {
        return {reinterpret_cast<decltype(Arm)>(dlsym(RTLD_DEFAULT, "novenar_fault_arm")),
                reinterpret_cast<decltype(Calls)>(dlsym(RTLD_DEFAULT, "novenar_fault_calls")),
                reinterpret_cast<decltype(Fired)>(dlsym(RTLD_DEFAULT, "novenar_fault_fired")),
                reinterpret_cast<decltype(FiredIn)>(dlsym(RTLD_DEFAULT, "novenar_fault_fired_in")),
                reinterpret_cast<decltype(Blocked)>(dlsym(RTLD_DEFAULT, "novenar_fault_blocked")),
                reinterpret_cast<decltype(Release)>(dlsym(RTLD_DEFAULT, "novenar_fault_release")),
                reinterpret_cast<decltype(ArmLacking)>(dlsym(RTLD_DEFAULT, "novenar_fault_arm_lacking"))};
    }
};

}  // namespace novenar::testing
