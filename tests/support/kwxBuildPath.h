#pragma once
// Paths of the build tree found at run time, so that no object holds the
// folder it was built in and clones elsewhere share the compiler cache.

// The build root (the nearest folder above the running program that holds
// CMakeCache.txt) joined with relative, which may start with ../ to reach the
// source tree. Without a build root the relative path comes back as given.
// The string lives as long as the process. Not for audio threads.
const char* kwxBuildPath(const char* relative);
