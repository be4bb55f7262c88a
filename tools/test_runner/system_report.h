// What the test bundle's results\system.txt says about the machine, for whoever reads the
// results: Windows version and build, display adapters and driver, desktop depth, scale and
// every monitor's rectangle.
#pragma once

#include <string>

std::string SystemReport();
