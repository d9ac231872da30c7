/*
 * Packs a version into one integer, sets type and id together, and deletes the listed descriptions
 * along with their list.
 */
#include "UApp_Ver.h"

#include <limits>
#include <stdexcept>

int PApp_Ver::GetFullVer() const {
  // Summed in 64 bits so the range check sees the true value; 2, 5, 13 give 20513.
  const qint64 full = qint64(MAJOR_VER) * 10000 + qint64(MINOR_VER) * 100 + qint64(MICRO_VER);
  if (full < std::numeric_limits<int>::min() || full > std::numeric_limits<int>::max())
    throw std::overflow_error("PApp_Ver::GetFullVer: version number out of range");
  return int(full);
}

void PApp_Ver::SetApp_Type(quint8 value) {
  FApp_Type = value;
  APP_ID = value;
}

PApp_List::~PApp_List() {
  qDeleteAll(Items);
  Items.clear();
}

void PApp_List::Add(PApp_Ver *AApp_Ver) {
  if (AApp_Ver)
    Items.append(AApp_Ver);
}
