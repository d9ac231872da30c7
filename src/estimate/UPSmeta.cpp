#include "UPSmeta.h"

TPSmeta::TPSmeta() : Options(std::make_unique<POptions>()) {}
TPSmeta::~TPSmeta() = default;
