// File-system helpers shared by the Windows tests.
#pragma once

#include <string>

// Deletes `folder` with everything in it, read-only entries included; what cannot be deleted
// stays. A missing folder is no error.
void RemoveTree(const std::string& folder);
