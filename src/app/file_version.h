#pragma once

#include <string>

// Four-part version of the running executable, "major.minor.release.build".
std::string FileVersionText();
