#include "UOptions.h"

POptions::POptions() : JSON(TJSON::object()) {}
POptions::~POptions() = default;
