#pragma once

// What this binary was built from. The commit is read at every build, not when CMake configures,
// so a rebuild after a new commit names the new one.

// The project version, three dot-separated numbers.
const char *buildVersion();

// The commit the binary was built from, with "-dirty" when tracked files differed from it;
// "unknown" outside a git checkout.
const char *buildCommit();
