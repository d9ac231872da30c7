#pragma once
// The object type code of a design object (the TYPE of its collection row), read digit by digit:
// thousands 1 a user object outside the norms collection; hundreds 1 (and nothing above) an
// object of a linear network; tens how the natural indicator is entered (0 a real number,
// 1 a whole number, 2 taken from the chosen norm row); units how the norm is found (0 from the
// norm table, 1 from one row scaled by the natural indicator).
//
// The tests are exact on the truncating quotient: 1100 is a user object, not a network object.

bool OType_isUserObject(int Code);
bool OType_isNetwork(int Code);
bool OType_isRealNP(int Code);
bool OType_isIntegerNP(int Code);
bool OType_isNormRowNP(int Code);
bool OType_isTableNorm(int Code);
bool OType_isPerUnitNorm(int Code);
