/*
 * Each test cuts one digit out by integer division and remainder: 121 is a network object,
 * norm-row indicator (21 / 10 = 2), per-unit norm (1).
 */
#include "UOType.h"

bool OType_isUserObject(int Code) {
  return Code / 1000 == 1;
}

bool OType_isNetwork(int Code) {
  return Code / 100 == 1;
}

bool OType_isRealNP(int Code) {
  return (Code % 100) / 10 == 0;
}

bool OType_isIntegerNP(int Code) {
  return (Code % 100) / 10 == 1;
}

bool OType_isNormRowNP(int Code) {
  return (Code % 100) / 10 == 2;
}

bool OType_isTableNorm(int Code) {
  return Code % 10 == 0;
}

bool OType_isPerUnitNorm(int Code) {
  return Code % 10 == 1;
}
